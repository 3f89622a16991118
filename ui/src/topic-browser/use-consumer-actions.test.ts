import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { addMessages, consumerRegistries, emptyRegistries, setActiveConsumerPaused } from "@/consumers/registries";
import { kafkaMessages } from "@/consumers/sample-messages";
import { MESSAGES_BATCH, startIntake } from "@/events/intake";
import { FakePlatform } from "@/platform/fake-platform";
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
  for (const tab of tabStore.getState().tabs) tabStore.getState().closeTab(tab.id);
  consumerRegistries.setState(emptyRegistries, true);
  uninstall();
});

describe("starting a topic browser's consumer", () => {
  it("keeps, once each, the batches delivered before the start's answer", async () => {
    // The backend polls before it answers: one batch is filed before the answer, one is still queued at it.
    platform.reply("kafka_start_consuming", () => {
      platform.emit(MESSAGES_BATCH, { consumerId: "k-1", messages: kafkaMessages("orders", 1, 2) });
      frame();
      platform.emit(MESSAGES_BATCH, { consumerId: "k-1", messages: kafkaMessages("orders", 3, 1) });
      return { success: true, consumerId: "k-1" };
    });
    tabStore.getState().openTopicBrowser("c1", "orders");
    const tabId = tabStore.getState().activeTabId!;
    registerTopicBrowserTab(tabId);
    const { result } = renderHook(() => useConsumerActions(tabId, "c1", "orders", () => {}));

    await act(() => result.current.start());
    act(frame);

    const tab = tabState(tabId);
    expect(tab.consumerId).toBe("k-1");
    expect(tab.messages.toNewestFirst().map((m) => m.offset)).toEqual([3, 2, 1]);
    expect(tab.totalReceived).toBe(3);
    const { activeConsumers, consumerResults } = consumerRegistries.getState();
    expect(consumerResults.get("k-1")?.messages.map((m) => m.offset)).toEqual([3, 2, 1]);
    expect(consumerResults.get("k-1")?.totalCount).toBe(3);
    expect(activeConsumers.get("k-1")?.messageCount).toBe(3);
  });
});
