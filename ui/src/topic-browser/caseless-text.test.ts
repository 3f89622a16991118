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
    ["Z\u00fcrich, Z\u00dcRICH", "z\u00fcrich"],
    ["CAF\u00c9 cr\u00e8me", "Caf\u00e9 CR\u00c8ME"],
    ["\u0178 and \u00ff", "\u00ff AND \u0178"],
    ["Price: 10 \u20ac", "10 \u20ac"],
    ["\u041f\u0420\u0418\u0412\u0415\u0422 world", "\u043f\u0440\u0438\u0432\u0435\u0442 W"],
    ["\u1e9e \u00df", "\u00df \u00df"],
    ["\u01c5 \u01c4", "\u01c6 \u01c6"],
    ["\u212b \u00c5", "\u00e5"],
    ["\ud801\udc00\ud801\udc28", "\ud801\udc28\ud801\udc28"],
    ["\ud801\udc00", "\udc28"],
    ["\ud801\udc00", "\ud801"],
    ["x\udc00y", "x\udc00Y"],
    ["\u039f\u0394\u039f\u03a3 \u03bf\u03b4\u03bf\u03c2", "\u03bf\u03b4\u03bf\u03c2 "],
    ["\u03bf\u03b4\u03bf\u03c3", "\u03bf\u03b4\u03bf\u03c2"],
    ["\u0130STANBUL \u00e9", "i\u0307stanbul \u00e9"],
    ["\u0130", "\u0307"],
    ["\u017F\u00e9", "s\u00e9"],
    ["\u00e9\u0130", "\u00c9I"],
    ["\u0130\u00e9", "\u0307\u00c9"],
    ["\u00e9\u0130x", "\u00e9i\u0307X"],
    ["\u00e9 \u03a3 \u00e9\u03a3", "\u00e9\u03c2"],
    ["\u212aing \u00e9", "KING \u00c9"],
    ["ST\u0130 \u00e9", "sti\u0307 \u00e9"],
    ["\u0130x caf\u00e9", "X CAF\u00c9"],
    ["\u017ftop \u00e9", "stop \u00e9"],
  ];

  it.each(pairs)("compares %j with %j as the lower-cased texts do", (text, wanted) => {
    for (const comparison of comparisons) expect([comparison, caselessTest(wanted, comparison)(text)]).toEqual([comparison, lowered(text, wanted, comparison)]);
  });

  // Every text of one or two characters from edge cases of lower-casing, and some longer ones, against every wanted
  // text of one or two that holds a character beyond ASCII.
  it("agrees with lower-casing over short texts of the characters lower-casing treats apart", () => {
    const alphabet = ["a", "A", "s", "S", "i", "I", "k", "K", "\u00e9", "\u00c9", "\u00ff", "\u0178", "\u00df", "\u1e9e", "\u017f", "\u212a", "\u0130", "\u0307", "\u03c3", "\u03a3", "\u03c2", "\ud801\udc00", "\ud801\udc28", "\ud801", "\u20ac", " "];
    const texts = [...alphabet, ...alphabet.flatMap((a) => alphabet.map((b) => a + b))];
    for (let n = 0; n < 200; n++) texts.push([0, 1, 2, 3].map((k) => alphabet[(n * 7 + k * k * 13 + k) % alphabet.length]).join(""));
    const wanted = texts.filter((text) => text.length <= 4 && /[^\x00-\x7f]/.test(text) && text.length > 0).slice(0, 400);
    const disagreements: string[] = [];
    for (const want of wanted) {
      for (const comparison of comparisons) {
        const test = caselessTest(want, comparison);
        for (const text of texts) if (test(text) !== lowered(text, want, comparison)) disagreements.push(`${comparison} ${JSON.stringify(text)} ${JSON.stringify(want)}`);
      }
    }
    expect(disagreements.slice(0, 10)).toEqual([]);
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

  // The wanted text, and which of the texts are lower-cased to compare: only those holding İ or Σ where it could be
  // part of a match.
  const loweredTexts: ReadonlyArray<readonly [string, readonly string[]]> = [
    ["Z\u00fcrich", []],
    ["Z\u00fcri", ["\u0130 Z\u00fcrich"]],
    ["\u0307 z\u00fc", ["\u0130 Z\u00fcrich"]],
    ["\u03c3 z\u00fc", ["\u03a3 z\u00fcRICH"]],
  ];
  const texts = ["Z\u00dcRICH 1", "zurich", "\u20ac Z\u00fcrich", "\u0130 Z\u00fcrich", "\u03a3 z\u00fcRICH", "Z\u00dc"];

  it.each(loweredTexts)("lower-cases for %j only the texts %j", (wanted, expected) => {
    const original = String.prototype.toLowerCase;
    const lowered: string[] = [];
    String.prototype.toLowerCase = function (this: string) {
      lowered.push(this);
      return original.call(this);
    };
    try {
      const test = caselessTest(wanted, "contains");
      lowered.length = 0;
      const answers = texts.map(test);
      const seen = [...lowered];
      String.prototype.toLowerCase = original;
      expect(seen).toEqual(expected);
      expect(answers).toEqual(texts.map((text) => text.toLowerCase().includes(wanted.toLowerCase())));
    } finally {
      String.prototype.toLowerCase = original;
    }
  });
});
