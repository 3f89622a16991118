import type { KafkaMessage } from "@/backend";
import type { MessageMemos } from "@/lib/message-memo";
import { parsedKey, parsedValue, type ParsedJson } from "./parsed-json";
import type { DslCondition, DslValue } from "./types";

/** A resolved field: any JSON value, or undefined when the field is missing. */
export type FieldValue = unknown;

const MESSAGE_FIELDS = new Set(["key", "value", "partition", "offset", "timestamp", "topic"]);
const PLAIN_INDEX = /^(0|[1-9][0-9]*)$/;

function step(current: unknown, element: string): FieldValue {
  if (current === null || current === undefined) return undefined;
  if (element.startsWith("[") && element.endsWith("]")) {
    if (!Array.isArray(current)) return undefined;
    const index = Number.parseInt(element.slice(1, -1), 10);
    return Number.isNaN(index) || index < 0 || index >= current.length ? undefined : current[index];
  }
  if (Array.isArray(current)) {
    if (!PLAIN_INDEX.test(element)) return undefined;
    const index = Number(element);
    return index < current.length ? current[index] : undefined;
  }
  if (typeof current === "object" && Object.prototype.hasOwnProperty.call(current, element)) {
    return (current as Record<string, unknown>)[element];
  }
  return undefined;
}

/** `memos` keeps what was parsed for the next test of the same message; without, it is parsed again. */
export function resolveField(message: KafkaMessage, fieldPath: readonly string[], memos?: MessageMemos): FieldValue {
  const head = fieldPath[0]?.toLowerCase();
  if (head === undefined || !MESSAGE_FIELDS.has(head)) return undefined;
  if (fieldPath.length === 1) {
    if (head === "key") return message.key ?? undefined;
    return message[head as "value" | "partition" | "offset" | "timestamp" | "topic"];
  }
  let parsed: ParsedJson;
  if (head === "value") parsed = parsedValue(message, memos);
  else if (head === "key" && message.key) parsed = parsedKey(message as KafkaMessage & { readonly key: string }, memos);
  else return undefined;
  if (!parsed.ok) return undefined;
  let current: unknown = parsed.value;
  for (let i = 1; i < fieldPath.length; i++) {
    current = step(current, fieldPath[i]!);
    if (current === undefined) return undefined;
  }
  return current;
}

/** The text form: numbers in their shortest round-trip spelling, arrays joined by ",". */
export function textForm(value: FieldValue): string | undefined {
  if (value === undefined) return undefined;
  if (value === null) return "null";
  if (Array.isArray(value)) return value.join(",");
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

/** The numeric reading of a value; NaN when it is no number. */
export function numberForm(value: FieldValue): number {
  if (value === undefined) return Number.NaN;
  if (value === null) return 0;
  if (typeof value === "number") return value;
  if (typeof value === "boolean") return value ? 1 : 0;
  if (typeof value === "string") return Number(value);
  if (Array.isArray(value)) return Number(textForm(value));
  return Number.NaN;
}

function compare(left: FieldValue, operator: string, right: DslValue): boolean {
  switch (operator) {
    case "=":
    case "!=": {
      const text = textForm(left);
      const equal = text !== undefined && text === textForm(right);
      return operator === "=" ? equal : !equal;
    }
    case ">":
      return numberForm(left) > numberForm(right);
    case "<":
      return numberForm(left) < numberForm(right);
    case ">=":
      return numberForm(left) >= numberForm(right);
    case "<=":
      return numberForm(left) <= numberForm(right);
    default:
      return false;
  }
}

export function evaluateCondition(message: KafkaMessage, condition: DslCondition, memos?: MessageMemos): boolean {
  switch (condition.type) {
    case "logical":
      if (condition.operator === "NOT") return !evaluateCondition(message, condition.left, memos);
      if (condition.operator === "AND") {
        return evaluateCondition(message, condition.left, memos) && (condition.right === undefined || evaluateCondition(message, condition.right, memos));
      }
      if (condition.operator === "OR") {
        return evaluateCondition(message, condition.left, memos) || (condition.right !== undefined && evaluateCondition(message, condition.right, memos));
      }
      return false;
    case "comparison":
      return compare(resolveField(message, condition.field, memos), condition.operator, condition.value);
    case "function": {
      const resolved = resolveField(message, condition.field, memos);
      const text = (resolved === undefined || resolved === null ? "" : (textForm(resolved) ?? "")).toLowerCase();
      const argument = condition.argument.toLowerCase();
      if (condition.name === "CONTAINS") return text.includes(argument);
      if (condition.name === "STARTS_WITH") return text.startsWith(argument);
      if (condition.name === "ENDS_WITH") return text.endsWith(argument);
      return false;
    }
    default:
      return false;
  }
}
