import { relocateStatementLine, type DslStatement } from "@/query/language";
import type { RunningQuery } from "@/query/editor/running-queries";

export type LensAction =
  | { readonly kind: "run"; readonly line: number }
  | { readonly kind: "stop"; readonly consumerId: string }
  | { readonly kind: "show"; readonly consumerId: string };

export interface StatementLens {
  readonly line: number;
  readonly title: string;
  readonly tooltip?: string;
  readonly action: LensAction;
}

export function runningFor(startedAt: string | undefined, now: Date): string | undefined {
  if (!startedAt) return undefined;
  const start = new Date(startedAt).getTime();
  if (Number.isNaN(start)) return undefined;
  const s = Math.max(0, Math.floor((now.getTime() - start) / 1000));
  const m = Math.floor(s / 60);
  const h = Math.floor(m / 60);
  if (h > 0) return `${h}h ${m % 60}m`;
  if (m > 0) return `${m}m ${s % 60}s`;
  return `${s}s`;
}

function runningTooltip(q: RunningQuery, now: Date): string {
  const lines = [`Topic: ${q.topicName}`, `Consumer ID: ${q.consumerId}`, `Messages: ${q.messageCount ?? 0}`];
  const since = runningFor(q.startedAt, now);
  if (since) lines.push(`Running for: ${since}`);
  return lines.join("\n");
}

/** The lenses of every statement: run or stop, and "Show Results" where a hidden panel stands. */
export function statementLenses(
  statements: readonly DslStatement[],
  running: ReadonlyMap<string, RunningQuery>,
  hidden: ReadonlyMap<string, string>,
  now: Date = new Date(),
): StatementLens[] {
  const runningByLine = new Map<number, RunningQuery>();
  for (const q of running.values()) runningByLine.set(relocateStatementLine(q, statements), q);
  const hiddenByLine = new Map<number, string>();
  for (const [consumerId, topic] of hidden) {
    const statement = statements.find((s) => s.topicName === topic);
    if (statement) hiddenByLine.set(statement.line, consumerId);
  }
  const lenses: StatementLens[] = [];
  for (const s of statements) {
    if (s.line <= 0) continue;
    const q = runningByLine.get(s.line);
    const isAlert = s.type === "alert";
    if (q) {
      const count = q.messageCount > 0 ? ` | ${q.messageCount} message${q.messageCount === 1 ? "" : "s"}` : "";
      lenses.push({ line: s.line, title: `${isAlert ? "■ Deactivate" : "■ Stop"}${count}`, tooltip: runningTooltip(q, now), action: { kind: "stop", consumerId: q.consumerId } });
    } else {
      lenses.push({ line: s.line, title: isAlert ? "▶ Activate" : "▶ Run", action: { kind: "run", line: s.line } });
    }
    const hiddenConsumer = hiddenByLine.get(s.line);
    if (hiddenConsumer) {
      lenses.push({ line: s.line, title: "Show Results", tooltip: "Show hidden results for this query", action: { kind: "show", consumerId: hiddenConsumer } });
    }
  }
  return lenses;
}
