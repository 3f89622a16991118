import { describe, expect, it, vi } from "vitest";
import type { KafkaMessage } from "@/backend";
import type { MessageFilter } from "@/topic-browser";
import { message } from "@/topic-browser/test-messages";
import { definitionMatches, legacyAlertMatches } from "./matching";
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

describe("legacy alert queries", () => {
  it.each<[string, Partial<KafkaMessage>, boolean]>([
    ["KEY Contains 'Ab'", { key: "xaBx", value: "ab" }, true],
    ["key contains 'ab'", { key: "", value: "ab" }, false],
    ["value contains 'ab'", { key: "ab", value: "x" }, false],
    ['value contains "it\'s"', { value: "IT'S here" }, true],
    ["contains ''", { value: "it contains '' here" }, true],
    ["  Error  ", { value: "an ERROR" }, true],
    ["kelvin", { value: "\u212aELVIN" }, true],
    ["\u0130stanbul", { value: "\u0130STANBUL" }, true],
    ["i", { value: "\u0130" }, true],
    ["strasse", { value: "Stra\u00dfe" }, false],
    ["\u03c3\u03bf\u03c2", { value: "\u03a3\u039f\u03a3" }, true],
  ])("the query %j on %j matches: %s", (query, fields, expected) => {
    expect(legacyAlertMatches(message(fields), query)).toBe(expected);
  });

  it("reads a query once and lower-cases no message text", () => {
    const query = "value contains 'Disk Full'";
    const messages = ["disk FULL", "disk fine", "DISK FULL!"].map((value) => message({ key: "Host-1", value }));
    legacyAlertMatches(messages[0]!, query);
    const lowering = vi.spyOn(String.prototype, "toLowerCase");
    try {
      expect(messages.map((each) => legacyAlertMatches(each, query))).toEqual([true, false, true]);
      expect(lowering).not.toHaveBeenCalled();
    } finally {
      lowering.mockRestore();
    }
  });
});
