import type { KafkaMessage } from "@/backend";
import { evaluateCondition } from "@/query/language";
import { caselessTest } from "@/topic-browser/caseless-text";
import { matchesFilters } from "@/topic-browser/filters";
import type { AlertDefinition } from "./types";

const LEGACY_FORM = /^(?:(key|value)\s*)?contains\s+['"](.+)['"]\s*$/;

type MessageTest = (message: KafkaMessage) => boolean;

/** A legacy query read once: the needle is searched for without lower-casing each message's texts. */
function legacyTest(query: string): MessageTest {
  const text = query.trim().toLowerCase();
  if (text === "") return () => false;
  const form = LEGACY_FORM.exec(text);
  const contains = caselessTest(form ? form[2]! : text, "contains");
  const inKey: MessageTest = (message) => !!message.key && contains(message.key);
  const inValue: MessageTest = (message) => contains(message.value);
  if (form?.[1] === "key") return inKey;
  if (form?.[1] === "value") return inValue;
  return (message) => inKey(message) || inValue(message);
}

// Every arriving message is tested against every legacy alert, so each query is read once.
const legacyTests = new Map<string, MessageTest>();

/** The old free-text alert queries: "[key|value] contains '…'" or a bare needle. */
export function legacyAlertMatches(message: KafkaMessage, query: string): boolean {
  let test = legacyTests.get(query);
  if (test === undefined) {
    if (legacyTests.size > 200) legacyTests.clear();
    legacyTests.set(query, (test = legacyTest(query)));
  }
  return test(message);
}

export function definitionMatches(message: KafkaMessage, definition: AlertDefinition): boolean {
  if (definition.conditions && definition.conditions.length > 0) return matchesFilters(message, definition.conditions);
  if (definition.whereCondition) return evaluateCondition(message, definition.whereCondition);
  return false;
}
