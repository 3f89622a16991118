// Operations over one cluster's alert lists: plain functions, so the store only keeps and stores their results.
import { alertStatements, parseDsl, type DslParseError } from "@/query/language";
import { MAX_TRIGGERED_ALERTS, type AlertDefinition, type TriggeredAlert } from "./types";

export type SyncResult =
  | { readonly ok: true; readonly definitions: readonly AlertDefinition[] }
  | { readonly ok: false; readonly errors: readonly DslParseError[] };

/** Brings the definitions taken from one query file in step with its text; a text with errors changes nothing. */
export function syncDefinitionsFromFile(
  definitions: readonly AlertDefinition[],
  clusterId: string,
  fileId: string,
  text: string,
  now: string,
  newId: () => string,
): SyncResult {
  const { statements, errors } = parseDsl(text);
  if (errors.length > 0) return { ok: false, errors };
  const alerts = alertStatements(statements);
  const names = new Set(alerts.map((s) => s.alertName ?? "").filter((name) => name !== ""));
  const fromFile = (d: AlertDefinition) => d.sourceQueryFileId === fileId;
  const result = definitions.filter((d) => !fromFile(d) || names.has(d.name));
  for (const statement of alerts) {
    const name = statement.alertName ?? "";
    if (name === "") continue;
    const index = result.findIndex((d) => fromFile(d) && d.name === name);
    if (index >= 0) {
      const { whereCondition: _dropped, ...kept } = result[index];
      result[index] = {
        ...kept,
        topicName: statement.topicName,
        offset: statement.offset,
        updatedAt: now,
        ...(statement.whereCondition ? { whereCondition: statement.whereCondition } : {}),
      };
    } else {
      result.push({
        id: newId(),
        clusterId,
        name,
        topicName: statement.topicName,
        ...(statement.whereCondition ? { whereCondition: statement.whereCondition } : {}),
        sourceQueryFileId: fileId,
        enabled: true,
        offset: statement.offset,
        createdAt: now,
        updatedAt: now,
      });
    }
  }
  return { ok: true, definitions: result };
}

export function withTriggeredAlert(list: readonly TriggeredAlert[], alert: TriggeredAlert): readonly TriggeredAlert[] {
  return [alert, ...list].slice(0, MAX_TRIGGERED_ALERTS);
}

export function withReadMark(list: readonly TriggeredAlert[], triggeredId: string): readonly TriggeredAlert[] {
  return list.map((t) => (t.id === triggeredId && !t.isRead ? { ...t, isRead: true } : t));
}
