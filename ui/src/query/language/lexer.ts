import type { DslToken, DslTokenType } from "./types";

const KEYWORDS_ANY_CASE = new Set([
  "FROM", "ALERT", "WHERE", "OFFSET", "AND", "OR", "NOT", "CONTAINS", "STARTS_WITH", "ENDS_WITH",
]);
const KEYWORDS_LOWER_ONLY = new Set(["topic", "timestamp", "earliest", "latest"]);

const isDigit = (c: string) => c >= "0" && c <= "9";
const isLetter = (c: string) => (c >= "a" && c <= "z") || (c >= "A" && c <= "Z");
const isWordChar = (c: string) => isLetter(c) || isDigit(c) || c === "_";
const ESCAPES: Readonly<Record<string, string>> = { n: "\n", t: "\t", r: "\r" };
const SINGLE: Readonly<Record<string, DslTokenType>> = {
  "(": "LPAREN", ")": "RPAREN", "[": "LBRACKET", "]": "RBRACKET", ".": "DOT",
};

// Positions count UTF-16 code units, the unit the code editor uses for its columns.
export class DslLexer {
  private position = 0;
  private line = 1;
  private column = 1;
  private readonly tokens: DslToken[] = [];

  constructor(private readonly text: string) {}

  tokenize(): DslToken[] {
    const text = this.text;
    while (this.position < text.length) {
      this.skipBlanks();
      if (this.position >= text.length) break;
      this.readToken();
    }
    this.tokens.push({ type: "EOF", value: "", raw: "", line: this.line, column: this.column });
    return this.tokens;
  }

  private skipBlanks(): void {
    const text = this.text;
    while (this.position < text.length) {
      const c = text[this.position];
      if (c === " " || c === "\t" || c === "\r") {
        this.position++;
        this.column++;
      } else if (c === "\n") {
        this.position++;
        this.line++;
        this.column = 1;
      } else if (c === "-" && text[this.position + 1] === "-") {
        const end = text.indexOf("\n", this.position);
        this.position = end === -1 ? text.length : end;
      } else {
        return;
      }
    }
  }

  private advance(): string {
    const c = this.text[this.position++];
    if (c === "\n") {
      this.line++;
      this.column = 1;
    } else {
      this.column++;
    }
    return c;
  }

  private push(type: DslTokenType, value: string, raw: string, line: number, column: number): void {
    this.tokens.push({ type, value, raw, line, column });
  }

  private readToken(): void {
    const text = this.text;
    const line = this.line;
    const column = this.column;
    const start = this.position;
    const c = text[this.position];
    const next = text[this.position + 1] ?? "";

    if (c === "'" || c === '"') {
      this.push("STRING", this.readString(c), "", line, column);
    } else if (isDigit(c) || (c === "-" && isDigit(next))) {
      this.advance();
      while (this.position < text.length && (isDigit(text[this.position]) || text[this.position] === ".")) this.advance();
      const raw = text.slice(start, this.position);
      this.push("NUMBER", raw, raw, line, column);
    } else if ((c === "!" || c === ">" || c === "<") && next === "=") {
      this.advance();
      this.advance();
      this.push("OPERATOR", c + "=", c + "=", line, column);
    } else if (c === "=" || c === ">" || c === "<") {
      this.advance();
      this.push("OPERATOR", c, c, line, column);
    } else if (c in SINGLE) {
      this.advance();
      this.push(SINGLE[c], c, c, line, column);
    } else if (isLetter(c) || c === "_") {
      while (this.position < text.length && isWordChar(text[this.position])) this.advance();
      const word = text.slice(start, this.position);
      const upper = word.toUpperCase();
      if (KEYWORDS_ANY_CASE.has(upper) || KEYWORDS_LOWER_ONLY.has(word)) this.push("KEYWORD", upper, word, line, column);
      else if (word === "true" || word === "false") this.push("BOOLEAN", word, word, line, column);
      else this.push("IDENTIFIER", word, word, line, column);
    } else {
      // Unknown characters are dropped without an error.
      this.advance();
    }
  }

  private readString(quote: string): string {
    const text = this.text;
    this.advance();
    let content = "";
    while (this.position < text.length) {
      const c = this.advance();
      if (c === quote) return content;
      if (c === "\\" && this.position < text.length) {
        const escaped = this.advance();
        content += ESCAPES[escaped] ?? escaped;
      } else {
        content += c;
      }
    }
    return content;
  }
}
