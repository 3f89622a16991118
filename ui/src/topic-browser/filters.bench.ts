// @vitest-environment node
import { bench, describe } from "vitest";
import type { KafkaMessage } from "@/backend";
import { MessageMemos } from "@/lib/message-memo";
import { matchesFilters, type MessageFilter } from "./filters";

// A filter change over a full buffer: 50,000 messages of about 1 KiB of mixed-case JSON, each with a key and headers.
const words = ["Alpha", "beta", "Gamma", "delta", "EPSILON", "zeta", "Theta", "iota"];
function value(n: number): string {
  const fields: Record<string, unknown> = { id: n, status: n % 7 === 0 ? "ERROR" : "ok", count: n % 1000, tags: [words[n % 8], words[(n + 3) % 8]] };
  let i = 0;
  while (JSON.stringify(fields).length < 1000) fields[`field${i}`] = `${words[(n + i++) % 8]} Value ${n * 31 + i}`;
  return JSON.stringify(fields);
}
const messages: KafkaMessage[] = Array.from({ length: 50_000 }, (_, n) => ({
  topic: "bench",
  partition: n % 6,
  offset: n,
  timestamp: "2026-01-05T10:00:00.000+00:00",
  timestampType: "CREATE_TIME",
  key: `Order-${n}`,
  keyFormat: "text",
  value: value(n),
  valueFormat: "json",
  headers: [{ key: "trace", value: `Trace-${n}` }, { key: "source", value: "Bench" }],
}));

// A tab keeps what its JSON Path filters parsed while it has one.
const memos = new MessageMemos();
let round = 0;
// Every change makes new filter records, as the editors do; the typed text changes too.
const change = (make: (n: number) => Omit<MessageFilter, "id" | "label" | "enabled">) => () => {
  const filter = { id: `f-${round}`, label: "Bench", enabled: true, ...make(round++) } as MessageFilter;
  messages.filter((message) => matchesFilters(message, [filter], memos));
};

describe("a filter change over 50,000 buffered 1 KiB messages", () => {
  const options = { iterations: 10, warmupIterations: 2 };
  bench("text contains", change((n) => ({ type: "text", value: `value ${n}9`, operator: "contains" })), options);
  bench("text contains beyond ASCII", change((n) => ({ type: "text", value: `\u00e9 value ${n}9`, operator: "contains" })), options);
  bench("key equals", change((n) => ({ type: "key", value: `ORDER-${n}`, operator: "equals" })), options);
  bench("header contains", change((n) => ({ type: "header", headerKey: "trace", headerValue: `-${n}1`, operator: "contains" })), options);
  bench("JSON path", change((n) => ({ type: "jsonPath", value: `value.count > ${n % 900}`, operator: "equals" })), options);
  bench("text regex", change((n) => ({ type: "text", value: `status":"err.*${n % 10}`, operator: "regex" })), options);
  bench("text regex, alternatives", change((n) => ({ type: "text", value: `(theta|iota) value ${n % 90}\\d`, operator: "regex" })), options);
  bench("text regex without a literal", change((n) => ({ type: "text", value: `\\d{${3 + (n % 3)}}[a-c]`, operator: "regex" })), options);
});
