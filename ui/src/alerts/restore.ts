// Stored lists are read tolerantly: anything that is not a list reads as empty, entries that do not fit are dropped.
import { isRecord } from "@/state/local-storage";
import type { AlertDefinition, LegacyAlert, TriggeredAlert } from "./types";

const isText = (v: unknown): v is string => typeof v === "string";

function listOf<T>(stored: unknown, accept: (entry: Record<string, unknown>) => boolean): readonly T[] {
  if (!Array.isArray(stored)) return [];
  return stored.filter((entry) => isRecord(entry) && accept(entry)) as T[];
}

function isOffset(v: unknown): boolean {
  return v === "latest" || v === "earliest" || (isRecord(v) && isText(v.timestamp));
}

export function restoreDefinitions(stored: unknown): readonly AlertDefinition[] {
  return listOf<AlertDefinition>(stored, (e) =>
    isText(e.id) && isText(e.clusterId) && isText(e.name) && isText(e.topicName) && typeof e.enabled === "boolean" &&
    (e.conditions === undefined || Array.isArray(e.conditions)) && (e.whereCondition === undefined || isRecord(e.whereCondition)),
  ).map((d) => (isOffset(d.offset) ? d : { ...d, offset: "latest" }));
}

export function restoreTriggeredAlerts(stored: unknown, clusterId: string): readonly TriggeredAlert[] {
  return listOf<TriggeredAlert>(stored, (e) =>
    isText(e.id) && isText(e.alertId) && isText(e.alertName) && isText(e.topicName) && isRecord(e.message) &&
    isText((e.message as Record<string, unknown>).value) && isText(e.triggeredAt),
  ).map((t) => ({ ...t, clusterId: isText(t.clusterId) ? t.clusterId : clusterId, isRead: t.isRead === true }));
}

export function restoreLegacyAlerts(stored: unknown): readonly LegacyAlert[] {
  return listOf<LegacyAlert>(stored, (e) => isText(e.id) && isText(e.topicName) && isText(e.query))
    .map((a) => ({ ...a, name: isText(a.name) ? a.name : a.id, enabled: a.enabled !== false }));
}
