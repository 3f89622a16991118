import { describe, expect, it } from "vitest";
import { FileJson, KeyRound } from "lucide-react";
import { FilterCatalogue } from "@/topic-browser/filter-catalogue";
import { conditionCatalogue, newCondition } from "./condition-catalogue";

describe("the alert builder's condition catalogue", () => {
  it("lists the topic browser's filters in their order with their texts, drawing key and JSON-only with their own glyphs", () => {
    expect(conditionCatalogue.map(({ type, label, description }) => ({ type, label, description }))).toEqual(
      FilterCatalogue.map(({ type, label, description }) => ({ type, label, description })),
    );
    const icons = Object.fromEntries(conditionCatalogue.map((entry) => [entry.type, entry.icon]));
    const browserIcons = Object.fromEntries(FilterCatalogue.map((entry) => [entry.type, entry.icon]));
    expect(icons).toEqual({ ...browserIcons, key: KeyRound, isJson: FileJson });
  });

  it.each([
    ["text", { label: "Text", operator: "contains" }],
    ["key", { label: "Key", operator: "contains" }],
    ["jsonPath", { label: "JSON Path" }],
    ["partition", { label: "Partition" }],
    ["isJson", { label: "JSON Only", boolValue: true }],
    ["header", { label: "Header", operator: "contains" }],
  ] as const)("a new %s condition is enabled and carries only its defaults", (type, extra) => {
    const entry = conditionCatalogue.find((candidate) => candidate.type === type)!;
    expect(newCondition(entry, "cond-1")).toEqual({ id: "cond-1", type, enabled: true, ...extra });
    expect(newCondition(entry).id).toMatch(/^cond-\d+-[0-9a-z]{1,5}$/);
  });
});
