import { describe, expect, it } from "vitest";
import { filterFromColumn, filterSummary, keyFilter, newCatalogueFilter } from "./filter-catalogue";
import type { MessageFilter } from "./filters";

const f = (changes: Partial<MessageFilter>): MessageFilter => ({ id: "f", type: "text", label: "Text", enabled: true, ...changes });

describe("filterSummary", () => {
  it.each<[Partial<MessageFilter>, string]>([
    [{ type: "text" }, "Text"],
    [{ type: "text", value: "abc" }, "abc"],
    [{ type: "text", value: "abc", operator: "equals" }, "= abc"],
    [{ type: "text", value: "abc", operator: "regex" }, "/abc/"],
    [{ type: "key", value: "" }, "Key"],
    [{ type: "key", value: "abc" }, "Key: abc"],
    [{ type: "key", value: "abc", operator: "equals" }, "Key = abc"],
    [{ type: "key", value: "abc", operator: "regex" }, "Key: /abc/"],
    [{ type: "jsonPath" }, "JSON Path"],
    [{ type: "jsonPath", value: "value.a = 1" }, "value.a = 1"],
    [{ type: "partition" }, "Partition"],
    [{ type: "partition", partition: 0 }, "P0"],
    [{ type: "header" }, "Header"],
    [{ type: "header", headerKey: "k" }, "H: k"],
    [{ type: "header", headerKey: "k", headerValue: "v" }, "H: k = v"],
    [{ type: "isJson" }, "JSON"],
    [{ type: "isJson", boolValue: false }, "Non-JSON"],
    [{ type: "mystery" as MessageFilter["type"] }, "Filter"],
  ])("summarises %j as %s", (changes, text) => {
    expect(filterSummary(f(changes))).toBe(text);
  });
});

describe("new filters", () => {
  it.each([
    ["text", { label: "Text", operator: "contains" }],
    ["key", { label: "Key", operator: "contains" }],
    ["jsonPath", { label: "JSON Path", operator: "equals" }],
    ["partition", { label: "Partition" }],
    ["isJson", { label: "JSON Only", boolValue: true }],
    ["header", { label: "Header" }],
  ] as const)("a new %s filter is enabled and carries only its defaults", (type, extra) => {
    expect(newCatalogueFilter(type, "filter-1")).toEqual({ id: "filter-1", type, enabled: true, ...extra });
  });

  it("turns a user column into a filter to complete", () => {
    expect(filterFromColumn({ id: "c", label: "User", type: "jsonPath", expression: "user.id" }, "x")).toEqual({
      id: "x", type: "jsonPath", label: "JSON Path", enabled: true, operator: "equals", value: 'value.user.id = ""',
    });
    expect(filterFromColumn({ id: "c", label: "Trace", type: "header", expression: "trace-id" }, "x")).toEqual({
      id: "x", type: "header", label: "Header", enabled: true, headerKey: "trace-id",
    });
  });

  it("filters on the whole key with equals", () => {
    const key = "k".repeat(31);
    expect(keyFilter(key, "x")).toMatchObject({ type: "key", label: "Key", value: key, operator: "equals", enabled: true });
  });
});
