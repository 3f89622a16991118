import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createMemoryRelease, MESSAGES_WORTH_COLLECTING, MIN_COLLECTION_INTERVAL_MS, SETTLE_DELAY_MS } from "./release-memory";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** A window with the shell's collector, whose idle callbacks run only when the test says the page is idle. */
function shellWindow() {
  const collections: number[] = [];
  const idle: (() => void)[] = [];
  const win = {
    __ovrelCollectGarbage: () => collections.push(Date.now()),
    requestIdleCallback: (run: () => void) => idle.push(run),
  };
  const release = createMemoryRelease(win, () => Date.now());
  const becomeIdle = () => idle.splice(0).forEach((run) => run());
  return { win, release, collections, becomeIdle, idle };
}

describe("giving back the memory of dropped messages", () => {
  it("collects once, after the drops settle and the page is idle", () => {
    const { release, collections, becomeIdle, idle } = shellWindow();
    release(50_000);
    vi.advanceTimersByTime(SETTLE_DELAY_MS - 1);
    becomeIdle();
    expect(collections).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(collections).toHaveLength(0);
    expect(idle).toHaveLength(1);
    becomeIdle();
    expect(collections).toHaveLength(1);
    vi.advanceTimersByTime(60_000);
    becomeIdle();
    expect(collections).toHaveLength(1);
  });

  it.each([
    { case: "one large drop", drops: [MESSAGES_WORTH_COLLECTING], collections: 1 },
    { case: "small drops that add up", drops: [600, 400], collections: 1 },
    { case: "small drops that do not", drops: [600, MESSAGES_WORTH_COLLECTING - 601], collections: 0 },
    { case: "nothing dropped", drops: [0, 0, 0], collections: 0 },
    { case: "every tab closing at once", drops: [50_000, 50_000, 50_000, 20], collections: 1 },
  ])("collects $collections time(s) for $case within the settle delay", ({ drops, collections: expected }) => {
    const { release, collections, becomeIdle } = shellWindow();
    for (const dropped of drops) {
      release(dropped);
      vi.advanceTimersByTime(SETTLE_DELAY_MS / (drops.length + 1));
    }
    vi.advanceTimersByTime(SETTLE_DELAY_MS);
    becomeIdle();
    expect(collections).toHaveLength(expected);
  });

  it("waits out the interval after the last collection, then collects the later drop", () => {
    const { release, collections, becomeIdle } = shellWindow();
    release(50_000);
    vi.advanceTimersByTime(SETTLE_DELAY_MS);
    becomeIdle();
    const first = collections[0];
    vi.advanceTimersByTime(2000);
    release(50_000);
    vi.advanceTimersByTime(MIN_COLLECTION_INTERVAL_MS - 2001);
    becomeIdle();
    expect(collections).toHaveLength(1);
    vi.advanceTimersByTime(1);
    becomeIdle();
    expect(collections).toEqual([first, first + MIN_COLLECTION_INTERVAL_MS]);
  });

  it("starts counting again after a collection, so the drops before it are not counted twice", () => {
    const { release, collections, becomeIdle } = shellWindow();
    release(MESSAGES_WORTH_COLLECTING - 1);
    release(1);
    vi.advanceTimersByTime(SETTLE_DELAY_MS);
    becomeIdle();
    vi.advanceTimersByTime(MIN_COLLECTION_INTERVAL_MS);
    release(1);
    vi.advanceTimersByTime(MIN_COLLECTION_INTERVAL_MS);
    becomeIdle();
    expect(collections).toHaveLength(1);
  });

  it("collects after the settle delay where the page has no idle callbacks", () => {
    const collect = vi.fn();
    const release = createMemoryRelease({ __ovrelCollectGarbage: collect }, () => Date.now());
    release(50_000);
    vi.advanceTimersByTime(SETTLE_DELAY_MS);
    expect(collect).toHaveBeenCalledTimes(1);
    expect(collect).toHaveBeenCalledWith();
  });

  it("asks for nothing and schedules nothing without the shell's collector", () => {
    const idle = vi.fn();
    const release = createMemoryRelease({ requestIdleCallback: idle }, () => Date.now());
    release(50_000);
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(MIN_COLLECTION_INTERVAL_MS);
    expect(idle).not.toHaveBeenCalled();
  });
});
