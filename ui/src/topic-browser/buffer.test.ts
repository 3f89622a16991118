import { describe, expect, it } from "vitest";
import type { KafkaMessage } from "@/backend";
import { browserStats, emptyBuffer, estimateMessageBytes, FilteredViewCache, prependToBuffer, type MessageBuffer } from "./buffer";
import type { MessageFilter } from "./filters";
import * as filters from "./filters";
import { bufferOf, message } from "./test-messages";
import { vi } from "vitest";

const numbered = (from: number, count: number) =>
  Array.from({ length: count }, (_, i) => message({ offset: from + i, value: (from + i) % 2 === 0 ? "even" : "odd" }));
const evenOnly: MessageFilter[] = [{ id: "f", type: "text", label: "Text", enabled: true, value: "even", operator: "equals" }];
const offsets = (list: MessageBuffer) => list.toNewestFirst().map((m) => m.offset);

describe("prependToBuffer", () => {
  it("puts a frame newest first in front and cuts the oldest", () => {
    const [m1, m2, m3] = numbered(1, 3);
    expect(prependToBuffer(emptyBuffer(), [m1!, m2!, m3!], 10).toNewestFirst()).toEqual([m3, m2, m1]);
    expect(prependToBuffer(emptyBuffer(), [m1!, m2!, m3!], 2).toNewestFirst()).toEqual([m3, m2]);
    const old = bufferOf([m1!]);
    expect(prependToBuffer(old, [], 2)).toBe(old);
  });

  it("cuts to the limit in force at the next frame, not when the limit changes", () => {
    const four = prependToBuffer(emptyBuffer(), numbered(0, 4), 10);
    expect(four.length).toBe(4);
    expect(prependToBuffer(four, [], 2).length).toBe(4);
    expect(offsets(prependToBuffer(four, numbered(4, 1), 2))).toEqual([4, 3]);
  });
});

describe("FilteredViewCache", () => {
  it("returns the buffer itself when no filter is enabled", () => {
    const cache = new FilteredViewCache();
    const buffer = bufferOf(numbered(0, 4));
    expect(cache.view("t", buffer, [])).toBe(buffer);
    expect(cache.view("t", buffer, [{ ...evenOnly[0]!, enabled: false }])).toBe(buffer);
  });

  it("tests only the new messages of a frame and drops those cut from a full buffer", () => {
    const cache = new FilteredViewCache();
    let buffer = prependToBuffer(emptyBuffer(), numbered(0, 6), 6);
    expect(offsets(cache.view("t", buffer, evenOnly))).toEqual([4, 2, 0]);

    const tested = vi.spyOn(filters, "matchesFilters");
    buffer = prependToBuffer(buffer, numbered(6, 3), 6);
    expect(offsets(cache.view("t", buffer, evenOnly))).toEqual([8, 6, 4]);
    expect(tested).toHaveBeenCalledTimes(3);
    tested.mockRestore();
  });

  it("tests only the earlier matches for a narrower text, and nothing for a filter switched back on", () => {
    const cache = new FilteredViewCache();
    const buffer = prependToBuffer(emptyBuffer(), Array.from({ length: 100 }, (_, n) => message({ offset: n, value: `m-${n}` })), 100);
    const contains = (value: string, enabled = true): MessageFilter[] => [{ id: "f", type: "text", label: "Text", enabled, value, operator: "contains" }];
    expect(cache.view("t", buffer, contains("m-1")).length).toBe(11);
    const tested = vi.spyOn(filters, "matchesFilters");
    expect(offsets(cache.view("t", buffer, contains("M-12")))).toEqual([12]);
    expect(tested).toHaveBeenCalledTimes(11);
    expect(cache.view("t", buffer, contains("M-12", false))).toBe(buffer);
    expect(offsets(cache.view("t", buffer, contains("M-12")))).toEqual([12]);
    expect(tested).toHaveBeenCalledTimes(11);
    tested.mockRestore();
  });

  it("filters the whole buffer again when the filter list changes or the buffer is replaced", () => {
    const cache = new FilteredViewCache();
    const buffer = prependToBuffer(emptyBuffer(), numbered(0, 4), 10);
    const first = cache.view("t", buffer, evenOnly);
    expect(cache.view("t", buffer, evenOnly)).toBe(first);
    const odd = [{ ...evenOnly[0]!, value: "odd" }];
    expect(offsets(cache.view("t", buffer, odd))).toEqual([3, 1]);
    expect(offsets(cache.view("t", prependToBuffer(emptyBuffer(), numbered(10, 2), 10), odd))).toEqual([11]);
  });

  // Each step changes the buffer or the filters the way the tab does; after each, the view kept up to date frame by
  // frame must equal filtering the whole buffer from scratch.
  type Step =
    | { readonly add: number; readonly limit: number }
    | { readonly filters: readonly MessageFilter[] }
    | { readonly clear: true }
    | { readonly rewind: true };
  const text = (value: string, operator: filters.MatchOperator = "contains"): MessageFilter => ({ id: `t-${value}`, type: "text", label: "Text", enabled: true, value, operator });
  const partition = (n: number): MessageFilter => ({ id: `p-${n}`, type: "partition", label: "Partition", enabled: true, partition: n });
  const cases: ReadonlyArray<{ readonly name: string; readonly steps: readonly Step[] }> = [
    { name: "frames below the limit", steps: [{ filters: [text("3")] }, { add: 10, limit: 100 }, { add: 1, limit: 100 }, { add: 25, limit: 100 }] },
    { name: "frames that push the oldest out", steps: [{ filters: [text("1")] }, { add: 30, limit: 32 }, { add: 7, limit: 32 }, { add: 20, limit: 32 }] },
    { name: "a frame larger than the whole buffer", steps: [{ filters: [partition(1)] }, { add: 10, limit: 12 }, { add: 40, limit: 12 }, { add: 3, limit: 12 }] },
    { name: "a lower limit at the next frame", steps: [{ filters: [text("2")] }, { add: 40, limit: 50 }, { add: 2, limit: 5 }, { add: 2, limit: 50 }] },
    { name: "a filter change between frames", steps: [{ filters: [text("4")] }, { add: 20, limit: 30 }, { filters: [text("^m-1", "regex")] }, { add: 15, limit: 30 }, { filters: [text("4"), partition(0)] }, { add: 5, limit: 30 }] },
    { name: "the last filter disabled, then enabled again", steps: [{ filters: [text("5")] }, { add: 20, limit: 25 }, { filters: [{ ...text("5"), enabled: false }] }, { add: 10, limit: 25 }, { filters: [text("5")] }, { add: 10, limit: 25 }] },
    { name: "a clear between frames", steps: [{ filters: [text("1")] }, { add: 20, limit: 30 }, { clear: true }, { add: 5, limit: 30 }, { add: 40, limit: 30 }] },
    { name: "a frame on an earlier buffer", steps: [{ filters: [partition(2)] }, { add: 10, limit: 30 }, { add: 10, limit: 30 }, { rewind: true }, { add: 6, limit: 30 }] },
    { name: "a text typed a character at a time, then cut back", steps: [{ filters: [text("")] }, { add: 10, limit: 50 }, { filters: [text("1")] }, { add: 40, limit: 50 }, { filters: [text("12")] }, { add: 5, limit: 50 }, { filters: [text("M-12")] }, { filters: [text("12")] }, { add: 30, limit: 50 }, { filters: [text("1")] }] },
    { name: "a filter switched off and on over the same buffer, then another added", steps: [{ filters: [text("3")] }, { add: 30, limit: 40 }, { filters: [{ ...text("3"), enabled: false }] }, { filters: [text("3")] }, { filters: [text("3"), partition(1)] }, { add: 20, limit: 40 }, { filters: [partition(1)] }] },
    { name: "a contains text made an equals text", steps: [{ filters: [text("m-1")] }, { add: 20, limit: 30 }, { filters: [text("m-1", "equals")] }, { filters: [text("m-11", "regex")] }] },
    { name: "a long stream through compactions", steps: [{ filters: [text("7")] }, ...Array.from({ length: 40 }, () => ({ add: 97, limit: 500 }))] },
  ];

  it.each(cases)("keeps the view equal to a full re-filter: $name", ({ steps }) => {
    const cache = new FilteredViewCache();
    let buffer = emptyBuffer();
    let earlier = buffer;
    let active: readonly MessageFilter[] = [];
    let next = 0;
    const fresh = (count: number): KafkaMessage[] =>
      Array.from({ length: count }, () => {
        const n = next++;
        return message({ offset: n, partition: n % 3, value: `m-${n}` });
      });
    for (const step of steps) {
      if ("add" in step) {
        earlier = buffer;
        buffer = prependToBuffer(buffer, fresh(step.add), step.limit);
      } else if ("filters" in step) active = step.filters;
      else if ("clear" in step) buffer = emptyBuffer();
      else buffer = earlier;
      const enabled = active.filter((filter) => filter.enabled);
      const expected = buffer.toNewestFirst().filter((m) => filters.matchesFilters(m, enabled));
      expect(cache.view("t", buffer, active).toNewestFirst()).toEqual(expected);
    }
  });
});

describe("a frame onto a full buffer", () => {
  it("reads only the frame's own messages for the view and the figures", () => {
    let reads = 0;
    const counted = (n: number): KafkaMessage => {
      const plain = message({ offset: n, value: `m-${n}`, headers: [{ key: "h", value: "v" }] });
      return new Proxy(plain, { get: (target, property, receiver) => (reads++, Reflect.get(target, property, receiver)) });
    };
    const cache = new FilteredViewCache();
    const filter = [{ ...evenOnly[0]!, operator: "contains" as const, value: "m-" }];
    let buffer = prependToBuffer(emptyBuffer(), Array.from({ length: 5000 }, (_, n) => counted(n)), 5000);
    browserStats(buffer, cache.view("t", buffer, filter), 5000);
    const frame = Array.from({ length: 10 }, (_, i) => message({ offset: 5000 + i, value: `m-${5000 + i}` }));
    reads = 0;
    buffer = prependToBuffer(buffer, frame, 5000);
    const stats = browserStats(buffer, cache.view("t", buffer, filter), 5010);
    expect(stats).toMatchObject({ filtered: 5000, buffered: 5000 });
    expect(reads).toBe(0);
  });
});

describe("memory estimate", () => {
  it("counts two bytes a character plus 80 a message", () => {
    const m = message({ key: "ab", value: "xyz", topic: "t", timestamp: "ts", headers: [{ key: "h", value: "vv" }] });
    expect(estimateMessageBytes(m)).toBe(2 * (3 + 2 + 1 + 2) + 2 * 3 + 80);
    expect(browserStats(bufferOf([m, m]), bufferOf([m]), 7)).toEqual({ filtered: 1, buffered: 2, total: 7, memoryBytes: 2 * estimateMessageBytes(m) });
  });

  it("keeps the sum up to date as messages come and fall off the end", () => {
    const sized = (n: number) => message({ offset: n, value: "x".repeat(n) });
    let buffer = emptyBuffer();
    const all: KafkaMessage[] = [];
    for (let frame = 0; frame < 30; frame++) {
      const added = Array.from({ length: 41 }, (_, i) => sized(frame * 41 + i));
      all.push(...added);
      buffer = prependToBuffer(buffer, added, 300);
      const kept = all.slice(-300);
      expect(browserStats(buffer, buffer, all.length).memoryBytes).toBe(kept.reduce((sum, m) => sum + estimateMessageBytes(m), 0));
    }
  });
});
