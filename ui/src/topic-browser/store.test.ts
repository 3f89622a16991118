import { act, renderHook } from "@testing-library/react";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import {
  ARRIVAL_REDRAW_MS,
  FLOOD_REDRAW_MS,
  addFilter,
  cleanupTab,
  consumerTabIndex,
  filteredViewCache,
  prependMessages,
  registerTopicBrowserTab,
  setConsumerId,
  setPaused,
  tabState,
  toggleFilter,
  updateFilter,
  updateSettings,
  useTopicBrowserTab,
} from "./store";
import { SlidingList } from "@/lib/sliding-list";
import { estimateMessageBytes } from "./buffer";
import { matchesFilters } from "./filters";
import { bufferedBytes } from "./retained";
import { message } from "./test-messages";

let next = 0;
const newTab = () => `tab-store-${next++}`;

describe("topic browser tab state", () => {
  it("keeps a tab's filtered view up with its arrivals while nothing draws it", () => {
    const tab = newTab();
    updateSettings(tab, { maxMessages: 50 });
    addFilter(tab, { id: "f", type: "text", label: "odd", enabled: true, value: "odd", operator: "contains" });
    // Far more frames than the buffer holds: its whole content turns over while the tab is not shown.
    for (let frame = 0; frame < 12; ++frame)
      prependMessages(tab, Array.from({ length: 20 }, (_, n) => message({ offset: frame * 20 + n, value: (frame * 20 + n) % 2 ? "odd" : "even" })));
    const { messages, filters } = tabState(tab);
    const fullFilter = vi.spyOn(SlidingList.prototype, "filter");
    const view = filteredViewCache.view(tab, messages, filters);
    expect(fullFilter).not.toHaveBeenCalled();
    fullFilter.mockRestore();
    expect(view.toArray()).toEqual(messages.toArray().filter((m) => matchesFilters(m, filters)));
    expect(view.length).toBe(25);
  });

  it("keeps the newest messages up to the tab's maximum and counts every received one", () => {
    const tab = newTab();
    updateSettings(tab, { maxMessages: 2 });
    prependMessages(tab, [message({ offset: 1 }), message({ offset: 2 }), message({ offset: 3 })]);
    expect(tabState(tab).messages.toNewestFirst().map((m) => m.offset)).toEqual([3, 2]);
    expect(tabState(tab).totalReceived).toBe(3);
  });

  it("tells what all open tabs buffer, by the estimate each shows, and drops a closed tab's share", () => {
    const before = bufferedBytes();
    const [first, second] = [newTab(), newTab()];
    const firstMessages = [message({ offset: 1, value: "x".repeat(300) }), message({ offset: 2 })];
    const secondMessages = [message({ offset: 3, key: "k", value: "é".repeat(50) })];
    prependMessages(first, firstMessages);
    prependMessages(second, secondMessages);
    const weigh = (list: readonly ReturnType<typeof message>[]) => list.reduce((sum, m) => sum + estimateMessageBytes(m), 0);
    expect(bufferedBytes() - before).toBe(weigh(firstMessages) + weigh(secondMessages));
    cleanupTab(first);
    expect(bufferedBytes() - before).toBe(weigh(secondMessages));
  });

  it("routes a consumer to its registered tab only until the tab is cleaned up", () => {
    const tab = newTab();
    setConsumerId(tab, "consumer-1");
    expect(consumerTabIndex().has("consumer-1")).toBe(false);
    registerTopicBrowserTab(tab);
    expect(consumerTabIndex().get("consumer-1")).toBe(tab);
    setPaused(tab, true);
    cleanupTab(tab);
    expect(consumerTabIndex().has("consumer-1")).toBe(false);
    expect(tabState(tab)).toMatchObject({ consumerId: null, paused: false, filters: [], totalReceived: 0 });
    expect(tabState(tab).messages.length).toBe(0);
  });

  it("clears paused when a consumer id is set", () => {
    const tab = newTab();
    setPaused(tab, true);
    setConsumerId(tab, "c");
    expect(tabState(tab).paused).toBe(false);
  });

  it("builds a new filter list on every change", () => {
    const tab = newTab();
    addFilter(tab, { id: "f1", type: "text", label: "Text", enabled: true });
    const before = tabState(tab).filters;
    toggleFilter(tab, "f1");
    updateFilter(tab, "f1", { value: "abc" });
    expect(tabState(tab).filters).not.toBe(before);
    expect(tabState(tab).filters).toEqual([{ id: "f1", type: "text", label: "Text", enabled: false, value: "abc" }]);
  });

  it("stores an empty group id as absent", () => {
    const tab = newTab();
    updateSettings(tab, { groupId: "audit" });
    updateSettings(tab, { groupId: "" });
    expect("groupId" in tabState(tab).settings).toBe(false);
  });
});

describe("the tab as its views draw it", () => {
  // Frames start at once, unless a test holds them back to start them itself.
  let heldFrames: FrameRequestCallback[] | null = null;
  beforeAll(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    vi.stubGlobal("requestAnimationFrame", (start: FrameRequestCallback) => {
      if (heldFrames) heldFrames.push(start);
      else start(performance.now());
      return 0;
    });
    // The fake clock starts at 0: a day on, it is past any arrival drawn on the real clock before.
    vi.advanceTimersByTime(86_400_000);
  });
  // Each test starts after a quiet interval.
  beforeEach(() => {
    heldFrames = null;
    vi.advanceTimersByTime(10 * ARRIVAL_REDRAW_MS);
  });
  afterAll(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  function drawnTab() {
    const tab = newTab();
    let draws = 0;
    const view = renderHook(() => {
      ++draws;
      return useTopicBrowserTab(tab);
    });
    return { tab, shown: () => view.result.current, draws: () => draws };
  }
  const offsets = (state: ReturnType<typeof tabState>) => state.messages.toNewestFirst().map((m) => m.offset);

  it("draws the first arrival at once, then at most one redraw an interval, and loses no message", () => {
    const { tab, shown, draws } = drawnTab();
    act(() => prependMessages(tab, [message({ offset: 1 })]));
    expect(offsets(shown())).toEqual([1]);
    act(() => {
      vi.advanceTimersByTime(10);
      prependMessages(tab, [message({ offset: 2 })]);
      prependMessages(tab, [message({ offset: 3 }), message({ offset: 4 })]);
    });
    expect(offsets(shown())).toEqual([1]);
    expect(offsets(tabState(tab))).toEqual([4, 3, 2, 1]);
    const drawsBefore = draws();
    act(() => vi.advanceTimersByTime(ARRIVAL_REDRAW_MS - 11));
    expect(offsets(shown())).toEqual([1]);
    act(() => vi.advanceTimersByTime(1));
    expect(shown()).toBe(tabState(tab));
    expect(shown().totalReceived).toBe(4);
    expect(draws()).toBe(drawsBefore + 1);
  });

  it("makes a redraw that waited at the start of the next frame", () => {
    const { tab, shown } = drawnTab();
    act(() => prependMessages(tab, [message({ offset: 1 })]));
    act(() => prependMessages(tab, [message({ offset: 2 })]));
    heldFrames = [];
    act(() => vi.advanceTimersByTime(ARRIVAL_REDRAW_MS));
    expect(offsets(shown())).toEqual([1]);
    expect(heldFrames).toHaveLength(1);
    act(() => heldFrames!.shift()!(performance.now()));
    expect(offsets(shown())).toEqual([2, 1]);
  });

  it("draws any other change at once, with the arrivals held back so far", () => {
    const { tab, shown, draws } = drawnTab();
    act(() => prependMessages(tab, [message({ offset: 1 })]));
    act(() => prependMessages(tab, [message({ offset: 2 })]));
    act(() => addFilter(tab, { id: "f1", type: "text", label: "Text", enabled: true, value: "x" }));
    expect(shown()).toBe(tabState(tab));
    expect(offsets(shown())).toEqual([2, 1]);
    const drawsBefore = draws();
    act(() => vi.advanceTimersByTime(ARRIVAL_REDRAW_MS));
    expect(draws()).toBe(drawsBefore);
  });

  it.each([
    { perSecond: 500, redrawMs: ARRIVAL_REDRAW_MS },
    { perSecond: 1_000, redrawMs: ARRIVAL_REDRAW_MS },
    { perSecond: 2_000, redrawMs: FLOOD_REDRAW_MS },
    { perSecond: 5_000, redrawMs: FLOOD_REDRAW_MS },
    { perSecond: 50_000, redrawMs: FLOOD_REDRAW_MS },
  ])("redraws a stream of $perSecond messages a second every $redrawMs ms, and loses no message", ({ perSecond, redrawMs }) => {
    const { tab, shown } = drawnTab();
    const drawnAt: number[] = [];
    let offset = 0;
    for (let ms = 0; ms < 2000; ms += 10) {
      const before = shown();
      act(() => prependMessages(tab, Array.from({ length: perSecond / 100 }, () => message({ offset: offset++ }))));
      act(() => vi.advanceTimersByTime(10));
      if (shown() !== before) drawnAt.push(ms);
    }
    // The first arrival is drawn at once and the next an interval later; the rate seen by then sets the pace.
    expect(drawnAt.slice(0, 2)).toEqual([0, ARRIVAL_REDRAW_MS - 10]);
    const gaps = drawnAt.slice(1).map((at, k) => at - (drawnAt[k] as number));
    expect(new Set(gaps.slice(1))).toEqual(new Set([redrawMs]));
    act(() => vi.advanceTimersByTime(redrawMs));
    expect(shown()).toBe(tabState(tab));
    expect(shown().totalReceived).toBe(offset);
  });

  it("draws an arrival after a quiet interval at once", () => {
    const { tab, shown } = drawnTab();
    act(() => prependMessages(tab, [message({ offset: 1 })]));
    act(() => vi.advanceTimersByTime(ARRIVAL_REDRAW_MS));
    act(() => prependMessages(tab, [message({ offset: 2 })]));
    expect(offsets(shown())).toEqual([2, 1]);
  });
});
