import { describe, expect, it } from "vitest";
import { compileLinear, UnsupportedPattern } from "./linear-regex";

const answer = (pattern: string, text: string) => {
  const compiled = compileLinear(pattern);
  if (compiled instanceof Error) throw compiled;
  return compiled.test(text);
};

describe("the linear-time regular expressions", () => {
  // Each pattern, read in the browser's syntax, must answer as the browser's own engine does with the "i" flag.
  const cases: ReadonlyArray<readonly [string, readonly string[]]> = [
    ["^err", ["Error: disk", "disk error", "ERR", ""]],
    ["err$", ["an ERR", "err\n", "erratic"]],
    ["a.c", ["abc", "a\nc", "a\rc", "a\u2028c", "a c"]],
    ["^\\d{3}-\\w+\\b", ["123-abc def", "12-abc", "123-", "٣٣٣-x"]],
    ["\\s", ["a b", "a\u00a0b", "a\u3000b", "a\tb", "ab", "a\u200bb"]],
    ["^\\S+$", ["abc", "a b", "\u00e9t\u00e9", "a\ufeffb"]],
    ["[\\s\\d]x", [" x", "9x", "ax"]],
    ["[^\\s]x", [" x", "ax"]],
    ["[\\S]", ["   ", " a "]],
    ["\\u00e9|\\x41", ["caf\u00e9", "CAF\u00c9", "bA", "b"]],
    ["[\\u0041-\\u005a]{2}", ["ab", "a1"]],
    ["\\t\\n", ["a\t\nb", "a\tb"]],
    ["\\cJ", ["a\nb", "ab"]],
    ["\\0", ["a\u0000b", "a0"]],
    ["[\\b]", ["a\bb", "ab"]],
    ["\\/api\\/v[12]\\.", ["/API/v2.0", "/api/v3."]],
    ["[\\]\\[\\-^]", ["]", "[", "-", "^", "a"]],
    ["[[:alpha:]]", ["[:", "a", "b"]],
    ["(?:ab)+c|d{2,}", ["ababc", "ddd", "d", "abd"]],
    ["(?<word>fo+)bar", ["FOOOBAR", "fbar"]],
    ["a{2", ["a{2", "aa"]],
    ["\\pN\\q\\z", ["pNqz", "1"]],
    ["x*?y??", ["", "xy"]],
    ["[]", ["", "a"]],
    ["[^]", ["", "\n"]],
    ["\\c", ["\\c", "c"]],
    ["\\k", ["k", "x"]],
  ];

  it.each(cases)("answers %j as the browser does", (pattern, texts) => {
    const browser = new RegExp(pattern, "i");
    for (const text of texts) expect([text, answer(pattern, text)]).toEqual([text, browser.test(text)]);
  });

  it("answers a pattern that backtracking cannot finish, in one pass over the text", () => {
    const value = `${"a".repeat(50_000)}b`;
    expect(answer("(a+)+$", value)).toBe(false);
    expect(answer("(a|aa)*c", value)).toBe(false);
    expect(answer("(a+)+b$", value)).toBe(true);
  });

  it.each([
    ["(a)\\1", "back-references"],
    ["(?<n>a)\\k<n>", "back-references"],
    ["a(?=b)", "look-ahead and look-behind"],
    ["a(?!b)", "look-ahead and look-behind"],
    ["(?<=a)b", "look-ahead and look-behind"],
    ["(?<!a)b", "look-ahead and look-behind"],
    ["a{1001}", "not supported"],
  ])("refuses %j: %s", (pattern, reason) => {
    const compiled = compileLinear(pattern);
    expect(compiled).toBeInstanceOf(UnsupportedPattern);
    expect((compiled as Error).message).toContain(reason);
  });

  it("gives the browser's own reason for a pattern that does not read", () => {
    for (const pattern of ["(", "a**", "[b-a]", "x{2,1}"]) {
      const compiled = compileLinear(pattern);
      expect(compiled).toBeInstanceOf(SyntaxError);
    }
  });
});
