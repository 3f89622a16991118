import { RE2JS } from "re2js";
import { afterEach, describe, expect, it, vi } from "vitest";
import { compileLinear, type LinearPattern } from "./linear-regex";

const compiled = (pattern: string, literalSearch = true): LinearPattern => {
  const result = compileLinear(pattern, { literalSearch });
  if (result instanceof Error) throw result;
  return result;
};

/** The answers with the literal search beside those of the engine alone, text by text. */
const answers = (pattern: string, texts: readonly string[]) => {
  const [searched, plain] = [compiled(pattern), compiled(pattern, false)];
  return { searched: texts.map((text) => [text, searched.test(text)]), plain: texts.map((text) => [text, plain.test(text)]) };
};

// A small generator with a seed, so a failure can be repeated.
function random(seed: number) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

describe("the literal search before the linear engine", () => {
  afterEach(() => vi.restoreAllMocks());

  const cases: ReadonlyArray<readonly [string, readonly string[]]> = [
    ["^err", ["Error: disk", "disk error", "ERR", "", " err"]],
    ["ship", ["shipped", "SHIPPING", "hip", "\u017fhip", "s-hip"]],
    ["error|warn(ing)?|fatal", ["an ERROR", "Warning", "warn", "fat al", "FATAL!", "none"]],
    ["timeout (after|before) \\d+ms", ["Timeout after 30ms", "timeout BEFORE 5ms", "timeout after ms", "timeout after 30"]],
    ["colou?r[se]", ["colors", "COLOURE", "colur", "colou"]],
    ["[a-c]at|dog", ["Bat", "dat", "DOG", "do"]],
    ["status\":\"err.*\\d$", ["{\"status\":\"ERROR\",\"n\":5", "{\"status\":\"ERROR\",\"n\":5}", "{\"status\":\"ok\"}", "x status\":\"err 1"]],
    ["^(GET|POST) /api/v[12]\\.", ["GET /API/v2.0", "post /api/v1.x", " GET /api/v1.", "GET /api/v3."]],
    ["id=\\d{3}$", ["ID=123", "id=1234x", "id=12", "xid=999"]],
    ["\\bkey\\b", ["a KEY here", "monkey", "\u212aey", "key"]],
    ["k8s", ["K8S", "\u212a8\u017f", "k8\u017f", "k8"]],
    ["caf\u00e9|na\u00efve", ["CAF\u00c9", "cafe", "NA\u00cfVE", "naive"]],
    ["\u00fcber.*stra\u00dfe", ["\u00dcBER die Stra\u00dfe", "uber strasse"]],
    ["a\\.b\\*c\\(\\)", ["A.B*C()", "a.b*c(", "axb*c()"]],
    ["\\x41\\u0042c", ["abc", "ABC", "ab"]],
    ["", ["", "anything"]],
    ["^$", ["", " ", "\n"]],
    ["x^|$y", ["x", "y", ""]],
    ["(?:ab){2,}c", ["ababc", "abc", "ABABABC"]],
    ["(ab){0}c", ["c", "abc", "x"]],
    ["a{2", ["A{2", "aa"]],
    ["(?<word>fo+)bar", ["FOOOBAR", "fbar"]],
    ["(a+)+$", [`${"a".repeat(30_000)}b`, `b${"a".repeat(30_000)}`]],
  ];

  it.each(cases)("answers %j as the engine alone does", (pattern, texts) => {
    const { searched, plain } = answers(pattern, texts);
    expect(searched).toEqual(plain);
  });

  it("answers generated patterns over generated texts as the engine alone does", () => {
    const next = random(15);
    const pick = <T,>(items: readonly T[]) => items[Math.floor(next() * items.length)]!;
    const atoms = ["a", "b", "s", "k", "S", "K", "e", "r", "0", "-", '"', " ", ".", "\\.", "\\d", "\\w", "\\s", "\\b", "\\B", "[ab]", "[^a]", "[sk]"];
    atoms.push("\\x41", "\\x53", "\\u004b", "\\u017f", "\\u212a", "\ud83d\ude00", "\u00e9", "\u00c9", "\u00df", "\u017f", "^", "$", "\\n", "{", "}", "]", "\\/", "\\\\");
    const quantifiers = ["", "", "", "*", "+", "?", "{2}", "{0,1}", "{1,}", "{0}", "*?", "+?"];
    const alternation = (depth: number): string => Array.from({ length: 1 + Math.floor(next() * (depth > 1 ? 1.6 : 3)) }, () => sequence(depth)).join("|");
    const sequence = (depth: number): string =>
      Array.from({ length: Math.floor(next() * 5) }, () => {
        const atom = depth < 3 && next() < 0.2 ? `${pick(["(", "(?:"])}${alternation(depth + 1)})` : pick(atoms);
        return atom + (atom === "^" || atom === "$" || atom.startsWith("\\b") || atom.startsWith("\\B") ? "" : pick(quantifiers));
      }).join("");
    const letters = ["a", "A", "b", "s", "S", "k", "K", "\u017f", "\u212a", "e", "E", "r", "0", "-", '"', " ", "\n", ".", "\u00e9", "\u00c9", "\u00df", "{", "}", "]", "/", "\\"];
    // Lone and paired surrogates, and the dotted and dotless i, which the engine does not fold to an i.
    letters.push("\ud800", "\udc00", "\ud83d\ude00", "\u0130", "\u0131");
    const text = () => Array.from({ length: Math.floor(next() * 14) }, () => pick(letters)).join("");
    let [compared, matched] = [0, 0];
    for (let round = 0; round < 1500; round++) {
      const pattern = alternation(0);
      if (compileLinear(pattern) instanceof Error) continue;
      const texts = Array.from({ length: 30 }, text);
      const { searched, plain } = answers(pattern, texts);
      expect([pattern, searched]).toEqual([pattern, plain]);
      compared += texts.length;
      matched += plain.filter(([, answer]) => answer).length;
    }
    // Both answers must be common for the comparison to mean anything.
    expect(compared).toBeGreaterThan(20_000);
    expect(matched / compared).toBeGreaterThan(0.2);
    expect(matched / compared).toBeLessThan(0.8);
  });

  it("runs the engine only on texts holding a required literal, from where every match must begin", () => {
    const engine = vi.spyOn(RE2JS.prototype, "test");
    const pattern = compiled('status":"err.*\\d');
    const texts = ['{"status":"ok","n":1}', '{"id":7,"status":"ERROR","n":5}', '{"status":"warn"}', "plain text"];
    expect(texts.map((text) => pattern.test(text))).toEqual([false, true, false, false]);
    expect(engine.mock.calls).toEqual([['status":"ERROR","n":5}']]);
  });

  it.each([
    ["a pattern of literals only is answered by the search", "timeout|refused", ["connection REFUSED", "timed out"], [true, false], 0],
    ["a text with a long s may match an s", "ship", ["\u017fhip", "hip"], [true, false], 1],
    ["a text with the Kelvin sign may match a k", "^key$", ["\u212aey", "kex"], [true, false], 1],
    ["a pattern without a literal goes to the engine", "\\d+[a-c]", ["12b", "x"], [true, false], 2],
  ])("%s", (_name, source, texts, expected, engineCalls) => {
    const engine = vi.spyOn(RE2JS.prototype, "test");
    const pattern = compiled(source);
    expect(texts.map((text) => pattern.test(text))).toEqual(expected);
    expect(engine).toHaveBeenCalledTimes(engineCalls);
  });
});
