import { describe, expect, it } from "vitest";
import type { ActiveConsumerEntry, ConsumerResults } from "@/consumers/registries";
import { parseDsl, statementLastLines } from "@/query/language";
import type { RunningQuery } from "@/query/editor/running-queries";
import { kafkaMessage } from "@/alerts/test-alerts";
import { clampContentHeight, planPanels, zoneHeight } from "./panel-plan";

const { statements } = parseDsl("-- file\nFROM topic('orders') WHERE value.status = 'error'\nALERT 'a' FROM topic('orders')\nFROM topic('logs')");
const run = (consumerId: string, topicName: string, originalLine = 2): [string, RunningQuery] =>
  [consumerId, { consumerId, topicName, offset: "latest", originalLine, messageCount: 0, startedAt: "" }];
const entry = (id: string, topic: string, source: "manual" | "alert" = "manual"): [string, ActiveConsumerEntry] =>
  [id, { id, clusterId: "c1", topic, source, messageCount: 0, startedAt: "", isPaused: false }];
const record = (topic: string, count = 1): ConsumerResults => ({ topic, messages: Array.from({ length: count }, () => kafkaMessage({ topic })), totalCount: count });

describe("which inline panels the editor shows", () => {
  it("puts two running consumers of one topic after the same line, and an alert consumer after its alert", () => {
    const panels = planPanels(
      new Map([run("q1", "orders"), run("q2", "orders"), run("al", "orders")]),
      new Map(),
      new Map([entry("q1", "orders"), entry("q2", "orders"), entry("al", "orders", "alert")]),
      statements,
      new Set(),
      new Set(["q1", "q2", "al"]),
    );
    expect(panels.map((p) => [p.consumerId, p.afterLine, p.live])).toEqual([["q1", 2, true], ["q2", 2, true], ["al", 3, true]]);
    expect(panels[0].condition).toEqual(statements[0].whereCondition);
  });

  it("shows one stopped panel per topic, none while a running one shows it, and none for empty or hidden results", () => {
    const ownResults = ["old-orders", "old-logs", "old-logs-2", "empty", "gone", "hidden"];
    const panels = planPanels(
      new Map([run("live", "orders")]),
      new Map([["old-orders", record("orders")], ["old-logs", record("logs")], ["old-logs-2", record("logs")], ["empty", record("other", 0)], ["gone", record("elsewhere")], ["hidden", record("x")]]),
      new Map([entry("live", "orders")]),
      statements,
      new Set(["hidden"]),
      new Set(["live", ...ownResults]),
    );
    expect(panels.map((p) => [p.consumerId, p.afterLine, p.live])).toEqual([["live", 2, true], ["old-logs", 4, false], ["gone", 1, false]]);
  });

  it("shows no stopped panel of a consumer that another view or file started", () => {
    const panels = planPanels(new Map(), new Map([["browser", record("logs")], ["other-file", record("orders")]]), new Map(), statements, new Set(), new Set(["mine"]));
    expect(panels).toEqual([]);
  });

  it("stands after the whole statement that spans lines, not inside it", () => {
    const text = "FROM topic('orders')\n  WHERE value.status = 'error'\n  AND key = 'k'\n\n-- logs next\nFROM topic('logs')";
    const parsed = parseDsl(text).statements;
    const panels = planPanels(
      new Map([run("q1", "orders", 1), run("q2", "logs", 6)]),
      new Map(),
      new Map([entry("q1", "orders"), entry("q2", "logs")]),
      parsed,
      new Set(),
      new Set(["q1", "q2"]),
      statementLastLines(parsed, text),
    );
    expect(panels.map((p) => [p.consumerId, p.afterLine])).toEqual([["q1", 3], ["q2", 6]]);
  });

  it.each([
    ["one statement a line", "FROM topic('a')\nFROM topic('b')", [[1, 1], [2, 2]]],
    ["a statement over three lines, then blanks and a comment", "FROM topic('a')\nWHERE key = 'x'\nAND partition = 1\n\n-- end", [[1, 3]]],
    ["a comment above the next statement", "-- top\nFROM topic('a')\nOFFSET earliest\n-- b\nFROM topic('b')\n", [[2, 3], [5, 5]]],
  ])("finds the last line of each statement with %s", (_, text, expected) => {
    expect([...statementLastLines(parseDsl(text).statements, text)]).toEqual(expected);
  });

  it("sizes a zone from its header, its content when expanded and a gap, clamping dragged heights to 100..400", () => {
    expect(zoneHeight(200, true)).toBe(252);
    expect(zoneHeight(200, false)).toBe(52);
    expect(clampContentHeight(200 + 500)).toBe(400);
    expect(clampContentHeight(200 - 500)).toBe(100);
  });
});
