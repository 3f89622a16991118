import { describe, expect, it } from "vitest";
import { caselessTest, type TextComparison } from "./caseless-text";

const comparisons: TextComparison[] = ["equals", "startsWith", "endsWith", "contains"];
const lowered = (text: string, wanted: string, comparison: TextComparison) => {
  const [subject, want] = [text.toLowerCase(), wanted.toLowerCase()];
  return { equals: subject === want, startsWith: subject.startsWith(want), endsWith: subject.endsWith(want), contains: subject.includes(want) }[comparison];
};

describe("the case-insensitive comparison without lower-cased copies", () => {
  // Each pair must compare as lower-casing both texts does, under every comparison.
  const pairs: ReadonlyArray<readonly [string, string]> = [
    ["Error: DISK full", "disk"],
    ["Error: DISK full", "error: disk full"],
    ["a.b*c", "A.B*"],
    ["(x)[y]{z}|^$\\/-", "(X)[Y]{Z}|^$\\/-"],
    ["line one\nLINE TWO", "one\nline"],
    ["\u212a = 1", "k ="],
    ["\u0130stanbul", "i"],
    ["\u0130stanbul", "istanbul"],
    ["\u0130stanbul", "i\u0307stanbul"],
    ["Stra\u00dfe", "STRASSE"],
    ["Stra\u00dfe", "stra\u00dfe"],
    ["\u017Fun", "sun"],
    ["\u0131nk", "INK"],
    ["\u03a3\u039f\u03a3", "\u03c3\u03bf\u03c2"],
    ["", ""],
    ["abc", ""],
  ];

  it.each(pairs)("compares %j with %j as the lower-cased texts do", (text, wanted) => {
    for (const comparison of comparisons) expect([comparison, caselessTest(wanted, comparison)(text)]).toEqual([comparison, lowered(text, wanted, comparison)]);
  });

  it("lower-cases no text for an ASCII wanted text", () => {
    const original = String.prototype.toLowerCase;
    let calls = 0;
    String.prototype.toLowerCase = function (this: string) {
      calls++;
      return original.call(this);
    };
    try {
      const test = caselessTest("Value 12", "contains");
      calls = 0;
      expect(["a VALUE 123", "value 1", "Value 12"].map(test)).toEqual([true, false, true]);
      expect(calls).toBe(0);
    } finally {
      String.prototype.toLowerCase = original;
    }
  });
});
