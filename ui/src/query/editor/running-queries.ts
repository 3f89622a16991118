import type { ActiveConsumerEntry } from "@/consumers/registries";
import type { DslOffset, DslStatement } from "@/query/language";
import { offsetsEqual, relocateStatementLine } from "@/query/language";

export interface RunningQuery {
  readonly consumerId: string;
  readonly topicName: string;
  readonly offset: DslOffset;
  readonly originalLine: number;
  readonly messageCount: number;
  readonly startedAt: string;
}

/**
 * Every active consumer the file started on a topic it reads, attributed to the first statement reading it.
 * Consumers started elsewhere (a topic-browser tab, another file) are not the file's to show or stop.
 */
export function runningQueriesOf(
  activeConsumers: ReadonlyMap<string, ActiveConsumerEntry>,
  clusterId: string,
  statements: readonly DslStatement[],
  startedByFile: ReadonlySet<string>,
): ReadonlyMap<string, RunningQuery> {
  const running = new Map<string, RunningQuery>();
  for (const entry of activeConsumers.values()) {
    if (entry.clusterId !== clusterId || !startedByFile.has(entry.id)) continue;
    const statement = statements.find((s) => s.topicName === entry.topic);
    if (!statement) continue;
    running.set(entry.id, {
      consumerId: entry.id, topicName: entry.topic, offset: statement.offset, originalLine: statement.line,
      messageCount: entry.messageCount, startedAt: entry.startedAt,
    });
  }
  return running;
}

export function runningQueryFor(running: ReadonlyMap<string, RunningQuery>, statement: DslStatement): RunningQuery | undefined {
  for (const q of running.values()) if (q.topicName === statement.topicName && offsetsEqual(q.offset, statement.offset)) return q;
  return undefined;
}

/** The line each running query stands on now. */
export function runningLines(running: ReadonlyMap<string, RunningQuery>, statements: readonly DslStatement[]): { line: number; topicName: string }[] {
  return [...running.values()].map((q) => ({ line: relocateStatementLine(q, statements), topicName: q.topicName }));
}

/** The first running query whose current line lies in the edited range, for the running-line warning. */
export function runningQueryInRange(
  running: ReadonlyMap<string, RunningQuery>,
  statementsBefore: readonly DslStatement[],
  startLine: number,
  endLine: number,
): RunningQuery | undefined {
  for (const q of running.values()) {
    const line = relocateStatementLine(q, statementsBefore);
    if (line >= startLine && line <= endLine) return q;
  }
  return undefined;
}
