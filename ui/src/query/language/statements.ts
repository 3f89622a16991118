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
