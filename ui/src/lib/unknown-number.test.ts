import { describe, expect, it } from "vitest";
import { formatKnown, formatPartialTotal, PARTIAL_COUNT_TITLE } from "./unknown-number";

const grouped = (n: number) => n.toLocaleString("en-US");

describe("formatKnown", () => {
  it.each([
    [null, "Unknown"],
    [undefined, "Unknown"],
    [0, "0"],
    [-1, "-1"],
    [12345, "12,345"],
  ])("shows %s as %s", (value, text) => {
    expect(formatKnown(value, grouped)).toBe(text);
  });
});

describe("formatPartialTotal", () => {
  it.each([
    [null, undefined, { text: "Unknown" }],
    [null, false, { text: "Unknown" }],
    [0, undefined, { text: "0" }],
    [1500, true, { text: "1,500" }],
    [1500, false, { text: "1,500+", title: "Lag of some partitions is unknown" }],
    [0, false, { text: "0+", title: "Lag of some partitions is unknown" }],
  ])("shows total %s (complete %s) as %o", (total, complete, shown) => {
    expect(formatPartialTotal(total, complete, grouped)).toEqual(shown);
  });

  it("titles a partial count as a count", () => {
    expect(formatPartialTotal(7, false, String, PARTIAL_COUNT_TITLE)).toEqual({ text: "7+", title: "Count of some partitions is unknown" });
  });
});
