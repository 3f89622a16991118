import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { KafkaMessage } from "@/backend";
import type { NewLogEntry } from "@/activity-log/entry";
import {
  addActiveConsumer,
  addMessages,
  consumerRegistries,
  emptyRegistries,
  setActiveConsumerPaused,
} from "@/consumers/registries";
import { kafkaMessages } from "@/consumers/sample-messages";
import { FakePlatform } from "@/platform/fake-platform";
import { BACKEND_LOG, CONSUMER_BUFFER_FULL, MESSAGES_BATCH, startIntake, type IntakeEnvironment } from "./intake";
import type { AlertCheck, TopicBrowserSink } from "./intake-hooks";

/** Display frames and the frameless timer, run by hand. */
class FakeClock {
  private frames = new Map<number, () => void>();
  private nextHandle = 1;
  timer: (() => void) | null = null;
  now = Date.parse("2026-03-01T12:00:00.000Z");

  requestFrame = (callback: () => void) => {
    const handle = this.nextHandle++;
    this.frames.set(handle, callback);
    return handle;
  };
  cancelFrame = (handle: number) => void this.frames.delete(handle);
  get pendingFrames() {
    return this.frames.size;
  }
  /** Runs the callbacks requested before this frame, as the web view does. */
  frame() {
    const due = [...this.frames.values()];
    this.frames.clear();
    for (const callback of due) callback();
  }
  tick() {
    this.timer?.();
  }
}

class FakeTopicBrowser implements TopicBrowserSink {
  readonly tabs = new Map<string, string>();
  readonly prepends: { tabId: string; offsets: number[] }[] = [];
  readonly paused: string[] = [];
  failingTab: string | null = null;
  consumerTabIndex = () => this.tabs;
  prependMessages = (tabId: string, messages: readonly KafkaMessage[]) => {
    if (tabId === this.failingTab) throw new Error("tab state is broken");
    this.prepends.push({ tabId, offsets: messages.map((m) => m.offset) });
  };
  setPaused = (tabId: string, paused: boolean) => void (paused && this.paused.push(tabId));
}

let platform: FakePlatform;
let clock: FakeClock;
let tabs: FakeTopicBrowser;
let alertCheck: AlertCheck;
let logged: NewLogEntry[];
let granted: boolean;
let shown: { title: string; body: string; tag: string }[];
let stop: () => void;

function start() {
  const env: IntakeEnvironment = {
    listen: (event, handler) => platform.listen(event, handler),
    requestFrame: clock.requestFrame,
    cancelFrame: clock.cancelFrame,
    startTimer: (callback) => {
      clock.timer = callback;
      return () => (clock.timer = null);
    },
    now: () => clock.now,
    notifications: { granted: () => granted, show: (title, options) => shown.push({ title, ...options }) },
  };
  stop = startIntake(env, {
    addMessages,
    setActiveConsumerPaused,
    topicBrowser: () => tabs,
    alertCheck: () => alertCheck,
    clusterName: (id) => (id === "prod-id" ? "Production" : undefined),
    addLogEntry: (entry) => logged.push(entry),
  });
}

const batch = (consumerId: string, messages: KafkaMessage[]) =>
  platform.emit(MESSAGES_BATCH, { consumerId, messages, batchSize: messages.length });

const resultOffsets = (consumerId: string) =>
  consumerRegistries.getState().consumerResults.get(consumerId)?.messages.map((m) => m.offset);

beforeEach(() => {
  platform = new FakePlatform();
  clock = new FakeClock();
  tabs = new FakeTopicBrowser();
  alertCheck = () => [];
  logged = [];
  granted = true;
  shown = [];
  start();
});

afterEach(() => {
  stop();
  consumerRegistries.setState(emptyRegistries, true);
});

describe("message batches", () => {
  it("wait for the next frame and are then applied for two consumers in one update", () => {
    tabs.tabs.set("orders-consumer", "tab-orders");
    batch("orders-consumer", kafkaMessages("orders", 0, 2));
    batch("query-consumer", kafkaMessages("payments", 100, 1));
    expect(resultOffsets("orders-consumer")).toBeUndefined();

    const updates = vi.fn();
    const unsubscribe = consumerRegistries.subscribe(updates);
    clock.frame();
    unsubscribe();

    expect(updates).toHaveBeenCalledTimes(1);
    expect(resultOffsets("orders-consumer")).toEqual([1, 0]);
    expect(resultOffsets("query-consumer")).toEqual([100]);
    // The query consumer is owned by no tab, so only the browsing tab is fed.
    expect(tabs.prepends).toEqual([{ tabId: "tab-orders", offsets: [0, 1] }]);
  });

  it("of one consumer between two frames reach its results and its tab in one drain, newest first", () => {
    tabs.tabs.set("c1", "tab-1");
    batch("c1", kafkaMessages("orders", 0, 2));
    batch("c1", kafkaMessages("orders", 2, 2));
    batch("c1", kafkaMessages("orders", 4, 2));
    clock.frame();
    expect(resultOffsets("c1")).toEqual([5, 4, 3, 2, 1, 0]);
    expect(tabs.prepends).toEqual([{ tabId: "tab-1", offsets: [0, 1, 2, 3, 4, 5] }]);
  });

  it("with no messages are not queued", () => {
    batch("c1", []);
    platform.emit(MESSAGES_BATCH, { consumerId: "c1" });
    clock.frame();
    expect(consumerRegistries.getState()).toBe(emptyRegistries);
  });

  it("raise the message count of a known consumer", () => {
    addActiveConsumer({ id: "c1", clusterId: "prod-id", topic: "orders", source: "manual" });
    batch("c1", kafkaMessages("orders", 0, 3));
    clock.frame();
    expect(consumerRegistries.getState().activeConsumers.get("c1")?.messageCount).toBe(3);
  });
});

describe("a failing consumer", () => {
  it("does not keep the other consumers' tabs from their messages, nor stop the next frame", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    tabs.tabs.set("broken", "tab-broken").set("healthy", "tab-healthy");
    tabs.failingTab = "tab-broken";
    batch("broken", kafkaMessages("orders", 0, 1));
    batch("healthy", kafkaMessages("payments", 0, 1));
    clock.frame();
    expect(tabs.prepends).toEqual([{ tabId: "tab-healthy", offsets: [0] }]);
    expect(resultOffsets("broken")).toEqual([0]);

    batch("healthy", kafkaMessages("payments", 1, 1));
    clock.frame();
    expect(tabs.prepends.at(-1)).toEqual({ tabId: "tab-healthy", offsets: [1] });
  });

  it("whose alert check throws does not keep the check from the next messages", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const checked: number[] = [];
    alertCheck = (message) => {
      if (message.offset === 0) throw new Error("bad condition");
      checked.push(message.offset);
      return [];
    };
    batch("c1", kafkaMessages("orders", 0, 3));
    clock.frame();
    expect(checked).toEqual([1, 2]);
  });

  it("keeps the frame loop alive even when the results update throws", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const unsubscribe = consumerRegistries.subscribe(() => {
      throw new Error("a view failed");
    });
    batch("c1", kafkaMessages("orders", 0, 1));
    clock.frame();
    unsubscribe();
    expect(clock.pendingFrames).toBe(1);
  });
});

describe("while the window shows no frames", () => {
  it("the timer drains the queue, so results and alerts keep flowing", () => {
    const checked = vi.fn(() => []);
    alertCheck = checked;
    batch("c1", kafkaMessages("orders", 0, 2));
    clock.tick();
    expect(resultOffsets("c1")).toEqual([1, 0]);
    expect(checked).toHaveBeenCalledTimes(2);
  });

  it("the timer leaves the draining to the frames while they come", () => {
    clock.frame();
    batch("c1", kafkaMessages("orders", 0, 1));
    clock.tick();
    expect(resultOffsets("c1")).toBeUndefined();
    clock.frame();
    expect(resultOffsets("c1")).toEqual([0]);
  });
});

describe("alerts", () => {
  const orderAlert = { id: "triggered-1", alertId: "alert-big-orders", alertName: "Big orders" };

  it("are checked with the drain time for every message, and notified once per 5,000 ms", () => {
    const times: string[] = [];
    alertCheck = (_, triggeredAt) => (times.push(triggeredAt), [orderAlert]);
    batch("c1", kafkaMessages("orders", 0, 2));
    clock.frame();
    expect(times).toEqual(["2026-03-01T12:00:00.000Z", "2026-03-01T12:00:00.000Z"]);
    expect(shown).toEqual([{ title: "Alert: Big orders", body: "Message matched in topic orders", tag: "triggered-1" }]);

    clock.now += 5000;
    batch("c1", kafkaMessages("orders", 2, 1));
    clock.frame();
    expect(shown).toHaveLength(2);
  });

  it("are still checked without a notification permission, and notify nothing", () => {
    granted = false;
    const checked = vi.fn(() => [orderAlert]);
    alertCheck = checked;
    batch("c1", kafkaMessages("orders", 0, 1));
    clock.frame();
    expect(checked).toHaveBeenCalledOnce();
    expect(shown).toEqual([]);
  });
});

describe("buffer-full notices", () => {
  it("mark the consumer and its topic-browser tab paused", () => {
    addActiveConsumer({ id: "c1", clusterId: "prod-id", topic: "orders", source: "manual" });
    tabs.tabs.set("c1", "tab-1");
    platform.emit(CONSUMER_BUFFER_FULL, { consumerId: "c1", messageCount: 1000, bufferLimit: 1000 });
    expect(consumerRegistries.getState().activeConsumers.get("c1")?.isPaused).toBe(true);
    expect(tabs.paused).toEqual(["tab-1"]);
  });

  it("for an unknown consumer change nothing", () => {
    platform.emit(CONSUMER_BUFFER_FULL, { consumerId: "nobody", messageCount: 1, bufferLimit: 0 });
    expect(consumerRegistries.getState()).toBe(emptyRegistries);
    expect(tabs.paused).toEqual([]);
  });
});

describe("backend log events", () => {
  it("become activity-log entries in the order they arrive", () => {
    const event = (fields: object) => ({ level: "info", category: "api", clusterId: null, details: null, durationMs: 3, ...fields });
    platform.emit(BACKEND_LOG, event({ message: "connect completed", clusterId: "prod-id", details: "3 brokers" }));
    platform.emit(BACKEND_LOG, event({ message: "list_topics failed", level: "error", clusterId: "gone-id", category: "" }));
    platform.emit(BACKEND_LOG, event({ message: "save_cluster completed", category: null, durationMs: null }));
    expect(logged).toEqual([
      { level: "info", message: "[Production] connect completed", category: "api", details: "3 brokers", durationMs: 3 },
      { level: "error", message: "list_topics failed", category: "api", durationMs: 3 },
      { level: "info", message: "save_cluster completed", category: "api" },
    ]);
  });
});

describe("stopping the intake", () => {
  it("unsubscribes, cancels its frame and drops what is still queued or arrives later", () => {
    batch("c1", kafkaMessages("orders", 0, 1));
    stop();
    expect([MESSAGES_BATCH, CONSUMER_BUFFER_FULL, BACKEND_LOG].map((e) => platform.listenerCount(e))).toEqual([0, 0, 0]);
    expect(clock.pendingFrames).toBe(0);
    expect(clock.timer).toBeNull();
    clock.frame();
    expect(consumerRegistries.getState()).toBe(emptyRegistries);
  });
});
