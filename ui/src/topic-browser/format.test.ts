import { describe, expect, it, vi } from "vitest";
import { countsText, cut, formatBytes, formatTime, parsesAsJson, prettyJson, wholeMessageText } from "./format";
import { jsonMessage, message } from "./test-messages";

describe("topic browser texts", () => {
  it.each([
    ["a JSON value", jsonMessage('{"a":{"b":[1,2]}}'), true],
    ["a JSON value cut short", jsonMessage('{"a":{"b":[1,'), false],
    ["a text value that reads as JSON", message({ value: "{}" }), false],
  ])("%s parses as JSON: %s, and is parsed once however often it is asked", (_, m, expected) => {
    const parse = vi.spyOn(JSON, "parse");
    expect([parsesAsJson(m), parsesAsJson(m), parsesAsJson(m)]).toEqual([expected, expected, expected]);
    expect(parse.mock.calls.length).toBeLessThanOrEqual(1);
    parse.mockRestore();
  });

  it.each([
    [1023, "1023 B"],
    [1536, "1.5 KB"],
    [1024 * 1024 * 3.25, "3.3 MB"],
  ])("a memory estimate of %d bytes reads %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  it("shows a time in local time with milliseconds, and a text that is no time as it is", () => {
    const local = new Date(2026, 0, 5, 7, 8, 9, 45).toISOString();
    expect(formatTime(local)).toBe("07:08:09,045");
    expect(formatTime("yesterday")).toBe("yesterday");
  });

  it("cuts a value of 121 characters to 120 and keeps one of 120", () => {
    expect(cut("x".repeat(121), 120, "...")).toBe(`${"x".repeat(120)}...`);
    expect(cut("x".repeat(120), 120, "...")).toBe("x".repeat(120));
  });

  it("pretty-prints only JSON values that parse", () => {
    expect(prettyJson(jsonMessage('{"a":1}'))).toBe('{\n  "a": 1\n}');
    expect(prettyJson(jsonMessage("{nope"))).toBeNull();
    expect(prettyJson(message({ value: "1" }))).toBeNull();
  });

  it("copies a whole message with its members in order and headers as an object", () => {
    const copied = JSON.parse(wholeMessageText(jsonMessage('{"a":1}', { key: "k", headers: [{ key: "h", value: "1" }, { key: "h", value: "2" }] })));
    expect(Object.keys(copied)).toEqual(["topic", "partition", "offset", "timestamp", "key", "value", "headers"]);
    expect(copied).toMatchObject({ value: { a: 1 }, headers: { h: "2" } });
    expect(Object.keys(JSON.parse(wholeMessageText(message())))).toEqual(["topic", "partition", "offset", "timestamp", "value"]);
  });

  it.each([
    [{ filtered: 5, buffered: 5, total: 5, memoryBytes: 0 }, "5 messages"],
    [{ filtered: 2, buffered: 5, total: 5, memoryBytes: 0 }, "Showing 2 of 5 buffered"],
    [{ filtered: 5, buffered: 5, total: 12000, memoryBytes: 0 }, "5 messages (12,000 total received)"],
  ])("counts %j as %s", (stats, text) => {
    expect(countsText(stats, "en-US")).toBe(text);
  });
});
