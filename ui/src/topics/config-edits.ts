// The configuration editor's model: pending edits over the loaded entries, the changes they make,
// the grouping by catalogue category, and the save that applies changes one call at a time.
import type { ConfigEntry } from "@/backend";
import { topicConfigCategories, topicConfigInfo, type TopicConfigCategory } from "./config-catalogue";

/** Configuration name to the text typed, in the order first edited. */
export type PendingEdits = ReadonlyMap<string, string>;

export interface ConfigChange {
  readonly key: string;
  readonly oldValue: string;
  readonly newValue: string;
}

export interface ConfigGroup {
  readonly id: TopicConfigCategory;
  readonly label: string;
  readonly entries: readonly ConfigEntry[];
}

export function withEdit(edits: PendingEdits, key: string, text: string): PendingEdits {
  return new Map(edits).set(key, text);
}

export function withoutEdit(edits: PendingEdits, key: string): PendingEdits {
  if (!edits.has(key)) return edits;
  const next = new Map(edits);
  next.delete(key);
  return next;
}

/** Edits of loaded entries whose text differs from the current value; an edit typed back is no change. */
export function changeList(entries: readonly ConfigEntry[], edits: PendingEdits): ConfigChange[] {
  const current = new Map(entries.map((entry) => [entry.name, entry.value]));
  const changes: ConfigChange[] = [];
  for (const [key, newValue] of edits) {
    const oldValue = current.get(key);
    if (oldValue !== undefined && oldValue !== newValue) changes.push({ key, oldValue, newValue });
  }
  return changes;
}

/** The entries by catalogue category in display order, empty groups left out, backend order kept. */
export function groupConfigEntries(entries: readonly ConfigEntry[]): ConfigGroup[] {
  const byCategory = new Map<TopicConfigCategory, ConfigEntry[]>();
  for (const entry of entries) {
    const category = topicConfigInfo(entry.name)?.category ?? "other";
    byCategory.set(category, [...(byCategory.get(category) ?? []), entry]);
  }
  return topicConfigCategories
    .filter((category) => byCategory.has(category.id))
    .map((category) => ({ ...category, entries: byCategory.get(category.id)! }));
}

export interface SaveProgress {
  readonly current: number;
  readonly total: number;
}

export interface ConfigSaveSteps {
  readonly update: (change: ConfigChange) => Promise<unknown>;
  readonly onProgress: (progress: SaveProgress) => void;
  readonly onApplied: (change: ConfigChange) => void;
  readonly onFailed: (change: ConfigChange, errorText: string) => void;
  readonly errorText: (rejection: unknown) => string;
}

/**
 * Applies the changes strictly one after another, each waiting for the previous answer; a failure
 * never stops the save. Resolves with one "key: error" line per failure.
 */
export async function applyConfigChanges(changes: readonly ConfigChange[], steps: ConfigSaveSteps): Promise<string[]> {
  const failures: string[] = [];
  for (const [index, change] of changes.entries()) {
    steps.onProgress({ current: index + 1, total: changes.length });
    try {
      await steps.update(change);
      steps.onApplied(change);
    } catch (rejection) {
      const text = steps.errorText(rejection);
      steps.onFailed(change, text);
      failures.push(`${change.key}: ${text}`);
    }
  }
  return failures;
}
