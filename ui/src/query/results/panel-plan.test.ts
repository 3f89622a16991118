import { describe, expect, it } from "vitest";
import type { ActiveConsumerEntry, ConsumerResults } from "@/consumers/registries";
import { parseDsl } from "@/query/language";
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
    );
    expect(panels.map((p) => [p.consumerId, p.afterLine, p.live])).toEqual([["q1", 2, true], ["q2", 2, true], ["al", 3, true]]);
    expect(panels[0].condition).toEqual(statements[0].whereCondition);
  });

  it("shows one stopped panel per topic, none while a running one shows it, and none for empty or hidden results", () => {
    const panels = planPanels(
      new Map([run("live", "orders")]),
      new Map([["old-orders", record("orders")], ["old-logs", record("logs")], ["old-logs-2", record("logs")], ["empty", record("other", 0)], ["browser", record("elsewhere")], ["hidden", record("x")]]),
      new Map([entry("live", "orders")]),
      statements,
      new Set(["hidden"]),
    );
    expect(panels.map((p) => [p.consumerId, p.afterLine, p.live])).toEqual([["live", 2, true], ["old-logs", 4, false], ["browser", 1, false]]);
  });

  it("sizes a zone from its header, its content when expanded and a gap, clamping dragged heights to 100..400", () => {
    expect(zoneHeight(200, true)).toBe(252);
    expect(zoneHeight(200, false)).toBe(52);
    expect(clampContentHeight(200 + 500)).toBe(400);
    expect(clampContentHeight(200 - 500)).toBe(100);
  });
});
