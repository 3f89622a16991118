import { describe, expect, it } from "vitest";
import type { MessageFilter } from "@/topic-browser";
import { message } from "@/topic-browser/test-messages";
import { definitionMatches } from "./matching";
import type { AlertDefinition } from "./types";

const condition = (changes: Partial<MessageFilter>): MessageFilter => ({ id: "cond-1-a", type: "text", label: "Text", enabled: true, operator: "contains", ...changes });
const alert = (conditions: readonly MessageFilter[]): AlertDefinition => ({
  id: "alert-1",
  clusterId: "c",
  name: "a",
  topicName: "orders",
  conditions,
  enabled: true,
  offset: "latest",
  createdAt: "2026-01-01T00:00:00.000Z",
  updatedAt: "2026-01-01T00:00:00.000Z",
});

describe("alert conditions with regular expressions", () => {
  it.each<[string, readonly MessageFilter[], string, boolean]>([
    ["a regex condition searches case-insensitively", [condition({ operator: "regex", value: "^err" })], "Error: disk", true],
    ["a regex condition that does not match", [condition({ operator: "regex", value: "^err" })], "disk error", false],
    ["a pattern that does not read matches nothing", [condition({ operator: "regex", value: "(" })], "(", false],
    ["a refused pattern matches nothing", [condition({ operator: "regex", value: "(a)\\1" })], "aa", false],
    ["an empty condition beside a complete one", [condition({ operator: "regex", value: "ship" }), condition({ value: "" })], "shipped", true],
  ])("%s", (_name, conditions, value, expected) => {
    expect(definitionMatches(message({ value }), alert(conditions))).toBe(expected);
  });

  it("answers (a+)+$ over long runs of a ending in b without hanging", () => {
    const definition = alert([condition({ operator: "regex", value: "(a+)+$" })]);
    const values = Array.from({ length: 10 }, (_, n) => `${"a".repeat(20_000 + n)}b`);
    expect(values.filter((value) => definitionMatches(message({ value }), definition))).toEqual([]);
  });
});
