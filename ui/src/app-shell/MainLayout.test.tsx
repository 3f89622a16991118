import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { clusterStore } from "@/clusters/cluster-store";
import { FakePlatform } from "@/platform/fake-platform";
import { MainLayout } from "./MainLayout";
import { resetShellStores, savedCluster } from "./shell-fixtures";
import { tabStore } from "./tabs/tab-store";

let platform: FakePlatform;
let restore: () => void;

beforeEach(() => {
  localStorage.clear();
  platform = new FakePlatform();
  restore = platform.install();
});

afterEach(() => {
  restore();
  resetShellStores();
});

describe("the main layout", () => {
  it("loads the cluster list at start", async () => {
    platform.reply("kafka_list_clusters", () => ({ clusters: [savedCluster("prod", { name: "Production" })] }));
    render(<MainLayout />);
    expect(await screen.findByText("Connect to a Cluster")).toBeTruthy();
    expect(platform.argsOf("kafka_list_clusters")).toEqual([{}]);
    expect(clusterStore.getState().clusters.map((c) => c.name)).toEqual(["Production"]);
  });

  it("leaves the list as it was and tells the console when the load fails", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    platform.rejectWith("kafka_list_clusters", { code: "INTERNAL_ERROR", message: "store damaged" });
    render(<MainLayout />);
    await waitFor(() => expect(errors).toHaveBeenCalledWith("Failed to load clusters:", expect.objectContaining({ message: "store damaged" })));
    expect(screen.getByText("No Clusters Configured")).toBeTruthy();
  });

  it("asks before closing a tab with an active consumer, and closes it only when confirmed", async () => {
    platform.reply("kafka_list_clusters", () => ({ clusters: [] }));
    render(<MainLayout />);
    act(() => {
      tabStore.getState().openTopicBrowser("prod", "orders");
      tabStore.getState().setHasActiveConsumer(tabStore.getState().tabs[0].id, true);
    });
    const close = () => userEvent.click(screen.getByRole("button", { name: "Close orders" }));

    await close();
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog.textContent).toContain('Tab "orders" has an active consumer. Are you sure you want to close it?');
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(tabStore.getState().tabs).toHaveLength(1);

    await close();
    await userEvent.click(await screen.findByRole("button", { name: "Close" }));
    expect(tabStore.getState().tabs).toHaveLength(0);
  });
});
