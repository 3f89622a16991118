import { describe, expect, it } from "vitest";
import { parseDsl } from "@/query/language";
import type { RunningQuery } from "@/query/editor/running-queries";
import { runningFor, statementLenses } from "./code-lenses";
import { completionsFor, replacedLength } from "./completions";
import { markersFor } from "./markers";

const text = "FROM topic('orders')\nALERT 'boom' FROM topic('logs')";
const { statements } = parseDsl(text);
const running = (fields: Partial<RunningQuery>): ReadonlyMap<string, RunningQuery> => {
  const q: RunningQuery = { consumerId: "c-1", topicName: "orders", offset: "latest", originalLine: 1, messageCount: 0, startedAt: "2024-01-01T00:00:00.000Z", ...fields };
  return new Map([[q.consumerId, q]]);
};

describe("code lenses", () => {
  it("offers Run for a query and Activate for an alert while nothing runs", () => {
    expect(statementLenses(statements, new Map(), new Map()).map((l) => [l.line, l.title])).toEqual([[1, "▶ Run"], [2, "▶ Activate"]]);
  });

  it.each([
    [0, "■ Stop"],
    [1, "■ Stop | 1 message"],
    [42, "■ Stop | 42 messages"],
  ])("titles a running query with %i messages %s", (messageCount, title) => {
    expect(statementLenses(statements, running({ messageCount }), new Map())[0].title).toBe(title);
  });

  it("shows Deactivate for a running alert, with its tooltip, and Show Results beside a hidden panel", () => {
    const lenses = statementLenses(statements, running({ topicName: "logs", originalLine: 2, messageCount: 3 }), new Map([["c-1", "logs"]]), new Date("2024-01-01T01:02:03.000Z"));
    expect(lenses.slice(1)).toEqual([
      { line: 2, title: "■ Deactivate | 3 messages", tooltip: "Topic: logs\nConsumer ID: c-1\nMessages: 3\nRunning for: 1h 2m", action: { kind: "stop", consumerId: "c-1" } },
      { line: 2, title: "Show Results", tooltip: "Show hidden results for this query", action: { kind: "show", consumerId: "c-1" } },
    ]);
  });

  it.each([
    [5_000, "5s"],
    [125_000, "2m 5s"],
  ])("writes %i ms of running as %s", (ms, written) => {
    expect(runningFor("2024-01-01T00:00:00.000Z", new Date(Date.parse("2024-01-01T00:00:00.000Z") + ms))).toBe(written);
  });
});

describe("completions", () => {
  it.each([
    ["", ["FROM", "ALERT"]],
    ["FROM ", ["topic"]],
    ["FROM topic('x') ", ["OFFSET earliest", "OFFSET latest", "OFFSET timestamp", "WHERE"]],
    ["from topic('x') where value ", ["value", "key", "partition", "offset", "AND", "OR", "NOT", "CONTAINS", "STARTS_WITH", "ENDS_WITH"]],
  ])("offers for the line %j the items %j", (line, labels) => {
    expect(completionsFor(line).map((c) => c.label)).toEqual(labels);
  });
});

describe("what an accepted completion replaces", () => {
  const offered = (line: string, label: string) => completionsFor(line).find((c) => c.label === label)!;
  const wordAtEnd = (line: string) => /[A-Za-z0-9_]*$/.exec(line)![0].length;
  it.each([
    ["FROM topic('x') OFFSET earliest", "OFFSET earliest", "OFFSET earliest"],
    ["FROM topic('x') OFFSET earl", "OFFSET earliest", "OFFSET earl"],
    ["FROM topic('x') offset ", "OFFSET latest", "offset "],
    ["FROM topic('x') OFFSET timestamp('", "OFFSET timestamp", "OFFSET timestamp('"],
    ["FROM topic('x') earl", "OFFSET earliest", "earl"],
    ["FROM topic('x') ", "OFFSET earliest", ""],
    ["FROM topic('x') WHE", "WHERE", "WHE"],
    ["FROM topic('x') where value.sta", "value", "sta"],
    ["FR", "FROM", "FR"],
    ["FROM to", "topic", "to"],
  ])("in %j, %j replaces %j", (line, label, replaced) => {
    expect(line.slice(line.length - replacedLength(line, offered(line, label), wordAtEnd(line)))).toBe(replaced);
  });
});

describe("error markers", () => {
  it("marks each error over ten columns, with the suggestion on a second line", () => {
    const { errors } = parseDsl("FROM topic('a') WHER x OFFSET LATEST");
    expect(markersFor(errors)).toEqual([
      { startLineNumber: 1, startColumn: 17, endLineNumber: 1, endColumn: 27, message: "Unexpected token 'WHER'. Did you mean 'WHERE'?\nReplace 'WHER' with 'WHERE'" },
      { startLineNumber: 1, startColumn: 22, endLineNumber: 1, endColumn: 32, message: "Unexpected token 'x'. Did you mean 'OR'?\nReplace 'x' with 'OR'" },
      { startLineNumber: 1, startColumn: 31, endLineNumber: 1, endColumn: 41, message: "Invalid OFFSET value 'LATEST'. Use 'earliest', 'latest', or 'timestamp('...')'\nValid options: earliest, latest, timestamp('2024-01-01')" },
    ]);
  });
});
