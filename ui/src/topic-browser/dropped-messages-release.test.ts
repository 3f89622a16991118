import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MESSAGES_WORTH_COLLECTING, MIN_COLLECTION_INTERVAL_MS } from "@/platform/release-memory";
import { cleanupTab, clearMessages, prependMessages, registerTopicBrowserTab } from "./store";
import { message } from "./test-messages";

const collector = vi.fn();
const page = globalThis as { __ovrelCollectGarbage?: () => void };

beforeEach(() => {
  vi.useFakeTimers();
  page.__ovrelCollectGarbage = collector;
});

afterEach(() => {
  vi.useRealTimers();
  delete page.__ovrelCollectGarbage;
  collector.mockClear();
});

function tabHolding(tabId: string, count: number): void {
  registerTopicBrowserTab(tabId);
  prependMessages(tabId, Array.from({ length: count }, (_, n) => message({ offset: n, value: `value ${n}` })));
}

describe("dropping a tab's messages", () => {
  it.each([
    { what: "closing a full tab", drop: (tabId: string) => cleanupTab(tabId), count: MESSAGES_WORTH_COLLECTING, collections: 1 },
    { what: "clearing a full tab", drop: (tabId: string) => clearMessages(tabId), count: MESSAGES_WORTH_COLLECTING, collections: 1 },
    { what: "closing a tab of a few messages", drop: (tabId: string) => cleanupTab(tabId), count: 10, collections: 0 },
    { what: "clearing an empty tab, as a consumer starts", drop: (tabId: string) => clearMessages(tabId), count: 0, collections: 0 },
  ])("has the engine collect $collections time(s) after $what", ({ drop, count, collections }) => {
    const tabId = `tab-${Math.random()}`;
    if (count > 0) tabHolding(tabId, count);
    drop(tabId);
    expect(collector).not.toHaveBeenCalled();
    // Long enough also for the interval after the collection of the case before, whose clock started anew.
    vi.advanceTimersByTime(MIN_COLLECTION_INTERVAL_MS * 2);
    expect(collector).toHaveBeenCalledTimes(collections);
  });
});
