import { afterEach, describe, expect, it, vi } from "vitest";
import { kafkaMessage } from "@/alerts/test-alerts";
import { addMessages, addStartedConsumer, consumerRegistries, emptyRegistries } from "@/consumers/registries";
import { parseDsl } from "@/query/language";
import { statementLenses } from "@/query/language-support/code-lenses";
import { startStatement, stopRunningQuery, type QueryActionDeps } from "./query-actions";
import { runningQueriesOf } from "./running-queries";
import { touchedLines } from "./touched-lines";

function deps(backend: Partial<QueryActionDeps["backend"]>) {
  const entries: [string, string, unknown][] = [];
  const log = {
    info: (m: string, o?: unknown) => entries.push(["info", m, o]),
    warning: (m: string, o?: unknown) => entries.push(["warning", m, o]),
    error: (m: string, o?: unknown) => entries.push(["error", m, o]),
  };
  let clock = 0;
  const d: QueryActionDeps = {
    backend: backend as QueryActionDeps["backend"], log, addStartedConsumer: vi.fn(), removeActiveConsumer: vi.fn(), now: () => (clock += 7),
  };
  return { d, entries };
}

const [alert] = parseDsl("\nALERT 'big orders' FROM topic('orders') OFFSET timestamp('2024-01-01')").statements;

describe("starting and stopping statements", () => {
  afterEach(() => consumerRegistries.setState(emptyRegistries, true));

  it("starts an alert statement as an alert consumer and logs both steps", async () => {
    const startConsuming = vi.fn().mockResolvedValue({ success: true, consumerId: "k-1" });
    const { d, entries } = deps({ startConsuming });
    expect(await startStatement(d, "c1", alert)).toBeUndefined();
    expect(startConsuming).toHaveBeenCalledWith({ clusterId: "c1", topicName: "orders", startFrom: { type: "timestamp", timestamp: "2024-01-01" } });
    expect(d.addStartedConsumer).toHaveBeenCalledWith({ id: "k-1", clusterId: "c1", topic: "orders", source: "alert" });
    expect(entries.map(([level, message]) => [level, message])).toEqual([
      ["info", 'Starting alert "big orders" consumer on topic: orders'],
      ["info", "Alert started: orders"],
    ]);
    expect(entries[0][2]).toMatchObject({ category: "alert", details: "Topic: orders\nOffset: from 2024-01-01\nQuery line: 2\nAlert: big orders" });
    expect(entries[1][2]).toMatchObject({ durationMs: 7 });
  });

  it.each([
    ["an unsuccessful answer", () => Promise.resolve({ success: false, consumerId: "" }), "Failed to start consumer", 'Failed to start alert "big orders": orders'],
    ["a rejection", () => Promise.reject({ code: "KAFKA", message: "Broker down" }), "Broker down", "Alert error: orders"],
  ])("reports %s as the start's failure", async (_case, answer, failure, logged) => {
    const { d, entries } = deps({ startConsuming: vi.fn(answer) });
    expect(await startStatement(d, "c1", alert)).toBe(failure);
    expect(d.addStartedConsumer).not.toHaveBeenCalled();
    expect(entries.at(-1)!.slice(0, 2)).toEqual(["error", logged]);
    expect(entries.at(-1)![2]).toMatchObject({ details: `Topic: orders\nError: ${failure}` });
  });

  it("counts in the lens the messages that arrived before the start's answer", async () => {
    const [query] = parseDsl("FROM topic('orders') OFFSET latest").statements;
    // The backend's polling task delivers a message before the answer comes back.
    const startConsuming = vi.fn(async () => {
      addMessages([{ consumerId: "k-2", messages: [kafkaMessage({ topic: "orders" })] }]);
      return { success: true, consumerId: "k-2" };
    });
    const { d } = deps({ startConsuming });
    await startStatement({ ...d, addStartedConsumer }, "c1", query);
    const running = runningQueriesOf(consumerRegistries.getState().activeConsumers, "c1", [query], new Set(["k-2"]));
    expect(statementLenses([query], running, new Map())[0].title).toBe("■ Stop | 1 message");
  });

  it("removes the consumer even when its stop fails, and warns", async () => {
    const { d, entries } = deps({ stopConsuming: vi.fn().mockRejectedValue("gone") });
    await stopRunningQuery(d, "c1", "k-9", new Map());
    expect(d.removeActiveConsumer).toHaveBeenCalledWith("k-9");
    expect(entries.map(([level, message]) => [level, message])).toEqual([
      ["info", "Stopping consumer on topic: unknown"],
      ["warning", "Consumer stop may have failed: unknown"],
    ]);
    expect(entries[1][2]).toMatchObject({ details: "Topic: unknown\nConsumer ID: k-9\nError: gone" });
  });
});

describe("touchedLines", () => {
  it.each([
    ["a\nb\nc", "a\nB\nc", 2, 2],
    ["a\nb\nc", "a\nb\nc\nd", 3, 3],
    ["a\nb\nc", "a\nc", 2, 2],
    ["a", "x", 1, 1],
  ])("finds the lines of %j that became %j", (before, after, startLine, endLine) => {
    expect(touchedLines(before, after)).toEqual({ startLine, endLine });
  });
});
