import { describe, expect, it } from "vitest";
import type { KafkaMessage } from "@/backend";
import { parseDsl } from "./parser";
import { evaluateCondition, resolveField } from "./evaluate";
import { offsetsEqual, relocateStatementLine } from "./statements";

export function kafkaMessage(overrides: Partial<KafkaMessage> = {}): KafkaMessage {
  return {
    topic: "orders", partition: 2, offset: 150, timestamp: "2024-05-01T10:00:00.000+00:00", timestampType: "CreateTime",
    keyFormat: "string", value: "", valueFormat: "string", headers: [], ...overrides,
  } as KafkaMessage;
}

function matches(condition: string, message: KafkaMessage): boolean {
  const { statements, errors } = parseDsl(`FROM topic('t') WHERE ${condition}`);
  expect(errors).toEqual([]);
  return evaluateCondition(message, statements[0].whereCondition!);
}

describe("evaluateCondition", () => {
  const nested = kafkaMessage({ value: '{"a":{"b":[10,20]},"count":5.0,"n":"5","tags":["x","urgent"],"s":"1.50","nil":null}' });
  const noKey = kafkaMessage({ value: "plain" });

  it.each([
    ["value.a.b[1] = 20", nested, true],
    ["value.a.b[2] = 20", nested, false],
    ["value.a.b = '10,20'", nested, true],
    ["value.a.b > 5", nested, false],
    ["value.a.c > 5", nested, false],
    ["value.a.b[0] >= '10'", nested, true],
    ["value.count = 5", nested, true],
    ["value.n = 5", nested, true],
    ["value.s = 1.5", nested, false],
    ["value.tags CONTAINS 'URGENT'", nested, true],
    ["value.nil = 'null'", nested, true],
    ["value.missing != 'error'", nested, true],
    ["value.missing = ''", nested, false],
    ["key = 'x'", noKey, false],
    ["key != 'x'", noKey, true],
    ["key CONTAINS ''", noKey, true],
    ["key.id = 1", noKey, false],
    ["value.x = 1", noKey, false],
    ["partition = '2'", noKey, true],
    ["offset >= 100 AND partition = 2", noKey, true],
    ["offset < 100 OR partition != 2", noKey, false],
    ["NOT partition = 3", noKey, true],
    ["timestamp > '2024-01-01'", noKey, false],
    ["topic STARTS_WITH 'ORD' AND topic ENDS_WITH 'ers'", noKey, true],
    ["value = 'plain'", noKey, true],
    ["Value CONTAINS 'LAI'", noKey, true],
    ["value > 5", kafkaMessage({ value: "7" }), true],
    ["value = 7", kafkaMessage({ value: "7" }), true],
    ["value > 5", kafkaMessage({ value: " 7 " }), true],
    ["value = 7", kafkaMessage({ value: " 7 " }), false],
    ["value > 0", kafkaMessage({ value: "0x10" }), true],
    ["value > 0", kafkaMessage({ value: "abc" }), false],
    ["partition.x = 1", noKey, false],
    ["key.user = 'ann'", kafkaMessage({ key: '{"user":"ann"}' }), true],
  ])("%s on the message gives %s", (condition, message, expected) => {
    expect(matches(condition, message)).toBe(expected);
  });
});

describe("resolveField", () => {
  const message = kafkaMessage({ value: '{"list":["a","b"],"deep":{"x":null}}' });
  it.each([
    [["value", "list", "1"], "b"],
    [["value", "list", "01"], undefined],
    [["value", "list", "[1.5]"], "b"],
    [["value", "list", "[-1]"], undefined],
    [["value", "list", "[2]"], undefined],
    [["value", "deep", "x"], null],
    [["value", "deep", "x", "y"], undefined],
    [["VALUE", "deep"], { x: null }],
    [["unknown"], undefined],
    [["key"], undefined],
  ])("resolves %j to %j", (path, expected) => {
    expect(resolveField(message, path)).toEqual(expected);
  });
});

describe("statement utilities", () => {
  it("compares offsets by their text or timestamp", () => {
    expect(offsetsEqual("latest", "latest")).toBe(true);
    expect(offsetsEqual("latest", "earliest")).toBe(false);
    expect(offsetsEqual({ timestamp: "a" }, { timestamp: "a" })).toBe(true);
    expect(offsetsEqual({ timestamp: "a" }, "latest")).toBe(false);
  });

  it("relocates a running statement to the nearest matching line, the earlier one on a tie", () => {
    const { statements } = parseDsl("FROM topic('a')\nFROM topic('b')\nFROM topic('a')\n\nFROM topic('a')");
    expect(relocateStatementLine({ topicName: "a", offset: "latest", originalLine: 2 }, statements)).toBe(1);
    expect(relocateStatementLine({ topicName: "a", offset: "latest", originalLine: 4 }, statements)).toBe(3);
    expect(relocateStatementLine({ topicName: "b", offset: "earliest", originalLine: 7 }, statements)).toBe(7);
  });
});
