import { afterEach, describe, expect, it, vi } from "vitest";
import type { KafkaMessage } from "@/backend";
import { definitionMatches } from "@/alerts/matching";
import type { AlertDefinition } from "@/alerts/types";
import { FilteredViewCache, type MessageBuffer } from "@/topic-browser/buffer";
import { matchesFilters, type MessageFilter } from "@/topic-browser/filters";
import { bufferOf, jsonMessage } from "@/topic-browser/test-messages";

const messages = Array.from({ length: 12 }, (_, n) => jsonMessage(`{"n":${n},"state":"${n % 3 ? "open" : "shipped"}"}`, { offset: n }));
const buffer = bufferOf([...messages].reverse());
const big: MessageFilter = { id: "big", type: "jsonPath", label: "", enabled: true, value: "value.n > 6" };
const shipped: MessageFilter = { id: "shipped", type: "jsonPath", label: "", enabled: true, value: "value.state = 'shipped'" };
const odd: MessageFilter = { id: "odd", type: "text", label: "", enabled: true, value: "n\":1" };
const off = (filter: MessageFilter): MessageFilter => ({ ...filter, enabled: false });

const offsets = (view: MessageBuffer) => view.toNewestFirst().map((m) => m.offset);
// What the view must show: every buffered message tested afresh against the enabled filters.
const refiltered = (filters: readonly MessageFilter[]) =>
  buffer
    .toNewestFirst()
    .filter((m) => matchesFilters(m, filters.filter((f) => f.enabled)))
    .map((m) => m.offset);

afterEach(() => vi.restoreAllMocks());

describe("what JSON Path filters parse", () => {
  it("is kept for a tab while it has one, on or off, and parsed again once the last is gone", () => {
    const cache = new FilteredViewCache();
    const parse = vi.spyOn(JSON, "parse");
    // Each step is a filter change of the tab: its filter list, and how many parses it may cost.
    const steps: ReadonlyArray<readonly [readonly MessageFilter[], number]> = [
      [[big], 12],
      [[big, shipped], 0],
      [[off(big), shipped], 0],
      [[off(big), off(shipped)], 0],
      [[big, odd], 0],
      [[odd], 0],
      // The last JSON Path filter went: its parses went with it.
      [[big], 12],
      [[], 0],
      [[shipped], 12],
    ];
    for (const [filters, parses] of steps) {
      const expected = refiltered(filters);
      parse.mockClear();
      expect(offsets(cache.view("t", buffer, filters)), JSON.stringify(filters)).toEqual(expected);
      expect(parse, JSON.stringify(filters)).toHaveBeenCalledTimes(parses);
    }
  });

  it("goes with the tab", () => {
    const cache = new FilteredViewCache();
    cache.view("t", buffer, [big]);
    cache.drop("t");
    const expected = refiltered([big]);
    const parse = vi.spyOn(JSON, "parse");
    expect(offsets(cache.view("t", buffer, [big]))).toEqual(expected);
    expect(parse).toHaveBeenCalledTimes(12);
  });

  it("is not kept for a message an alert checked once, whose conditions share one parse", () => {
    const alert = { conditions: [big, shipped] } as unknown as AlertDefinition;
    const where = { whereCondition: { type: "comparison", field: ["value", "n"], operator: ">", value: 1 } } as unknown as AlertDefinition;
    // Another message checked last, whatever the tests before left.
    definitionMatches(jsonMessage("{}"), where);
    const parse = vi.spyOn(JSON, "parse");
    const checked = (message: KafkaMessage) => [definitionMatches(message, alert), definitionMatches(message, where)];
    expect(messages.map(checked).filter(([a, b]) => a && b)).toHaveLength(1);
    expect(parse).toHaveBeenCalledTimes(12);
    // A tab filtering the same messages parses them itself: nothing of the alerts' stayed with the messages.
    parse.mockClear();
    expect(offsets(new FilteredViewCache().view("t", buffer, [shipped]))).toEqual([9, 6, 3, 0]);
    expect(parse).toHaveBeenCalledTimes(12);
  });
});
