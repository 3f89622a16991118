import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakePlatform } from "@/platform/fake-platform";
import { csvField, exportMessages, sqlQuote, sqlTimestamp, toCsv, toJsonLines, toSql } from "./export";
import { jsonMessage, message } from "./test-messages";

const ts = "2026-01-05T10:00:00.000+00:00";
const headers = [{ key: "a", value: "1" }, { key: "b", value: "2" }, { key: "a", value: "3" }];

describe("JSON Lines", () => {
  it.each([
    ["a JSON value written back compactly, whole numbers as integers", jsonMessage('{ "n": 5.0,\n "s": "x" }', { key: "k" }),
      `{"timestamp":"${ts}","partition":0,"offset":0,"key":"k","value":{"n":5,"s":"x"}}`],
    ["a JSON value that does not parse, as text", jsonMessage("{nope"), `{"timestamp":"${ts}","partition":0,"offset":0,"value":"{nope"}`],
    ["a text value with quotes, line breaks and controls escaped", message({ value: 'say "hi"\\\n\t\u0001é' }),
      `{"timestamp":"${ts}","partition":0,"offset":0,"value":"say \\"hi\\"\\\\\\n\\t\\u0001é"}`],
    ["headers as one member per key, first place, last value", message({ headers, value: "v" }),
      `{"timestamp":"${ts}","partition":0,"offset":0,"value":"v","headers":{"a":"3","b":"2"}}`],
    ["a binary value as its Base64 text", message({ value: "AAEC", valueFormat: "binary" }), `{"timestamp":"${ts}","partition":0,"offset":0,"value":"AAEC"}`],
  ])("writes %s", (_name, subject, line) => {
    expect(toJsonLines([subject])).toBe(`${line}\n`);
  });

  it("keeps the given order, one line each, with a line feed after the last", () => {
    const lines = toJsonLines([message({ offset: 2 }), message({ offset: 1 })]).split("\n");
    expect(lines.map((line) => (line ? JSON.parse(line).offset : line))).toEqual([2, 1, ""]);
  });
});

describe("SQL literals", () => {
  it.each([
    ["plain", "'plain'"],
    ["it's", "$q$it's$q$"],
    ["it's $q$", "$q0$it's $q$$q0$"],
    ["it's $q$ and $q0$", "$q1$it's $q$ and $q0$$q1$"],
    ["ends in '$q", "$q0$ends in '$q$q0$"],
    ["back\\slash'", "$q$back\\slash'$q$"],
    ["trailing backslash\\", "$q$trailing backslash\\$q$"],
    ["", "''"],
  ])("quotes %j as %s", (text, quoted) => {
    expect(sqlQuote(text)).toBe(quoted);
  });
});

describe("SQL times", () => {
  it.each([
    [ts, ts],
    ["0001-01-01T00:00:00+00:00", "0001-01-01T00:00:00+00:00"],
    ["9999-12-31T23:59:59.999+00:00", "9999-12-31T23:59:59.999+00:00"],
    ["+10000-01-01T00:00:00+00:00", "10000-01-01T00:00:00+00:00"],
    ["+262143-12-31T23:59:59.999+00:00", "262143-12-31T23:59:59.999+00:00"],
    ["0000-06-01T00:00:00.500+00:00", "0001-06-01T00:00:00.500+00:00 BC"],
    ["-0001-01-01T00:00:00+00:00", "0002-01-01T00:00:00+00:00 BC"],
    ["-4712-11-24T00:00:00+00:00", "4713-11-24T00:00:00+00:00 BC"],
  ])("writes %s as %s", (text, written) => {
    expect(sqlTimestamp(text)).toBe(written);
  });
});

describe("SQL export", () => {
  const now = new Date("2026-12-16T05:00:00.123Z");

  it("writes the header, the table and one insert per message", () => {
    const text = toSql([message({ key: "o'k", value: "hi", headers })], 'my"topic', now);
    expect(text.split("\n")).toEqual([
      '-- Exported 1 messages from topic "my"topic"',
      "-- Generated 2026-12-16T05:00:00.123Z",
      "",
      'CREATE TABLE IF NOT EXISTS "my""topic" (',
      '    "timestamp" TIMESTAMPTZ,',
      '    "partition" INT,',
      '    "offset"    BIGINT,',
      '    "key"       TEXT,',
      '    "value"     JSONB,',
      '    "headers"   JSONB',
      ");",
      "",
      `INSERT INTO "my""topic" ("timestamp", "partition", "offset", "key", "value", "headers") VALUES ('${ts}'::timestamptz, 0, 0, $q$o'k$q$, '"hi"'::jsonb, '{"a":"3","b":"2"}'::jsonb);`,
      "",
    ]);
  });

  it.each([
    ["a tombstone and an empty key as NULL, no headers as an empty array", message({ key: "", isTombstone: true }), "NULL, NULL, '[]'::jsonb"],
    ["a JSON value as received", jsonMessage('{"a": 1}', { key: "k" }), `'k', '{"a": 1}'::jsonb, '[]'::jsonb`],
    ["a value with a quote and $q$ under the next tag", message({ value: "it's $q$" }), `NULL, $q0$"it's $q$"$q0$::jsonb, '[]'::jsonb`],
    ["a text value with a line break as an escaped JSON string, dollar-quoted for its backslash", message({ value: "a\nb" }), `NULL, $q$"a\\nb"$q$::jsonb, '[]'::jsonb`],
  ])("writes %s", (_name, subject, tail) => {
    const insert = toSql([subject], "t", now).split("\n")[12]!;
    expect(insert.endsWith(`${tail});`)).toBe(true);
  });

  const note = "-- NUL characters, which PostgreSQL cannot store, are written as ␀0; a ␀ (U+2400) of the data is written as ␀␀.";
  it.each([
    ["a JSON value cut short as a JSON string", jsonMessage('{"a": "b', { valueTruncated: true, valueOriginalSize: 20000 }), false,
      `NULL, $q$"{\\"a\\": \\"b"$q$::jsonb, '[]'::jsonb`],
    ["NUL in a text value as ␀0", message({ value: "a\u0000b" }), true, `NULL, '"a␀0b"'::jsonb, '[]'::jsonb`],
    ["NUL in a key and in a header's key and value", message({ key: "k\u0000", headers: [{ key: "h\u0000", value: "\u0000v" }] }), true,
      `'k␀0', '""'::jsonb, '{"h␀0":"␀0v"}'::jsonb`],
    ["a ␀ of the data doubled", message({ value: "x␀0" }), true, `NULL, '"x␀␀0"'::jsonb, '[]'::jsonb`],
    ["NUL escapes in a JSON value as ␀0, a ␀ and its escape doubled", jsonMessage('{"a\\u0000":"\\u0000x␀\\u2400"}'), true,
      `NULL, '{"a␀0":"␀0x␀␀␀␀"}'::jsonb, '[]'::jsonb`],
    ["an escaped backslash before u0000 in a JSON value as it is", jsonMessage('["\\\\u0000"]'), false, `NULL, $q$["\\\\u0000"]$q$::jsonb, '[]'::jsonb`],
  ])("writes %s, saying so in the header when it rewrote a NUL", (_name, subject, noted, tail) => {
    const lines = toSql([subject], "t", now).split("\n");
    expect(lines[2]).toBe(noted ? note : "");
    expect(lines.at(-2)!.slice(-tail.length - 4)).toBe(`, ${tail});`);
  });
});

describe("CSV export", () => {
  it.each([
    ["plain", "plain"],
    ['a,"b"', '"a,""b"""'],
    ["two\nlines", '"two\nlines"'],
    ["carriage\rreturn", '"carriage\rreturn"'],
    ["", ""],
  ])("writes the field %j as %j", (text, field) => {
    expect(csvField(text)).toBe(field);
  });

  it("writes the header line and six fields a message", () => {
    expect(toCsv([message({ key: "k", value: "v,1", headers }), message({ offset: 9, partition: 2 })])).toBe(
      "timestamp,partition,offset,key,value,headers\n" +
        `${ts},0,0,k,"v,1","{""a"":""3"",""b"":""2""}"\n` +
        `${ts},2,9,,,\n`,
    );
  });
});

describe("exportMessages", () => {
  let platform: FakePlatform;
  let uninstall: () => void;
  beforeEach(() => {
    platform = new FakePlatform().reply("kafka_write_file", () => null);
    uninstall = platform.install();
  });
  afterEach(() => uninstall());

  it("opens no dialog for an empty view", async () => {
    expect(await exportMessages({ messages: [], topicName: "orders", format: "csv" })).toBe(false);
    expect(platform.calls).toEqual([]);
  });

  it("writes nothing when the dialog is cancelled", async () => {
    platform.reply("dialog_save", () => null);
    expect(await exportMessages({ messages: [message()], topicName: "orders", format: "sql" })).toBe(false);
    expect(platform.argsOf("kafka_write_file")).toEqual([]);
  });

  it.each([
    ["jsonl", "orders.jsonl", "JSON Lines"],
    ["sql", "orders.sql", "SQL"],
    ["csv", "orders.csv", "CSV"],
  ] as const)("offers %s under the topic's name and writes the chosen path", async (format, defaultPath, filterName) => {
    platform.reply("dialog_save", () => "/tmp/out");
    expect(await exportMessages({ messages: [message()], topicName: "orders", format })).toBe(true);
    expect(platform.argsOf("dialog_save")).toEqual([{ defaultPath, filters: [{ name: filterName, extensions: [format] }] }]);
    expect(platform.argsOf("kafka_write_file")[0]).toMatchObject({ path: "/tmp/out" });
  });

  it("passes a failed write to the caller", async () => {
    platform.reply("dialog_save", () => "/tmp/out").rejectWith("kafka_write_file", { code: "INTERNAL_ERROR", message: "Failed to write file: x" });
    await expect(exportMessages({ messages: [message()], topicName: "orders", format: "jsonl" })).rejects.toMatchObject({ code: "INTERNAL_ERROR" });
  });
});
