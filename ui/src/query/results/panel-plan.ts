import type { ActiveConsumerEntry, ConsumerResults } from "@/consumers/registries";
import type { DslCondition, DslStatement } from "@/query/language";
import type { RunningQuery } from "@/query/editor/running-queries";

export const PANEL_HEADER = 36;
export const DEFAULT_CONTENT_HEIGHT = 200;
export const MIN_CONTENT_HEIGHT = 100;
export const MAX_CONTENT_HEIGHT = 400;
export const ZONE_GAP = 16;

export interface PlannedPanel {
  readonly consumerId: string;
  readonly topic: string;
  readonly live: boolean;
  readonly afterLine: number;
  readonly condition?: DslCondition;
}

/** Where a topic's panel goes: after the whole of the statement that reads the topic, and its condition. */
function placement(
  topic: string,
  source: ActiveConsumerEntry["source"] | undefined,
  statements: readonly DslStatement[],
  lastLines: ReadonlyMap<number, number>,
) {
  const reading = statements.filter((s) => s.topicName === topic);
  const preferred = reading.find((s) => s.type === (source === "alert" ? "alert" : "query")) ?? reading[0];
  return { line: preferred && (lastLines.get(preferred.line) ?? preferred.line), condition: reading[0]?.whereCondition };
}

/**
 * The panels the editor shows: live ones first, then one stopped panel per topic that has none. Stopped
 * panels come only from consumers the file started itself (running queries are the file's own already).
 */
export function planPanels(
  running: ReadonlyMap<string, RunningQuery>,
  results: ReadonlyMap<string, ConsumerResults>,
  active: ReadonlyMap<string, ActiveConsumerEntry>,
  statements: readonly DslStatement[],
  hidden: ReadonlySet<string>,
  startedByFile: ReadonlySet<string>,
  lastLines: ReadonlyMap<number, number> = new Map(),
): PlannedPanel[] {
  const panels: PlannedPanel[] = [];
  const topics = new Set<string>();
  for (const q of running.values()) {
    if (hidden.has(q.consumerId)) continue;
    const { line, condition } = placement(q.topicName, active.get(q.consumerId)?.source, statements, lastLines);
    panels.push({ consumerId: q.consumerId, topic: q.topicName, live: true, afterLine: line ?? q.originalLine, condition });
    topics.add(q.topicName);
  }
  for (const [consumerId, record] of results) {
    if (!startedByFile.has(consumerId) || hidden.has(consumerId) || running.has(consumerId)) continue;
    if (record.messages.length === 0 || topics.has(record.topic)) continue;
    const { line, condition } = placement(record.topic, active.get(consumerId)?.source, statements, lastLines);
    panels.push({ consumerId, topic: record.topic, live: false, afterLine: line ?? 1, condition });
    topics.add(record.topic);
  }
  return panels;
}

export function zoneHeight(contentHeight: number, expanded: boolean): number {
  return PANEL_HEADER + (expanded ? contentHeight : 0) + ZONE_GAP;
}

export function clampContentHeight(height: number): number {
  return Math.min(MAX_CONTENT_HEIGHT, Math.max(MIN_CONTENT_HEIGHT, height));
}
