import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { addMessages, consumerRegistries, emptyRegistries, MAX_CONSUMER_RESULTS, setActiveConsumerPaused } from "@/consumers/registries";
import { kafkaMessages } from "@/consumers/sample-messages";
import { MESSAGES_BATCH, startIntake } from "@/events/intake";
import { FakePlatform } from "@/platform/fake-platform";
import { CONSUMER_ERROR, stopListeningForConsumerEnds } from "./consumer-ends";
import { registerTopicBrowserTab, tabState, topicBrowserSink } from "./store";
import { useConsumerActions } from "./use-consumer-actions";

let platform: FakePlatform;
let frames: (() => void)[];
let stopIntake: () => void;
let uninstall: () => void;

/** Runs the display frame the intake asked for, which files its queued batches. */
function frame() {
  const due = frames;
  frames = [];
  for (const callback of due) callback();
}

beforeEach(() => {
  platform = new FakePlatform();
  uninstall = platform.install();
  frames = [];
  stopIntake = startIntake(
    {
      listen: (event, handler) => platform.listen(event, handler),
      requestFrame: (callback) => frames.push(callback),
      cancelFrame: () => {},
      startTimer: () => () => {},
      now: () => 0,
      notifications: { granted: () => false, show: () => {} },
    },
    {
      addMessages,
      setActiveConsumerPaused,
      topicBrowser: () => topicBrowserSink,
      alertCheck: () => () => [],
      clusterName: () => undefined,
      addLogEntry: () => {},
    },
  );
});

afterEach(() => {
  stopIntake();
  stopListeningForConsumerEnds();
  for (const tab of tabStore.getState().tabs) tabStore.getState().closeTab(tab.id);
  consumerRegistries.setState(emptyRegistries, true);
  uninstall();
});

describe("starting a topic browser's consumer", () => {
  it.each([
    ["a few messages", 2, 1],
    ["more messages than the consumer's results keep", 1500, 100],
  ])("keeps, once each and in order, %s delivered before the start's answer", async (_, filedCount, batchSize) => {
    // The backend polls before it answers: some batches are filed before the answer, one is still queued at it.
    platform.reply("kafka_start_consuming", () => {
      for (let first = 1; first <= filedCount; first += batchSize) {
        platform.emit(MESSAGES_BATCH, { consumerId: "k-1", messages: kafkaMessages("orders", first, Math.min(batchSize, filedCount - first + 1)) });
        frame();
      }
      platform.emit(MESSAGES_BATCH, { consumerId: "k-1", messages: kafkaMessages("orders", filedCount + 1, 1) });
      return { success: true, consumerId: "k-1" };
    });
    tabStore.getState().openTopicBrowser("c1", "orders");
    const tabId = tabStore.getState().activeTabId!;
    registerTopicBrowserTab(tabId);
    const { result } = renderHook(() => useConsumerActions(tabId, "c1", "orders", () => {}));

    await act(() => result.current.start());
    act(frame);

    const total = filedCount + 1;
    const newestFirst = Array.from({ length: total }, (_, i) => total - i);
    const tab = tabState(tabId);
    expect(tab.consumerId).toBe("k-1");
    expect(tab.messages.toNewestFirst().map((m) => m.offset)).toEqual(newestFirst);
    expect(tab.totalReceived).toBe(total);
    const { activeConsumers, consumerResults } = consumerRegistries.getState();
    expect(consumerResults.get("k-1")?.messages.map((m) => m.offset)).toEqual(newestFirst.slice(0, MAX_CONSUMER_RESULTS));
    expect(consumerResults.get("k-1")?.totalCount).toBe(total);
    expect(activeConsumers.get("k-1")?.messageCount).toBe(total);
  });
});

describe("a topic browser's consumer that ends with an error", () => {
  const refusal = { code: "AUTH_ERROR", message: "Topic authorization failed: not allowed to read topic 'orders'" };

  function openTab() {
    tabStore.getState().openTopicBrowser("c1", "orders");
    const tabId = tabStore.getState().activeTabId!;
    registerTopicBrowserTab(tabId);
    return tabId;
  }

  it.each([
    ["after the start's answer", 0, false],
    ["before the start's answer", 60, true],
  ])("stops the tab and shows why when it ends %s", async (_, answerDelayMs, endFirst) => {
    platform.reply("kafka_start_consuming", async () => {
      if (endFirst) platform.emit(CONSUMER_ERROR, { consumerId: "k-1", error: refusal });
      await new Promise((resolve) => setTimeout(resolve, answerDelayMs));
      return { success: true, consumerId: "k-1" };
    });
    const tabId = openTab();
    const { result } = renderHook(() => useConsumerActions(tabId, "c1", "orders", () => {}));
    await act(() => result.current.start());
    if (!endFirst) act(() => platform.emit(CONSUMER_ERROR, { consumerId: "k-1", error: refusal }));

    await waitFor(() => expect(result.current.error).toBe(refusal.message));
    expect(tabState(tabId).consumerId).toBeNull();
    expect(tabStore.getState().tabs.find((tab) => tab.id === tabId)?.hasActiveConsumer).toBe(false);
    expect(consumerRegistries.getState().activeConsumers.has("k-1")).toBe(false);

    // Starting again clears the reason.
    platform.reply("kafka_start_consuming", () => ({ success: true, consumerId: "k-2" }));
    await act(() => result.current.start());
    expect(result.current.error).toBeNull();
    expect(tabState(tabId).consumerId).toBe("k-2");
  });

  it("leaves a tab alone when another consumer ends", async () => {
    platform.reply("kafka_start_consuming", () => ({ success: true, consumerId: "k-1" }));
    const tabId = openTab();
    const { result } = renderHook(() => useConsumerActions(tabId, "c1", "orders", () => {}));
    await act(() => result.current.start());
    act(() => platform.emit(CONSUMER_ERROR, { consumerId: "someone-else", error: refusal }));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(result.current.error).toBeNull();
    expect(tabState(tabId).consumerId).toBe("k-1");
  });
});
