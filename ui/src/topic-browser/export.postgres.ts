// SQL exports of awkward messages, written by the export itself, imported into
// the PostgreSQL that scripts/pg-import-test.sh starts, every row read back.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { KafkaMessage } from "@/backend";
import { toSql } from "./export";
import { jsonMessage, message } from "./test-messages";

function psql(args: readonly string[]) {
  const run = spawnSync("psql", ["-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", ...args], { encoding: "utf8" });
  if (run.error) throw run.error;
  return run;
}

// The export's reversible form of NUL, undone: ␀0 is NUL, ␀␀ is ␀, read left to right.
const undoNul = (text: string) => text.replace(/\u2400([0\u2400])/g, (_, next: string) => (next === "0" ? "\u0000" : "\u2400"));
function undoNulDeep(value: unknown): unknown {
  if (typeof value === "string") return undoNul(value);
  if (Array.isArray(value)) return value.map(undoNulDeep);
  if (value && typeof value === "object") return Object.fromEntries(Object.entries(value).map(([k, v]) => [undoNul(k), undoNulDeep(v)]));
  return value;
}

// Milliseconds since 1970 of the consumer's time text, whatever its year (Date.parse takes only four or six digits).
function epochMs(text: string): number {
  const [, year, month, day, hour, minute, second, ms] = /^([+-]?\d+)-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(?:\.(\d{3}))?\+00:00$/.exec(text)!.map(Number);
  const date = new Date(0);
  date.setUTCFullYear(year!, month! - 1, day!);
  date.setUTCHours(hour!, minute!, second!, ms || 0);
  return date.getTime();
}

// The row a message must become, NUL restored.
function expectedRow(m: KafkaMessage) {
  const headers = m.headers.length > 0 ? Object.fromEntries(m.headers.map((h) => [h.key, h.value])) : [];
  const wholeJson = m.valueFormat === "json" && !m.valueTruncated;
  return {
    ms: epochMs(m.timestamp),
    partition: m.partition,
    offset: m.offset,
    key: m.key ? m.key : null,
    value: m.isTombstone ? null : wholeJson ? JSON.parse(m.value) : m.value,
    headers,
  };
}

const cutJson = `{"items":[${'"abcdefgh",'.repeat(1200)}`;
const at = (offset: number, changes: Partial<KafkaMessage> = {}) => message({ offset, ...changes });
const cases: [string, string, KafkaMessage[]][] = [
  ["quotes", "quotes", [at(0, { key: "it's", value: `say "hi", it's '' odd` }), at(1, { key: '"', value: "'" })]],
  ["backslashes", "back.slashes", [at(0, { key: "C:\\dir\\", value: "a\\b\\" }), at(1, { value: "it's \\'" }), at(2, { value: "\\" })]],
  ["line breaks", "line_breaks", [at(0, { key: "k\n", value: "one\ntwo\r\nthree\n" })]],
  ["lone carriage returns", "lone-cr", [at(0, { key: "k\r", value: "a\rb\r", headers: [{ key: "h\r", value: "\r" }] })]],
  ["NUL characters", "nul", [
    at(0, { key: "k\u0000", value: "a\u0000b", headers: [{ key: "n\u0000", value: "\u0000" }] }),
    at(1, { value: "\u0000\u2400\u0000␀0" }),
    at(2, { value: "it's\u0000" }),
  ]],
  ["JSON with NUL escapes", "json-nul", [
    jsonMessage('{"a\\u0000": ["\\u0000", "\\\\u0000", "\\u2400", 1.50, 12345678901234567890]}', { offset: 0 }),
  ]],
  ["a JSON value cut at 10,240 bytes", "cut-json", [jsonMessage(cutJson.slice(0, 10240), { valueTruncated: true, valueOriginalSize: cutJson.length })]],
  ["a text value cut short", "cut-text", [at(0, { value: "x".repeat(10240), valueTruncated: true, valueOriginalSize: 20000 })]],
  ["emoji and other scripts", "emoji", [at(0, { key: "🔑", value: "😀 € 東京 naïve", headers: [{ key: "mood", value: "🎉" }] })]],
  ["an empty key", "empty-key", [at(0, { key: "", value: "v" })]],
  ["no key", "no-key", [at(0, { value: "v" })]],
  ["headers", "headers", [
    at(0, { value: "v", headers: [{ key: "a", value: "1" }, { key: "b", value: "it's \"x\"\\" }, { key: "a", value: "3" }, { key: "", value: "" }] }),
    at(1, { value: "none" }),
  ]],
  ["tombstones and empty values", "tombstones", [at(0, { key: "gone", isTombstone: true }), at(1, { key: "k", value: "" })]],
  ["texts holding dollar tags", "dollars", [at(0, { key: "ends in '$q", value: "it's $q$ and $q0$" }), at(1, { value: "$$ $q$'" })]],
  ["texts that read like psql commands", "psql-like", [at(0, { value: "it's\n\\q\n\\! echo hi\n:var" }), at(1, { key: "\\q", value: ";\n\\gexec" })]],
  ["JSON values", "json", [jsonMessage('{ "n": 5.0, "s": "it\'s", "e": "" }'), jsonMessage('[1, "\\n", {"a": null}]', { offset: 1 })]],
  ["binary keys and values", "binary", [at(0, { key: "AP8=", keyFormat: "binary", value: "AAEC", valueFormat: "binary" })]],
  ["other partitions and far offsets", "partitions", [at(9007199254740991, { partition: 2147483647 })]],
  ["times before 1970, after 9999 and before year 1", "times", [
    at(0, { timestamp: "1969-12-31T23:59:59.998+00:00" }),
    at(1, { timestamp: "+11970-01-01T00:00:00+00:00" }),
    at(2, { timestamp: "+262143-12-31T23:59:59.999+00:00" }),
    at(3, { timestamp: "0000-01-01T00:00:00+00:00" }),
    at(4, { timestamp: "-4712-11-24T00:00:00+00:00" }),
  ]],
];

describe("SQL exports imported into PostgreSQL", () => {
  let dir: string;
  beforeAll(() => {
    if (!process.env.PGHOST) throw new Error("no PostgreSQL: run scripts/pg-import-test.sh, which starts one and sets PGHOST");
    dir = mkdtempSync(path.join(tmpdir(), "ovrel-sql-export-"));
  });
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  it.each(cases)("imports every row of %s", (_name, topic, messages) => {
    const file = path.join(dir, `${topic}.sql`);
    writeFileSync(file, toSql(messages, topic));
    const table = `"${topic}"`;
    expect(psql(["-c", `DROP TABLE IF EXISTS ${table}`]).status).toBe(0);

    const imported = psql(["-f", file]);
    expect(imported.stderr).toBe("");
    expect(imported.status).toBe(0);

    const read = psql([
      "-c",
      `SELECT json_build_object('ms', (extract(epoch FROM "timestamp") * 1000)::bigint, 'partition', "partition", 'offset', "offset",
         'key', "key", 'value', "value", 'headers', "headers") FROM ${table} ORDER BY "offset"`,
    ]);
    expect(read.stderr).toBe("");
    const rows = read.stdout.split("\n").filter((line) => line !== "").map((line) => undoNulDeep(JSON.parse(line)));
    expect(rows).toEqual(messages.map(expectedRow));
  });
});
