import { DslLexer } from "./lexer";
import type {
  ComparisonOperator,
  DslCondition,
  DslFunctionName,
  DslOffset,
  DslParseError,
  DslParseResult,
  DslStatement,
  DslToken,
  DslTokenType,
  DslValue,
} from "./types";

/** Thrown when a required token is missing; the statement is dropped. */
class StatementAbandoned extends Error {}

const FUNCTIONS = new Set<string>(["CONTAINS", "STARTS_WITH", "ENDS_WITH"]);
const SUGGESTED_KEYWORDS = ["OFFSET", "WHERE", "FROM", "ALERT", "CONTAINS", "AND", "OR"];

/** Position-by-position likeness of a word to a keyword (not an edit distance). */
export function isSimilar(word: string, keyword: string): boolean {
  const upper = word.toUpperCase();
  if (upper === keyword || Math.abs(upper.length - keyword.length) > 2) return false;
  const shorter = Math.min(upper.length, keyword.length);
  let differences = Math.abs(upper.length - keyword.length);
  for (let i = 0; i < shorter; i++) if (upper[i] !== keyword[i]) differences++;
  return differences === 1 || differences === 2;
}

export class DslParser {
  private current = 0;
  private readonly errors: DslParseError[] = [];

  constructor(private readonly tokens: readonly DslToken[]) {}

  parse(): DslParseResult {
    const statements: DslStatement[] = [];
    while (!this.isAtEnd()) {
      if (this.check("KEYWORD", "ALERT") || this.check("KEYWORD", "FROM")) {
        const statement = this.parseStatement();
        if (statement) statements.push(statement);
        else this.synchronize();
      } else {
        this.advance();
      }
    }
    return { statements, errors: this.errors };
  }

  private parseStatement(): DslStatement | undefined {
    try {
      return this.check("KEYWORD", "ALERT") ? this.parseAlert() : this.parseFrom();
    } catch (error) {
      if (error instanceof StatementAbandoned) return undefined;
      throw error;
    }
  }

  private parseAlert(): DslStatement {
    const alert = this.advance();
    const name = this.expect("STRING").value;
    const query = this.parseFrom();
    return { ...query, type: "alert", alertName: name, line: alert.line };
  }

  private parseFrom(): DslStatement {
    const from = this.expect("KEYWORD", "FROM");
    const topicName = this.parseTopic();
    this.skipUnexpectedTokens();
    const offset = this.parseOffset();
    this.skipUnexpectedTokens();
    const whereCondition = this.parseWhere();
    return whereCondition
      ? { type: "query", topicName, offset, whereCondition, line: from.line }
      : { type: "query", topicName, offset, line: from.line };
  }

  private parseTopic(): string {
    this.expect("KEYWORD", "TOPIC");
    this.expect("LPAREN");
    const name = this.expect("STRING").value;
    this.expect("RPAREN");
    return name;
  }

  private parseOffset(): DslOffset {
    if (!this.check("KEYWORD", "OFFSET")) return "latest";
    this.advance();
    if (this.check("KEYWORD", "EARLIEST")) {
      this.advance();
      return "earliest";
    }
    if (this.check("KEYWORD", "LATEST")) {
      this.advance();
      return "latest";
    }
    if (this.check("KEYWORD", "TIMESTAMP")) {
      const keyword = this.advance();
      if (!this.check("LPAREN")) {
        this.addErrorAt(keyword, "timestamp requires a value: timestamp('2024-01-01T00:00:00Z')", "Add timestamp value in parentheses");
        return "latest";
      }
      this.advance();
      if (!this.check("STRING")) {
        this.addError("timestamp requires a date string, e.g. timestamp('2024-01-01T00:00:00Z')", "Add a date string");
        return "latest";
      }
      const timestamp = this.advance().value;
      if (this.check("RPAREN")) this.advance();
      else this.addError("Missing closing parenthesis after timestamp value");
      return { timestamp };
    }
    this.addError(
      `Invalid OFFSET value '${this.peek().value}'. Use 'earliest', 'latest', or 'timestamp('...')'`,
      "Valid options: earliest, latest, timestamp('2024-01-01')",
    );
    this.advance();
    return "latest";
  }

  private parseWhere(): DslCondition | undefined {
    if (!this.check("KEYWORD", "WHERE")) return undefined;
    this.advance();
    return this.parseOr();
  }

  private parseOr(): DslCondition {
    let left = this.parseAnd();
    while (this.check("KEYWORD", "OR")) {
      this.advance();
      left = { type: "logical", operator: "OR", left, right: this.parseAnd() };
    }
    return left;
  }

  private parseAnd(): DslCondition {
    let left = this.parseNot();
    while (this.check("KEYWORD", "AND")) {
      this.advance();
      left = { type: "logical", operator: "AND", left, right: this.parseNot() };
    }
    return left;
  }

  private parseNot(): DslCondition {
    if (this.check("KEYWORD", "NOT")) {
      this.advance();
      return { type: "logical", operator: "NOT", left: this.parseNot() };
    }
    return this.parsePrimary();
  }

  private parsePrimary(): DslCondition {
    if (this.check("LPAREN")) {
      this.advance();
      const inner = this.parseOr();
      this.expect("RPAREN");
      return inner;
    }
    const field = this.parseFieldPath();
    const next = this.peek();
    if (next.type === "KEYWORD" && FUNCTIONS.has(next.value)) {
      this.advance();
      const argument = this.expect("STRING").value;
      return { type: "function", name: next.value as DslFunctionName, field, argument };
    }
    if (next.type === "OPERATOR") {
      this.advance();
      return { type: "comparison", field, operator: next.value as ComparisonOperator, value: this.parseValue() };
    }
    this.addError("Expected operator or function after field path");
    return { type: "comparison", field, operator: "=", value: "" };
  }

  private parseFieldPath(): string[] {
    const first = this.peek();
    if (first.type !== "IDENTIFIER" && first.type !== "KEYWORD") {
      this.addError(`Expected field name, got ${first.type}`);
      return ["value"];
    }
    this.advance();
    const path = [first.value];
    for (;;) {
      if (this.check("DOT")) {
        this.advance();
        const member = this.peek();
        if (member.type !== "IDENTIFIER" && member.type !== "KEYWORD") {
          this.addError("Expected field name after '.'");
          break;
        }
        this.advance();
        path.push(member.raw);
      } else if (this.check("LBRACKET")) {
        this.advance();
        const index = this.expect("NUMBER").value;
        this.expect("RBRACKET");
        path.push(`[${index}]`);
      } else {
        break;
      }
    }
    return path;
  }

  private parseValue(): DslValue {
    const token = this.peek();
    if (token.type === "STRING") return this.advance().value;
    if (token.type === "NUMBER") return Number.parseFloat(this.advance().value);
    if (token.type === "BOOLEAN") return this.advance().value === "true";
    this.addError("Expected value (string, number, or boolean)");
    this.advance();
    return "";
  }

  // Stops at every non-identifier, so also at EOF, OFFSET, WHERE, FROM and ALERT.
  private skipUnexpectedTokens(): void {
    while (this.check("IDENTIFIER")) {
      const word = this.peek().value;
      const keyword = SUGGESTED_KEYWORDS.find((k) => isSimilar(word, k));
      if (keyword) this.addError(`Unexpected token '${word}'. Did you mean '${keyword}'?`, `Replace '${word}' with '${keyword}'`);
      this.advance();
    }
  }

  private synchronize(): void {
    while (!this.isAtEnd() && !this.check("KEYWORD", "FROM") && !this.check("KEYWORD", "ALERT")) this.advance();
  }

  private peek(): DslToken {
    return this.tokens[this.current];
  }

  private advance(): DslToken {
    const token = this.tokens[this.current];
    if (!this.isAtEnd()) this.current++;
    return token;
  }

  private isAtEnd(): boolean {
    return this.tokens[this.current].type === "EOF";
  }

  private check(type: DslTokenType, value?: string): boolean {
    const token = this.peek();
    return token.type === type && (value === undefined || token.value === value);
  }

  private expect(type: DslTokenType, value?: string): DslToken {
    if (this.check(type, value)) return this.advance();
    const wanted = value === undefined ? type : `${type} '${value}'`;
    const token = this.peek();
    this.addError(`Expected ${wanted}, got ${token.type} '${token.value}'`);
    throw new StatementAbandoned();
  }

  private addError(message: string, suggestion?: string): void {
    this.addErrorAt(this.peek(), message, suggestion);
  }

  private addErrorAt(token: DslToken, message: string, suggestion?: string): void {
    this.errors.push(suggestion === undefined
      ? { message, line: token.line, column: token.column }
      : { message, line: token.line, column: token.column, suggestion });
  }
}

/** Lexes and parses a whole query text; never throws, every problem is an error of the result. */
export function parseDsl(text: string): DslParseResult {
  return new DslParser(new DslLexer(text).tokenize()).parse();
}
