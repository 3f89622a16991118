import { describe, expect, it } from "vitest";
import { defaultFilter, type ActivityLogEntry, type ActivityLogFilter, type LogLevel } from "./entry";
import { SlidingList } from "@/lib/sliding-list";
import { countText, VisibleEntries, visibleEntries } from "./visible";

function entry(id: string, level: LogLevel, message: string, extra: Partial<ActivityLogEntry> = {}): ActivityLogEntry {
  return { id, timestamp: "2026-01-05T10:00:00.000Z", source: "ovrel", level, message, ...extra };
}

const entries: readonly ActivityLogEntry[] = [
  entry("health", "debug", "Health check OK: prod", { category: "health-check" }),
  entry("connect", "info", "Connected to cluster \"prod\"", { category: "connection" }),
  entry("topics", "info", "list_topics completed", { category: "api", details: "12 Topics" }),
  entry("lag", "warning", "Consumer lag rising"),
  entry("publish", "error", "publish_message failed", { category: "api", details: "Broker: Not leader\nfor partition" }),
];

const ids = (shown: Iterable<ActivityLogEntry>) => [...shown].map((e) => e.id);
const listOf = (list: readonly ActivityLogEntry[]) => SlidingList.empty<ActivityLogEntry>().withAdded(list);
const filterOf = (filter: Partial<ActivityLogFilter>): ActivityLogFilter => ({ ...defaultFilter, ...filter });

describe("visible entries", () => {
  it.each<[string, Partial<ActivityLogFilter>, string, string[]]>([
    ["a fresh filter hides debug entries", {}, "", ["connect", "topics", "lag", "publish"]],
    ["pressing Debug shows them too", { levels: ["debug", "info", "warning", "error"] }, "", ids(entries)],
    ["no level pressed at all shows every level", { levels: [] }, "", ids(entries)],
    ["a single level shows only that level", { levels: ["error"] }, "", ["publish"]],
    ["a category list keeps its categories", { levels: [], categories: ["api"] }, "", ["topics", "publish"]],
    ["the empty category stands for entries without one", { levels: [], categories: [""] }, "", ["lag"]],
    ["the search ignores letter case in messages", {}, "CONNECTED", ["connect"]],
    ["the search finds text only in the details", {}, "not LEADER", ["publish"]],
    ["the search spans lines of the details", {}, "leader\nfor", ["publish"]],
    ["surrounding spaces take part in the search", {}, " completed", ["topics"]],
    ["a blank search is no search", {}, "   ", ["connect", "topics", "lag", "publish"]],
    ["level and search combine", { levels: ["warning"] }, "lag", ["lag"]],
  ])("%s", (_, filter, search, expected) => {
    expect(ids(visibleEntries(listOf(entries), filterOf(filter), search))).toEqual(expected);
  });
});

describe("the visible entries kept up to date", () => {
  type Step = { readonly add: number } | { readonly filter: Partial<ActivityLogFilter>; readonly search?: string } | { readonly clear: true };
  const cases: ReadonlyArray<readonly [string, readonly Step[]]> = [
    ["entries below the limit", [{ add: 3 }, { add: 4 }]],
    ["entries that push the oldest out", [{ add: 10 }, { add: 1 }, { add: 7 }]],
    ["a level change between entries", [{ add: 6 }, { filter: { levels: ["error"] } }, { add: 5 }, { filter: { levels: [] } }, { add: 2 }]],
    ["a search between entries", [{ add: 6 }, { filter: {}, search: "3" }, { add: 9 }, { filter: {}, search: "" }, { add: 1 }]],
    ["a clear between entries", [{ add: 8 }, { clear: true }, { add: 2 }]],
  ];
  const levels: LogLevel[] = ["debug", "info", "warning", "error"];

  it.each(cases)("equal the whole list filtered again: %s", (_, steps) => {
    const cache = new VisibleEntries();
    let list = listOf([]);
    let filter = defaultFilter;
    let search = "";
    let next = 0;
    for (const step of steps) {
      if ("add" in step) {
        for (let i = 0; i < step.add; i++, next++) list = list.withAdded([entry(`e${next}`, levels[next % 4]!, `message ${next}`)], 12);
      } else if ("filter" in step) {
        filter = filterOf(step.filter);
        search = step.search ?? "";
      } else list = listOf([]);
      expect(ids(cache.of(list, filter, search))).toEqual(ids(visibleEntries(list, filter, search)));
    }
  });
});

describe("the toolbar count", () => {
  it.each<[string, number, number, Partial<ActivityLogFilter>, string, string]>([
    ["shows the total under the default filter, though debug entries are hidden", 4, 5, {}, "", "5"],
    ["shows visible and total while Debug is pressed and some are hidden", 3, 5, { levels: ["debug", "info", "warning", "error"] }, "x", "3 / 5"],
    ["shows the total alone once every entry is visible", 5, 5, { levels: ["debug", "info", "warning", "error"] }, "", "5"],
    ["shows both while a search hides entries", 1, 5, {}, "lag", "1 / 5"],
    ["shows both while a category filter hides entries", 2, 5, { categories: ["api"] }, "", "2 / 5"],
  ])("%s", (_, visible, total, filter, search, text) => {
    expect(countText(visible, total, filterOf(filter), search)).toBe(text);
  });

  it("treats the default levels in another order as the default", () => {
    expect(countText(4, 5, filterOf({ levels: ["error", "info", "warning"] }), "")).toBe("5");
  });
});
