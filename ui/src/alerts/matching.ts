import type { KafkaMessage } from "@/backend";
import { evaluateCondition } from "@/query/language";
import { matchesFilters } from "@/topic-browser/filters";
import type { AlertDefinition } from "./types";

const LEGACY_FORM = /^(?:(key|value)\s*)?contains\s+['"](.+)['"]\s*$/;

/** The old free-text alert queries: "[key|value] contains '…'" or a bare needle. */
export function legacyAlertMatches(message: KafkaMessage, query: string): boolean {
  const text = query.trim().toLowerCase();
  if (text === "") return false;
  const key = message.key?.toLowerCase();
  const value = message.value.toLowerCase();
  const form = LEGACY_FORM.exec(text);
  if (!form) return (key?.includes(text) ?? false) || value.includes(text);
  const [, field, needle] = form;
  if (field === "key") return key?.includes(needle) ?? false;
  if (field === "value") return value.includes(needle);
  return (key?.includes(needle) ?? false) || value.includes(needle);
}

export function definitionMatches(message: KafkaMessage, definition: AlertDefinition): boolean {
  if (definition.conditions && definition.conditions.length > 0) return matchesFilters(message, definition.conditions);
  if (definition.whereCondition) return evaluateCondition(message, definition.whereCondition);
  return false;
}
