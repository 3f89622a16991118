import { RE2JS } from "re2js";
import { withLiteralSearch } from "./regex-prefilter";

/**
 * Regular expressions typed into filters and alert conditions, read in the browser's syntax and run on an engine
 * that answers in time linear in the text, so no pattern can hang the page the way backtracking does on `(a+)+$`.
 * The browser's own parser judges the syntax (compiling only, never matching); the pattern is then rewritten where
 * the two syntaxes differ. What a linear engine cannot do (back-references, look-ahead and look-behind) is refused.
 */
export interface LinearPattern {
  test(text: string): boolean;
}

export class UnsupportedPattern extends Error {}

// The browser's \s: white space and line terminators.
const SPACE_RANGES = "\\t-\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}";
const NOT_SPACE_RANGES =
  "\\x{0}-\\x{8}\\x{e}-\\x{1f}!-\\x{9f}\\x{a1}-\\x{167f}\\x{1681}-\\x{1fff}\\x{200b}-\\x{2027}\\x{202a}-\\x{202e}" +
  "\\x{2030}-\\x{205e}\\x{2060}-\\x{2fff}\\x{3001}-\\x{fefe}\\x{ff00}-\\x{10ffff}";
const ANY_BUT_LINE_END = "[^\\n\\r\\x{2028}\\x{2029}]";
const ANY = "\\x{0}-\\x{10ffff}";

const hex = (code: number) => `\\x{${code.toString(16)}}`;
const isWordChar = (char: string) => /[A-Za-z0-9_]/.test(char);

/** One character as a literal of the linear engine's syntax. */
const literal = (char: string) => (isWordChar(char) || char.charCodeAt(0) > 0x7e || char === " " ? char : hex(char.codePointAt(0)!));

class Translator {
  private at = 0;
  private out = "";

  constructor(
    private readonly source: string,
    private readonly namedGroups: boolean,
  ) {}

  translate(): string {
    while (this.at < this.source.length) {
      const char = this.source[this.at++]!;
      if (char === "\\") this.out += this.escape(false);
      else if (char === "[") this.out += this.charClass();
      else if (char === "(") this.out += this.group();
      else if (char === ".") this.out += ANY_BUT_LINE_END;
      else this.out += char;
    }
    return this.out;
  }

  private group(): string {
    if (this.source[this.at] !== "?") return "(";
    const rest = this.source.slice(this.at + 1);
    if (rest.startsWith(":")) {
      this.at += 2;
      return "(?:";
    }
    if (/^(=|!|<=|<!)/.test(rest)) throw new UnsupportedPattern("look-ahead and look-behind are not supported");
    const name = /^<([A-Za-z_][A-Za-z0-9_]*)>/.exec(rest);
    if (!name) throw new UnsupportedPattern("group names other than letters, digits and underscores are not supported");
    this.at += 1 + name[0].length;
    return `(?P<${name[1]}>`;
  }

  private charClass(): string {
    let body = "";
    const negated = this.source[this.at] === "^";
    if (negated) this.at++;
    while (this.at < this.source.length && this.source[this.at] !== "]") {
      const char = this.source[this.at++]!;
      if (char === "\\") body += this.escape(true);
      else if (char === "-") body += "-";
      else body += literal(char);
    }
    this.at++;
    // The browser's [] matches nothing and [^] any character; the linear engine has no empty class.
    if (body === "") return negated ? `[${ANY}]` : `[^${ANY}]`;
    return `[${negated ? "^" : ""}${body}]`;
  }

  private escape(inClass: boolean): string {
    const char = this.source[this.at++]!;
    switch (char) {
      case "d":
      case "D":
      case "w":
      case "W":
        return `\\${char}`;
      case "b":
      case "B":
        return inClass ? (char === "b" ? hex(8) : "B") : `\\${char}`;
      case "s":
        return inClass ? SPACE_RANGES : `[${SPACE_RANGES}]`;
      case "S":
        return inClass ? NOT_SPACE_RANGES : `[^${SPACE_RANGES}]`;
      case "t":
        return hex(9);
      case "n":
        return hex(10);
      case "v":
        return hex(11);
      case "f":
        return hex(12);
      case "r":
        return hex(13);
      case "0": {
        // A legacy octal escape: \0 followed by up to two more octal digits.
        const octal = /^[0-7]{0,2}/.exec(this.source.slice(this.at))![0];
        this.at += octal.length;
        return hex(Number.parseInt(`0${octal}`, 8));
      }
      case "c": {
        const letter = this.source[this.at];
        if (letter && /[A-Za-z]/.test(letter)) {
          this.at++;
          return hex(letter.charCodeAt(0) % 32);
        }
        return "\\\\c";
      }
      case "x":
      case "u": {
        const digits = char === "x" ? 2 : 4;
        const code = this.source.slice(this.at, this.at + digits);
        if (new RegExp(`^[0-9A-Fa-f]{${digits}}$`).test(code)) {
          this.at += digits;
          return hex(Number.parseInt(code, 16));
        }
        return char;
      }
      case "k":
        if (this.namedGroups) throw new UnsupportedPattern("back-references are not supported");
        return "k";
      default:
        if (/[1-9]/.test(char)) throw new UnsupportedPattern("back-references are not supported");
        return literal(char);
    }
  }
}

/**
 * The pattern compiled for case-insensitive search, or why it cannot be: a syntax error or a refused feature.
 * A search for the pattern's literals goes before the engine unless `literalSearch` is false.
 */
export function compileLinear(pattern: string, { literalSearch = true } = {}): LinearPattern | Error {
  try {
    new RegExp(pattern, "i");
  } catch (error) {
    return error instanceof Error ? error : new Error(String(error));
  }
  try {
    const translated = new Translator(pattern, /\(\?<[^=!]/.test(pattern)).translate();
    const engine = RE2JS.compile(translated, RE2JS.CASE_INSENSITIVE);
    return literalSearch ? withLiteralSearch(engine, translated) : engine;
  } catch (error) {
    if (error instanceof UnsupportedPattern) return error;
    return new UnsupportedPattern(`not supported: ${error instanceof Error ? error.message : String(error)}`);
  }
}
