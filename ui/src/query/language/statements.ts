import type { DslOffset, DslStatement } from "./types";

export function alertStatements(statements: readonly DslStatement[]): DslStatement[] {
  return statements.filter((s) => s.type === "alert");
}

export function queryStatements(statements: readonly DslStatement[]): DslStatement[] {
  return statements.filter((s) => s.type === "query");
}

export function offsetsEqual(a: DslOffset, b: DslOffset): boolean {
  if (typeof a === "string" || typeof b === "string") return a === b;
  return a.timestamp === b.timestamp;
}

export interface RunningStatement {
  readonly topicName: string;
  readonly offset: DslOffset;
  readonly originalLine: number;
}

/** The line a running statement stands on now, after edits moved it. */
export function relocateStatementLine(running: RunningStatement, statements: readonly DslStatement[]): number {
  let best: DslStatement | undefined;
  for (const s of statements) {
    if (s.topicName !== running.topicName || !offsetsEqual(s.offset, running.offset)) continue;
    if (!best || Math.abs(s.line - running.originalLine) < Math.abs(best.line - running.originalLine)) best = s;
  }
  return best ? best.line : running.originalLine;
}

/**
 * The last line of each statement, by its first line: the last line before the next statement's that holds
 * more than blanks or a comment. Something placed after it stands after the whole statement.
 */
export function statementLastLines(statements: readonly DslStatement[], text: string): ReadonlyMap<number, number> {
  const lines = text.split("\n");
  const starts = [...new Set(statements.map((s) => s.line))].sort((a, b) => a - b);
  const last = new Map<number, number>();
  starts.forEach((start, index) => {
    const limit = (starts[index + 1] ?? lines.length + 1) - 1;
    let end = start;
    for (let line = start + 1; line <= limit; ++line) {
      const content = (lines[line - 1] ?? "").trim();
      if (content !== "" && !content.startsWith("--")) end = line;
    }
    last.set(start, end);
  });
  return last;
}
