import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { consumerRegistries, removeActiveConsumer } from "@/consumers/registries";
import { FakePlatform } from "@/platform/fake-platform";
import { message } from "./test-messages";
import { addFilter, tabState, topicBrowserSink } from "./store";
import { TopicBrowser } from "./TopicBrowser";

let platform: FakePlatform;
let uninstall: () => void;
let consumers = 0;

function startBackend(partitions = 3, cleanupPolicy = "delete") {
  platform = new FakePlatform()
    .reply("kafka_get_topic_details", () => ({
      name: "orders",
      partitions: Array.from({ length: partitions }, (_, id) => ({ id })),
      config: { "cleanup.policy": cleanupPolicy },
    }))
    .reply("kafka_start_consuming", () => ({ success: true, consumerId: `consumer-${++consumers}` }))
    .reply("kafka_stop_consuming", () => ({ success: true }))
    .reply("kafka_resume_consuming", () => ({ success: true }));
  uninstall = platform.install();
}

/** Opens a topic-browser tab for "orders" and shows its view. */
function openBrowser(isConnected = true) {
  tabStore.getState().openTopicBrowser("c1", "orders");
  const tabId = tabStore.getState().activeTabId!;
  const user = userEvent.setup();
  const view = render(<TopicBrowser tabId={tabId} clusterId="c1" topicName="orders" isConnected={isConnected} />);
  return { tabId, user, view };
}

const button = (name: string | RegExp) => screen.getByRole("button", { name });

async function startConsumer(user: ReturnType<typeof userEvent.setup>) {
  await user.click(button("Start"));
  await screen.findByText("LIVE");
}

beforeEach(() => startBackend());
afterEach(() => {
  for (const tab of tabStore.getState().tabs) tabStore.getState().closeTab(tab.id);
  uninstall();
});

describe("the topic browser", () => {
  it("asks to connect when the cluster is not connected", () => {
    openBrowser(false);
    expect(screen.getByText("Connect to cluster to browse topic")).toBeTruthy();
    expect(platform.argsOf("kafka_get_topic_details")).toEqual([]);
  });

  it("starts at the latest offset with the tab's buffer as the limit and registers the consumer", async () => {
    const { user, tabId } = openBrowser();
    expect(screen.getByText("Start consumer to receive messages")).toBeTruthy();
    await startConsumer(user);
    expect(platform.argsOf("kafka_start_consuming")).toEqual([
      { clusterId: "c1", topicName: "orders", startFrom: { type: "end" }, bufferLimit: 50000 },
    ]);
    const consumerId = tabState(tabId).consumerId!;
    expect(consumerRegistries.getState().activeConsumers.get(consumerId)).toMatchObject({ clusterId: "c1", topic: "orders", source: "manual" });
    expect(tabStore.getState().tabs.find((tab) => tab.id === tabId)?.hasActiveConsumer).toBe(true);
    expect(screen.getByText("Waiting for messages...")).toBeTruthy();
  });

  it("sends a typed maximum and chosen partitions, ignoring a maximum that is no positive number", async () => {
    const { user } = openBrowser();
    const max = screen.getByRole("textbox", { name: "Max" }) as HTMLInputElement;
    for (const typed of ["0", "-5", "abc"]) {
      await user.tripleClick(max);
      await user.paste(typed);
      expect(max.value).toBe("50000");
    }
    await user.tripleClick(max);
    await user.paste("100");
    expect(max.value).toBe("100");

    await user.click(await screen.findByRole("button", { name: /^P: All/ }));
    await user.click(button("2"));
    await user.click(button("0"));
    expect(screen.getByRole("button", { name: /^P: 0, 2/ })).toBeTruthy();
    await startConsumer(user);
    expect(platform.argsOf("kafka_start_consuming")[0]).toMatchObject({ bufferLimit: 100, partitions: [0, 2] });
  });

  it("keeps the maximum selected when a typed key would make no positive number, so the next key replaces it", async () => {
    const { user } = openBrowser();
    const max = screen.getByRole("textbox", { name: "Max" }) as HTMLInputElement;
    await user.tripleClick(max);
    await user.paste("100");
    await user.tripleClick(max);
    await user.keyboard("-");
    expect([max.value, max.selectionStart, max.selectionEnd]).toEqual(["100", 0, 3]);
    await user.keyboard("5");
    expect(max.value).toBe("5");
    await user.keyboard("0");
    expect(max.value).toBe("50");
  });

  it("starts from the typed time in timestamp mode, sent as typed, with the typed group, and locks the controls while running", async () => {
    const { user } = openBrowser();
    await user.click(button("Timestamp"));
    await user.type(screen.getByPlaceholderText("2024-01-01T00:00:00Z"), "2026-01-05 10:00");
    await user.type(screen.getByRole("textbox", { name: "Group" }), "audit");
    await startConsumer(user);
    expect(platform.argsOf("kafka_start_consuming")[0]).toMatchObject({
      startFrom: { type: "timestamp", timestamp: "2026-01-05 10:00" },
      groupId: "audit",
    });
    expect((button("Latest") as HTMLButtonElement).disabled).toBe(true);
  });

  it("goes back to all partitions when the last chosen one is removed", async () => {
    const { user } = openBrowser();
    await user.click(await screen.findByRole("button", { name: /^P: All/ }));
    await user.click(button("1"));
    await user.click(button("1"));
    expect(screen.getByRole("button", { name: /^P: All/ })).toBeTruthy();
    await startConsumer(user);
    expect(platform.argsOf("kafka_start_consuming")[0]).not.toHaveProperty("partitions");
  });

  it.each([
    ["an answer without success shows its error", () => ({ success: false, consumerId: "", error: "Topic 'orders' not found" }), "Topic 'orders' not found"],
    ["an answer without success or error shows the fallback", () => ({ success: false, consumerId: "" }), "Failed to start consumer"],
    ["a failed call shows its rejection text", () => Promise.reject({ code: "NOT_CONNECTED", message: "Cluster not connected: c1" }), "Cluster not connected: c1"],
  ])("on start, %s", async (_name, reply, text) => {
    platform.reply("kafka_start_consuming", reply);
    const { user, tabId } = openBrowser();
    await user.click(button("Start"));
    expect((await screen.findByRole("alert")).textContent).toBe(text);
    expect(tabState(tabId).consumerId).toBeNull();
    expect(button("Start")).toBeTruthy();
  });

  it("counts streamed messages, tells when filters hide them all, and stops keeping the buffer", async () => {
    const { user, tabId } = openBrowser();
    await startConsumer(user);
    act(() => topicBrowserSink.prependMessages(tabId, [message({ offset: 1, value: "a" }), message({ offset: 2, value: "b" })]));
    expect(screen.getByText("2 messages")).toBeTruthy();
    act(() => addFilter(tabId, { id: "f", type: "text", label: "Text", enabled: true, value: "zzz" }));
    expect(screen.getByText("Showing 0 of 2 buffered")).toBeTruthy();
    expect(screen.getByText("Waiting for messages...")).toBeTruthy();
    await user.click(button("Stop"));
    expect(platform.argsOf("kafka_stop_consuming")).toHaveLength(1);
    expect(screen.getByText("No messages match current filters")).toBeTruthy();
    expect(tabState(tabId).messages).toHaveLength(2);
  });

  it("shows the buffer-full banner while paused, and Resume resumes", async () => {
    const { user, tabId } = openBrowser();
    await startConsumer(user);
    act(() => topicBrowserSink.setPaused(tabId, true));
    expect(screen.getByText("Consumer paused")).toBeTruthy();
    expect(screen.getByText("PAUSED")).toBeTruthy();
    await user.click(button("Resume"));
    await waitFor(() => expect(screen.queryByText("Consumer paused")).toBeNull());
    expect(platform.argsOf("kafka_resume_consuming")).toEqual([{ clusterId: "c1", consumerId: tabState(tabId).consumerId }]);
  });

  it("keeps the consumer when the view goes away on a tab switch, and stops it once when the tab closes", async () => {
    const { user, tabId, view } = openBrowser();
    await startConsumer(user);
    const consumerId = tabState(tabId).consumerId!;
    view.unmount();
    expect(platform.argsOf("kafka_stop_consuming")).toEqual([]);
    expect(tabState(tabId).consumerId).toBe(consumerId);

    const again = render(<TopicBrowser tabId={tabId} clusterId="c1" topicName="orders" isConnected />);
    tabStore.getState().closeTab(tabId);
    again.unmount();
    expect(platform.argsOf("kafka_stop_consuming")).toEqual([{ clusterId: "c1", consumerId }]);
    expect(consumerRegistries.getState().activeConsumers.has(consumerId)).toBe(false);
    expect(tabState(tabId).consumerId).toBeNull();
  });

  it("stops the consumer of a background tab that is closed while its view is not shown", async () => {
    const { user, tabId, view } = openBrowser();
    await startConsumer(user);
    const consumerId = tabState(tabId).consumerId!;
    view.unmount();
    tabStore.getState().closeTab(tabId);
    expect(platform.argsOf("kafka_stop_consuming")).toEqual([{ clusterId: "c1", consumerId }]);
    expect(consumerRegistries.getState().consumerResults.has(consumerId)).toBe(false);
    expect(tabState(tabId).consumerId).toBeNull();
  });

  it("shows the consumer stopped when another view stops it, and keeps the buffer", async () => {
    const { user, tabId } = openBrowser();
    await startConsumer(user);
    act(() => topicBrowserSink.prependMessages(tabId, [message({ offset: 1 })]));
    act(() => removeActiveConsumer(tabState(tabId).consumerId!));
    expect(button("Start")).toBeTruthy();
    expect(screen.queryByText("LIVE")).toBeNull();
    expect(tabStore.getState().tabs.find((tab) => tab.id === tabId)?.hasActiveConsumer).toBe(false);
    expect(screen.getByText("1 messages")).toBeTruthy();
  });

  it("logs a failed topic lookup and hides the partition picker", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    platform.rejectWith("kafka_get_topic_details", "boom");
    openBrowser();
    await waitFor(() => expect(logged).toHaveBeenCalledWith("Failed to load topic details:", "boom"));
    expect(screen.queryByRole("button", { name: /^P:/ })).toBeNull();
  });
});
