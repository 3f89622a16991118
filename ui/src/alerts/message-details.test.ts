import { describe, expect, it } from "vitest";
import { prettyJson, utf8Size } from "./message-details";
import { conditionSummary, isCompleteCondition } from "./condition-summary";

describe("message details", () => {
  it("counts the value size in UTF-8 bytes", () => {
    expect(utf8Size("ab")).toBe(2);
    expect(utf8Size("é")).toBe(2);
  });

  it("pretty-prints JSON and leaves other text alone", () => {
    expect(prettyJson('{"a":1}')).toBe('{\n  "a": 1\n}');
    expect(prettyJson("plain")).toBe("plain");
  });
});

describe("condition summary", () => {
  it("joins the conditions' texts with AND, leaving out empty ones", () => {
    expect(conditionSummary({
      conditions: [
        { id: "1", type: "text", label: "Text", enabled: true, value: "err" },
        { id: "2", type: "key", label: "Key", enabled: true, operator: "equals", value: "k" },
        { id: "3", type: "jsonPath", label: "JSON Path", enabled: true, value: "$.a > 1" },
        { id: "4", type: "partition", label: "Partition", enabled: true, partition: 3 },
        { id: "5", type: "isJson", label: "JSON Only", enabled: true, boolValue: false },
        { id: "6", type: "header", label: "Header", enabled: true, headerKey: "h", headerValue: "v", operator: "startsWith" },
        { id: "7", type: "header", label: "Header", enabled: true, headerKey: "only" },
        { id: "8", type: "text", label: "Text", enabled: true },
      ],
    })).toBe('text contains "err" AND key equals "k" AND $.a > 1 AND partition = 3 AND Non-JSON only AND header[h] startsWith "v" AND header[only]');
  });

  it("names file alerts and alerts without conditions", () => {
    expect(conditionSummary({ whereCondition: { type: "comparison", field: ["key"], operator: "=", value: 1 } })).toBe("DSL condition");
    expect(conditionSummary({ conditions: [] })).toBe("No conditions");
  });

  it.each([
    [{ type: "text", value: "  " }, false],
    [{ type: "jsonPath", value: "$.a" }, true],
    [{ type: "partition" }, false],
    [{ type: "partition", partition: 0 }, true],
    [{ type: "isJson" }, true],
    [{ type: "header", headerKey: "" }, false],
  ] as const)("counts %j as complete: %s", (fields, expected) => {
    expect(isCompleteCondition({ id: "x", label: "", enabled: true, ...fields })).toBe(expected);
  });
});
