import { describe, expect, it } from "vitest";
import { browserStats, estimateMessageBytes, FilteredViewCache, prependToBuffer } from "./buffer";
import type { MessageFilter } from "./filters";
import * as filters from "./filters";
import { message } from "./test-messages";
import { vi } from "vitest";

const numbered = (from: number, count: number) =>
  Array.from({ length: count }, (_, i) => message({ offset: from + i, value: (from + i) % 2 === 0 ? "even" : "odd" }));
const evenOnly: MessageFilter[] = [{ id: "f", type: "text", label: "Text", enabled: true, value: "even", operator: "equals" }];
const offsets = (list: readonly { offset: number }[]) => list.map((m) => m.offset);

describe("prependToBuffer", () => {
  it("puts a frame newest first in front and cuts the oldest", () => {
    const [m1, m2, m3] = numbered(1, 3);
    expect(prependToBuffer([], [m1!, m2!, m3!], 10)).toEqual([m3, m2, m1]);
    expect(prependToBuffer([], [m1!, m2!, m3!], 2)).toEqual([m3, m2]);
    const old = [m1!];
    expect(prependToBuffer(old, [], 2)).toBe(old);
  });
});

describe("FilteredViewCache", () => {
  it("returns the buffer itself when no filter is enabled", () => {
    const cache = new FilteredViewCache();
    const buffer = numbered(0, 4);
    expect(cache.view("t", buffer, [])).toBe(buffer);
    expect(cache.view("t", buffer, [{ ...evenOnly[0]!, enabled: false }])).toBe(buffer);
  });

  it("tests only the new messages of a frame and drops those cut from a full buffer", () => {
    const cache = new FilteredViewCache();
    let buffer = prependToBuffer([], numbered(0, 6), 6);
    expect(offsets(cache.view("t", buffer, evenOnly))).toEqual([4, 2, 0]);

    const tested = vi.spyOn(filters, "matchesFilters");
    buffer = prependToBuffer(buffer, numbered(6, 3), 6);
    expect(offsets(cache.view("t", buffer, evenOnly))).toEqual([8, 6, 4]);
    expect(tested).toHaveBeenCalledTimes(3);
  });

  it("filters the whole buffer again when the filter list changes or the buffer is replaced", () => {
    const cache = new FilteredViewCache();
    const buffer = prependToBuffer([], numbered(0, 4), 10);
    const first = cache.view("t", buffer, evenOnly);
    expect(cache.view("t", buffer, evenOnly)).toBe(first);
    const odd = [{ ...evenOnly[0]!, value: "odd" }];
    expect(offsets(cache.view("t", buffer, odd))).toEqual([3, 1]);
    expect(offsets(cache.view("t", prependToBuffer([], numbered(10, 2), 10), odd))).toEqual([11]);
  });
});

describe("memory estimate", () => {
  it("counts two bytes a character plus 80 a message", () => {
    const m = message({ key: "ab", value: "xyz", topic: "t", timestamp: "ts", headers: [{ key: "h", value: "vv" }] });
    expect(estimateMessageBytes(m)).toBe(2 * (3 + 2 + 1 + 2) + 2 * 3 + 80);
    expect(browserStats([m, m], [m], 7)).toEqual({ filtered: 1, buffered: 2, total: 7, memoryBytes: 2 * estimateMessageBytes(m) });
  });
});
