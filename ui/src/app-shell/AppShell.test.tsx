import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { FakePlatform } from "@/platform/fake-platform";
import { AppShell } from "./AppShell";
import { resetShellStores } from "./shell-fixtures";
import { tabStore } from "./tabs/tab-store";
import { tabViews } from "./tab-views";
import { THEME_KEY, themeStore } from "./theme";

let platform: FakePlatform;
let restore: () => void;

beforeEach(() => {
  localStorage.clear();
  platform = new FakePlatform().reply("kafka_list_clusters", () => ({ clusters: [] }));
  restore = platform.install();
});

const openTopic = (topic: string) =>
  act(() => tabStore.getState().openTab({ id: `topic:prod:${topic}`, type: "topic", name: topic, metadata: { clusterId: "prod" } }));

afterEach(() => {
  restore();
  resetShellStores();
});

describe("the application shell", () => {
  it("keeps the title bar, the tab bar and the live events when a view fails while drawing", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const Healthy = tabViews.TopicDetail;
    tabViews.TopicDetail = (props) => {
      if (props.topicName === "broken") throw new Error("view failed");
      return <Healthy {...props} />;
    };
    try {
      render(<AppShell />);
      openTopic("orders");
      openTopic("broken");
      expect(screen.getByText("Something went wrong")).toBeTruthy();
      expect(screen.getByText("view failed")).toBeTruthy();
      expect(screen.getByRole("button", { name: "Settings" })).toBeTruthy();
      expect(platform.listenerCount("kafka-messages-batch")).toBe(1);
      // The failing tab can still be left, and closed.
      await userEvent.click(screen.getByRole("button", { name: "Close broken" }));
      expect(screen.queryByText("Something went wrong")).toBeNull();
      expect(screen.getByText("Connect to cluster to view topic details")).toBeTruthy();
    } finally {
      tabViews.TopicDetail = Healthy;
    }
  });

  it("listens to the backend's events for as long as it is mounted", () => {
    const { unmount } = render(<AppShell />);
    expect(["kafka-messages-batch", "kafka-consumer-buffer-full", "kafka-backend-log"].map((e) => platform.listenerCount(e))).toEqual([1, 1, 1]);
    unmount();
    expect(platform.listenerCount("kafka-messages-batch")).toBe(0);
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
