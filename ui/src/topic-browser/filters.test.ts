import { describe, expect, it, vi } from "vitest";
import { MessageMemos } from "@/lib/message-memo";
import { filterProblem, matchesFilters, matchText, newFilterId, regexError, type MessageFilter } from "./filters";
import { parseJsonPathFilter } from "./json-path";
import { jsonMessage, message } from "./test-messages";

const filter = (changes: Partial<MessageFilter>): MessageFilter => ({ id: "filter-1", type: "text", label: "Text", enabled: true, ...changes });

describe("matchText", () => {
  it.each([
    ["error", "ERR", "contains", true],
    ["Error: disk", "^err", "regex", true],
    ["disk Error", "^err", "regex", false],
    ["anything", "(", "regex", false],
    ["Hello", "hello", "equals", true],
    ["Hello!", "hello", "equals", false],
    ["Hello", "HE", "startsWith", true],
    ["Hello", "LO", "endsWith", true],
    ["Hello", "ell", undefined, true],
    ["Hello", "ell", "unknown operator", true],
    ["İstanbul", "i̇stanbul", "equals", true],
  ])("matches %j against %j with %s: %s", (text, pattern, operator, expected) => {
    expect(matchText(text, pattern, operator)).toBe(expected);
  });

  it("names why a pattern does not compile or is refused, and nothing for one that does", () => {
    expect(regexError("(")).toMatch(/./);
    expect(regexError("(a)\\1")).toMatch(/back-references/);
    expect(regexError("^a+$")).toBeNull();
  });

  it("answers (a+)+$ over ten long runs of a ending in b without hanging", () => {
    const values = Array.from({ length: 10 }, (_, n) => message({ value: `${"a".repeat(20_000 + n)}b` }));
    expect(values.filter((m) => matchesFilters(m, [filter({ type: "text", value: "(a+)+$", operator: "regex" })]))).toEqual([]);
    expect(values.filter((m) => matchesFilters(m, [filter({ type: "text", value: "(a+)+b$", operator: "regex" })]))).toHaveLength(10);
  });
});

describe("matchesFilters", () => {
  const keyed = message({ key: "order-17", value: "shipped" });
  const keyless = message({ value: "order-17 shipped" });
  const withHeaders = message({ headers: [{ key: "trace", value: "abc-1" }, { key: "trace", value: "xyz-2" }] });
  const capitalHeader = message({ headers: [{ key: "Trace", value: "abc-1" }] });

  it.each<[string, Partial<MessageFilter>, ReturnType<typeof message>, boolean]>([
    ["a text filter searches the key", { type: "text", value: "ORDER" }, keyed, true],
    ["a text filter searches the value", { type: "text", value: "ship" }, keyed, true],
    ["a text filter with an empty value matches everything", { type: "text", value: "" }, keyless, true],
    ["a key filter never matches a message without a key", { type: "key", value: "order" }, keyless, false],
    ["a key filter matches the key", { type: "key", value: "order-17", operator: "equals" }, keyed, true],
    ["a key filter with an empty value matches a keyless message", { type: "key", value: "" }, keyless, true],
    ["a partition filter without a number matches nothing", { type: "partition" }, keyed, false],
    ["a partition filter keeps its partition", { type: "partition", partition: 0 }, keyed, true],
    ["a partition filter drops other partitions", { type: "partition", partition: 1 }, keyed, false],
    ["a JSON-only filter keeps JSON values", { type: "isJson" }, jsonMessage("{}"), true],
    ["a JSON-only filter drops text values", { type: "isJson", boolValue: true }, keyed, false],
    ["a non-JSON filter keeps text values", { type: "isJson", boolValue: false }, keyed, true],
    ["a header filter matches the key exactly", { type: "header", headerKey: "trace" }, withHeaders, true],
    ["a header filter does not match a header of another case", { type: "header", headerKey: "trace" }, capitalHeader, false],
    ["a header value matches any header of that key", { type: "header", headerKey: "trace", headerValue: "XYZ" }, withHeaders, true],
    ["a header value that no header holds does not match", { type: "header", headerKey: "trace", headerValue: "nope" }, withHeaders, false],
    ["a header filter without a key matches everything", { type: "header" }, keyless, true],
    ["a filter of unknown type matches", { type: "other" as MessageFilter["type"] }, keyless, true],
    ["an invalid regular expression matches nothing", { type: "text", value: "(", operator: "regex" }, keyed, false],
  ])("%s", (_name, changes, subject, expected) => {
    expect(matchesFilters(subject, [filter(changes)])).toBe(expected);
  });

  it("needs every filter to match and ignores whether filters are enabled", () => {
    expect(matchesFilters(keyed, [])).toBe(true);
    expect(matchesFilters(keyed, [filter({ value: "ship" }), filter({ type: "partition", partition: 3, enabled: false })])).toBe(false);
  });
});

describe("JSON Path filters", () => {
  const jsonPath = (value: string) => filter({ type: "jsonPath", value, operator: "equals" });
  const order = jsonMessage('{"status":"error","count":150,"tags":["Urgent","late"],"items":[{"id":5}]}');

  it.each([
    ["value.status = 'error'", order, true],
    ["value.status = \"error\"", order, true],
    ["value.status != 'error'", order, false],
    ["value.missing != 'error'", order, true],
    ["value.count > 100", order, true],
    ["value.count >= 150", order, true],
    ["value.count < 100", order, false],
    ["value.count = 150.0", order, true],
    ["value.tags CONTAINS 'urg'", order, true],
    ["value.tags starts_with 'URGENT,'", order, true],
    ["value.items[0].id = 5", order, true],
    ["value.items.0.id = 5", order, true],
    ["value.items[1].id = 5", order, false],
    ["status = 'error'", order, false],
    ["value.a =", order, true],
    ["not a path at all", order, true],
    ["value.a = 'x'", message({ value: "a=x" }), false],
    ["partition = '0'", order, true],
    ["timestamp > '2024-01-01'", order, false],
  ])("%s", (expression, subject, expected) => {
    expect(matchesFilters(subject, [jsonPath(expression)])).toBe(expected);
  });

  it("reads the parts of an expression", () => {
    expect(parseJsonPathFilter("  value.grid[1][2] >= 0x10 ")).toEqual({
      type: "comparison",
      field: ["value", "grid", "[1]", "[2]"],
      operator: ">=",
      value: 16,
    });
    expect(parseJsonPathFilter("value.note ENDS_WITH \"it's\"")).toEqual({
      type: "function",
      name: "ENDS_WITH",
      field: ["value", "note"],
      argument: "it's",
    });
    expect(parseJsonPathFilter("value.ok = true")).toMatchObject({ value: true });
    expect(parseJsonPathFilter("value.name = bob")).toMatchObject({ value: "bob" });
    expect(parseJsonPathFilter("value.a CONTAINS ''")).toBeNull();
  });
});

describe("a filter that cannot work as written", () => {
  it.each<[string, Partial<MessageFilter>, RegExp | null]>([
    ["a JSON Path expression without an operator", { type: "jsonPath", value: "not a path at all" }, /^Invalid JSON Path expression: /],
    ["a JSON Path comparison without a value", { type: "jsonPath", value: "value.a =" }, /^Invalid JSON Path expression: /],
    ["a JSON Path expression that parses", { type: "jsonPath", value: "value.a = 1" }, null],
    ["the column template of an empty comparison", { type: "jsonPath", value: 'value.a = ""' }, null],
    ["an empty JSON Path expression", { type: "jsonPath", value: "" }, null],
    ["a text filter's broken pattern", { type: "text", value: "(", operator: "regex" }, /^Invalid regular expression: /],
    ["a key filter's broken pattern", { type: "key", value: "(", operator: "regex" }, /^Invalid regular expression: /],
    ["a header filter's broken value pattern", { type: "header", headerKey: "trace", headerValue: "(", operator: "regex" }, /^Invalid regular expression: /],
    ["a broken pattern under a plain operator", { type: "text", value: "(", operator: "contains" }, null],
  ])("names the problem of %s", (_, changes, problem) => {
    const text = filterProblem(filter(changes));
    if (problem === null) expect(text).toBeNull();
    else expect(text).toMatch(problem);
  });

  it("is not applied when its JSON Path does not parse, while other filters still are", () => {
    const broken = filter({ type: "jsonPath", value: "value.status error" });
    const failing = jsonMessage('{"status":"error"}');
    expect(matchesFilters(failing, [broken])).toBe(true);
    expect(matchesFilters(failing, [broken, filter({ value: "shipped" })])).toBe(false);
  });
});

describe("what a filter needs from a message", () => {
  const changes: ReadonlyArray<Partial<MessageFilter>> = [
    { type: "text", value: "Order" },
    { type: "text", value: "SHIPPED\"}", operator: "endsWith" },
    { type: "key", value: "order-1", operator: "startsWith" },
    { type: "header", headerKey: "trace", headerValue: "ABC" },
    { type: "jsonPath", value: "value.n > 3" },
    { type: "jsonPath", value: "value.state CONTAINS 'ship'" },
  ];

  it("is parsed once per message and never lower-cased whole, however often the filters change", () => {
    const messages = Array.from({ length: 20 }, (_, n) =>
      jsonMessage(`{"n":${n},"state":"Shipped"}`, { key: `Order-${n}`, headers: [{ key: "trace", value: `Abc-${n}` }] }),
    );
    const texts = new Set(messages.flatMap((m) => [m.value, m.key!, ...m.headers.map((h) => h.value)]));
    const parse = vi.spyOn(JSON, "parse");
    const original = String.prototype.toLowerCase;
    let loweredTexts = 0;
    String.prototype.toLowerCase = function (this: string) {
      if (texts.has(String(this))) loweredTexts++;
      return original.call(this);
    };
    try {
      const memos = new MessageMemos();
      const outcomes = [0, 1, 2].map(() => changes.map((change) => messages.filter((m) => matchesFilters(m, [filter({ ...change })], memos)).length));
      expect(outcomes[0]).toEqual([20, 20, 11, 20, 16, 20]);
      expect(outcomes[1]).toEqual(outcomes[0]);
      expect(outcomes[2]).toEqual(outcomes[0]);
    } finally {
      String.prototype.toLowerCase = original;
    }
    expect(parse).toHaveBeenCalledTimes(20);
    expect(loweredTexts).toBe(0);
  });
});

describe("newFilterId", () => {
  it("is the prefix, the time and up to five base-36 characters", () => {
    expect(newFilterId("filter", 1700000000000)).toMatch(/^filter-1700000000000-[0-9a-z]{0,5}$/);
    expect(newFilterId("cond", 5)).toMatch(/^cond-5-/);
  });
});
