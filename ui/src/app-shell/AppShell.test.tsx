import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { FakePlatform } from "@/platform/fake-platform";
import { AppShell } from "./AppShell";
import { resetShellStores } from "./shell-fixtures";
import { tabStore } from "./tabs/tab-store";
import { tabViews } from "./tab-views";
import { THEME_KEY, themeStore } from "./theme";

let restore: () => void;

beforeEach(() => {
  localStorage.clear();
  const platform = new FakePlatform().reply("kafka_list_clusters", () => ({ clusters: [] }));
  restore = platform.install();
});

afterEach(() => {
  restore();
  resetShellStores();
});

describe("the application shell", () => {
  it("keeps the title bar when a view fails while drawing", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const healthy = tabViews.TopicDetail;
    tabViews.TopicDetail = () => {
      throw new Error("view failed");
    };
    try {
      render(<AppShell />);
      act(() => tabStore.getState().openTab({ id: "topic:prod:orders", type: "topic", name: "orders", metadata: { clusterId: "prod" } }));
      expect(screen.getByText("Something went wrong")).toBeTruthy();
      expect(screen.getByRole("button", { name: "Close" })).toBeTruthy();
      expect(screen.getByRole("button", { name: "Settings" })).toBeTruthy();
    } finally {
      tabViews.TopicDetail = healthy;
    }
  });

  it("stores a theme chosen in the settings dialog at once and sets the root's dark class from it", async () => {
    themeStore.getState().setTheme("light");
    render(<AppShell />);
    expect(document.documentElement.classList.contains("dark")).toBe(false);
    await userEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(await screen.findByRole("dialog", { name: "Settings" })).toBeTruthy();
    expect(screen.getByText(/v0\.1\.0/)).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Dark" }));
    expect(localStorage.getItem(THEME_KEY)).toBe('"dark"');
    expect(screen.getByRole("button", { name: "Dark" }).getAttribute("aria-pressed")).toBe("true");
    expect(document.documentElement.classList.contains("dark")).toBe(true);
  });
});
