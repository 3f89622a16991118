import { describe, expect, it } from "vitest";
import { DslLexer } from "./lexer";
import { isSimilar, parseDsl } from "./parser";

const cmp = (field: string[], operator: string, value: unknown) => ({ type: "comparison", field, operator, value });

describe("parseDsl", () => {
  it.each([
    ["", [], []],
    ["-- only a comment\n-- and another", [], []],
    [
      "from topic('orders') where Value contains 'ERR'",
      [{ type: "query", topicName: "orders", offset: "latest", line: 1, whereCondition: { type: "function", name: "CONTAINS", field: ["Value"], argument: "ERR" } }],
      [],
    ],
    [
      "ALERT 'big' FROM topic('t') OFFSET earliest WHERE value.items[2].id >= 5.",
      [{ type: "alert", alertName: "big", topicName: "t", offset: "earliest", line: 1, whereCondition: cmp(["value", "items", "[2]", "id"], ">=", 5) }],
      [],
    ],
    [
      "\n\nFROM topic('t') OFFSET timestamp('2024-01-01') WHERE value.timestamp = true AND value.From != '1.2.3'",
      [{
        type: "query", topicName: "t", offset: { timestamp: "2024-01-01" }, line: 3,
        whereCondition: { type: "logical", operator: "AND", left: cmp(["value", "timestamp"], "=", true), right: cmp(["value", "From"], "!=", "1.2.3") },
      }],
      [],
    ],
    ["FROM TOPIC('orders')", [], [{ message: "Expected KEYWORD 'TOPIC', got IDENTIFIER 'TOPIC'", line: 1, column: 6 }]],
    [
      "FROM topic('orders') OFFSET LATEST",
      [{ type: "query", topicName: "orders", offset: "latest", line: 1 }],
      [{ message: "Invalid OFFSET value 'LATEST'. Use 'earliest', 'latest', or 'timestamp('...')'", line: 1, column: 29, suggestion: "Valid options: earliest, latest, timestamp('2024-01-01')" }],
    ],
    [
      "FROM topic('a') WHER value = 1",
      [{ type: "query", topicName: "a", offset: "latest", line: 1 }],
      [{ message: "Unexpected token 'WHER'. Did you mean 'WHERE'?", line: 1, column: 17, suggestion: "Replace 'WHER' with 'WHERE'" }],
    ],
    ["FROM topic('a') LIMIT 100", [{ type: "query", topicName: "a", offset: "latest", line: 1 }], []],
    [
      "FROM topic('a') OFFSET WHERE value = 1",
      [{ type: "query", topicName: "a", offset: "latest", line: 1 }],
      [{ message: "Invalid OFFSET value 'WHERE'. Use 'earliest', 'latest', or 'timestamp('...')'", line: 1, column: 24, suggestion: "Valid options: earliest, latest, timestamp('2024-01-01')" }],
    ],
    [
      "FROM topic('a') x",
      [{ type: "query", topicName: "a", offset: "latest", line: 1 }],
      [{ message: "Unexpected token 'x'. Did you mean 'OR'?", line: 1, column: 17, suggestion: "Replace 'x' with 'OR'" }],
    ],
    [
      "FROM topic('a') WHERE\nFROM topic('b')",
      [{ type: "query", topicName: "a", offset: "latest", line: 1, whereCondition: cmp(["FROM"], "=", "") }],
      [{ message: "Expected operator or function after field path", line: 2, column: 6 }],
    ],
    [
      "FROM topic('a') WHERE value.items.0 = 1",
      [{ type: "query", topicName: "a", offset: "latest", line: 1, whereCondition: cmp(["value", "items"], "=", "") }],
      [
        { message: "Expected field name after '.'", line: 1, column: 35 },
        { message: "Expected operator or function after field path", line: 1, column: 35 },
      ],
    ],
    [
      "ALERT FROM topic('t')",
      [{ type: "query", topicName: "t", offset: "latest", line: 1 }],
      [{ message: "Expected STRING, got KEYWORD 'FROM'", line: 1, column: 7 }],
    ],
    ["FROM topic('a'", [], [{ message: "Expected RPAREN, got EOF ''", line: 1, column: 15 }]],
    [
      "FROM topic('a') OFFSET timestamp WHERE key = 'k'",
      [{ type: "query", topicName: "a", offset: "latest", line: 1, whereCondition: cmp(["key"], "=", "k") }],
      [{ message: "timestamp requires a value: timestamp('2024-01-01T00:00:00Z')", line: 1, column: 24, suggestion: "Add timestamp value in parentheses" }],
    ],
    [
      "FROM topic('a') OFFSET timestamp(1)",
      [{ type: "query", topicName: "a", offset: "latest", line: 1 }],
      [{ message: "timestamp requires a date string, e.g. timestamp('2024-01-01T00:00:00Z')", line: 1, column: 34, suggestion: "Add a date string" }],
    ],
    [
      "FROM topic('a') OFFSET timestamp('x' WHERE partition = 0",
      [{ type: "query", topicName: "a", offset: { timestamp: "x" }, line: 1, whereCondition: cmp(["partition"], "=", 0) }],
      [{ message: "Missing closing parenthesis after timestamp value", line: 1, column: 38 }],
    ],
    [
      "FROM topic('a') WHERE = 1",
      [{ type: "query", topicName: "a", offset: "latest", line: 1, whereCondition: cmp(["value"], "=", 1) }],
      [{ message: "Expected field name, got OPERATOR", line: 1, column: 23 }],
    ],
    [
      "FROM topic('a') WHERE key = AND",
      [{ type: "query", topicName: "a", offset: "latest", line: 1, whereCondition: cmp(["key"], "=", "") }],
      [{ message: "Expected value (string, number, or boolean)", line: 1, column: 29 }],
    ],
    ["FROM topic('a') WHERE (key = 'x'", [], [{ message: "Expected RPAREN, got EOF ''", line: 1, column: 33 }]],
    ["FROM topic('a') WHERE key CONTAINS 1", [], [{ message: "Expected STRING, got NUMBER '1'", line: 1, column: 36 }]],
    ["FROM topic('a') WHERE value[x] = 1", [], [{ message: "Expected NUMBER, got IDENTIFIER 'x'", line: 1, column: 29 }]],
  ])("parses %j into its statements and errors", (text, statements, errors) => {
    expect(parseDsl(text)).toEqual({ statements, errors });
  });

  it("groups NOT over AND over OR, and parentheses negate a whole group", () => {
    const [plain] = parseDsl("FROM topic('t') WHERE NOT a = 1 AND b = 2 OR c = 3").statements;
    expect(plain.whereCondition).toEqual({
      type: "logical", operator: "OR",
      left: { type: "logical", operator: "AND", left: { type: "logical", operator: "NOT", left: cmp(["a"], "=", 1) }, right: cmp(["b"], "=", 2) },
      right: cmp(["c"], "=", 3),
    });
    const [grouped] = parseDsl("FROM topic('t') WHERE NOT (a = 1 OR b = 2)").statements;
    expect(grouped.whereCondition).toEqual({
      type: "logical", operator: "NOT",
      left: { type: "logical", operator: "OR", left: cmp(["a"], "=", 1), right: cmp(["b"], "=", 2) },
    });
  });

  it("reads several statements without separators and drops only the failing one", () => {
    const result = parseDsl("FROM topic('a')\nFROM topic(\nALERT 'x' FROM topic('b') WHERE key = 'k'");
    expect(result.statements.map((s) => [s.type, s.topicName, s.line])).toEqual([["query", "a", 1], ["alert", "b", 3]]);
    expect(result.errors).toHaveLength(1);
  });
});

describe("DslLexer", () => {
  it.each([
    ["'it\\'s'", "it's"],
    ["'a\\\\b'", "a\\b"],
    ["'x\\qy'", "xqy"],
    ["'a\\nb\\tc'", "a\nb\tc"],
    ["'unclosed", "unclosed"],
    ["\"mixed 'quotes'\"", "mixed 'quotes'"],
  ])("reads the string %s as %j", (text, content) => {
    expect(new DslLexer(text).tokenize()[0]).toMatchObject({ type: "STRING", value: content });
  });

  it("keeps true lines after a string spanning a line break, and columns by character", () => {
    const tokens = new DslLexer("'a\nb' FROM\n\tx -- note").tokenize();
    expect(tokens.map((t) => [t.type, t.value, t.line, t.column])).toEqual([
      ["STRING", "a\nb", 1, 1],
      ["KEYWORD", "FROM", 2, 4],
      ["IDENTIFIER", "x", 3, 2],
      ["EOF", "", 3, 4],
    ]);
  });

  it("tells keywords, identifiers, booleans, numbers and operators apart", () => {
    const tokens = new DslLexer("from Topic topic LATEST latest True true -1.2.3 - >= != ! < é").tokenize();
    expect(tokens.map((t) => `${t.type}:${t.value}`)).toEqual([
      "KEYWORD:FROM", "IDENTIFIER:Topic", "KEYWORD:TOPIC", "IDENTIFIER:LATEST", "KEYWORD:LATEST",
      "IDENTIFIER:True", "BOOLEAN:true", "NUMBER:-1.2.3", "OPERATOR:>=", "OPERATOR:!=", "OPERATOR:<", "EOF:",
    ]);
  });
});

describe("isSimilar", () => {
  it.each([
    ["wher", "WHERE"], ["WHEER", "WHERE"], ["where1", "WHERE"], ["form", "FROM"], ["frm", "FROM"], ["fro", "FROM"],
    ["OFFSETS", "OFFSET"], ["offst", "OFFSET"], ["adn", "AND"], ["an", "AND"], ["IN", "AND"], ["AT", "AND"],
    ["x", "OR"], ["o", "OR"], ["wh", "OR"], ["orr", "OR"],
  ])("suggests for %s the keyword %s first", (word, keyword) => {
    const first = ["OFFSET", "WHERE", "FROM", "ALERT", "CONTAINS", "AND", "OR"].find((k) => isSimilar(word, k));
    expect(first).toBe(keyword);
  });

  it.each(["ofset", "alrt", "limit", "order", "select", "where"])("suggests nothing for %s", (word) => {
    expect(["OFFSET", "WHERE", "FROM", "ALERT", "CONTAINS", "AND", "OR"].some((k) => isSimilar(word, k))).toBe(false);
  });
});
