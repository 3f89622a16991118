import type { KafkaMessage } from "@/backend";

// Conditions over one message, in the shape the query language produces. The JSON Path filters use only the
// comparison and function nodes, so only those are evaluated here.

export type ConditionValue = string | number | boolean;

export type FieldCondition =
  | { readonly type: "comparison"; readonly field: readonly string[]; readonly operator: ComparisonOperator; readonly value: ConditionValue }
  | { readonly type: "function"; readonly name: FunctionName; readonly field: readonly string[]; readonly argument: string };

export type ComparisonOperator = "=" | "!=" | ">" | "<" | ">=" | "<=";
export type FunctionName = "CONTAINS" | "STARTS_WITH" | "ENDS_WITH";

type Json = null | boolean | number | string | readonly Json[] | { readonly [member: string]: Json };
const MISSING = Symbol("missing");
type Resolved = Json | typeof MISSING;

const plainIndex = /^(0|[1-9][0-9]*)$/;

function parseJson(text: string): Resolved {
  try {
    return JSON.parse(text) as Json;
  } catch {
    return MISSING;
  }
}

function step(current: Resolved, segment: string): Resolved {
  if (current === MISSING || current === null) return MISSING;
  if (segment.startsWith("[") && segment.endsWith("]")) {
    if (!Array.isArray(current)) return MISSING;
    const index = parseInt(segment.slice(1, -1), 10);
    return Number.isNaN(index) || index < 0 || index >= current.length ? MISSING : (current[index] as Json);
  }
  if (Array.isArray(current)) {
    if (!plainIndex.test(segment)) return MISSING;
    const index = Number(segment);
    return index < current.length ? (current[index] as Json) : MISSING;
  }
  if (typeof current === "object" && Object.prototype.hasOwnProperty.call(current, segment)) {
    return (current as Record<string, Json>)[segment] as Json;
  }
  return MISSING;
}

function resolve(message: KafkaMessage, field: readonly string[]): Resolved {
  const [first = "", ...rest] = field;
  const part = first.toLowerCase();
  if (rest.length === 0) {
    switch (part) {
      case "key":
        return message.key ?? MISSING;
      case "value":
        return message.value;
      case "partition":
        return message.partition;
      case "offset":
        return message.offset;
      case "timestamp":
        return message.timestamp;
      case "topic":
        return message.topic;
      default:
        return MISSING;
    }
  }
  let root: Resolved;
  if (part === "value") root = parseJson(message.value);
  else if (part === "key" && message.key) root = parseJson(message.key);
  else return MISSING;
  return rest.reduce(step, root);
}

function textForm(value: Resolved): string | null {
  if (value === MISSING) return null;
  if (value === null) return "null";
  if (typeof value === "string") return value;
  if (typeof value === "number") return String(value);
  if (typeof value === "boolean") return value ? "true" : "false";
  if (Array.isArray(value)) return value.map((element) => (element === null ? "" : textForm(element as Json))).join(",");
  return JSON.stringify(value);
}

const decimal = /^[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?$/;
const infinity = /^[+-]?Infinity$/;
const prefixedInteger = /^0([xX][0-9a-fA-F]+|[oO][0-7]+|[bB][01]+)$/;

/** A text read as a number the way the query language reads one, or undefined when it is none. */
export function readNumber(text: string): number | undefined {
  const trimmed = text.trim();
  if (trimmed === "") return 0;
  if (decimal.test(trimmed) || infinity.test(trimmed) || prefixedInteger.test(trimmed)) return Number(trimmed);
  return undefined;
}

function numberForm(value: Resolved): number | undefined {
  if (value === MISSING) return undefined;
  if (typeof value === "number") return value;
  if (typeof value === "boolean") return value ? 1 : 0;
  if (value === null) return 0;
  if (typeof value === "string") return readNumber(value);
  if (Array.isArray(value)) return readNumber(textForm(value) ?? "");
  return undefined;
}

export function evaluateFieldCondition(message: KafkaMessage, condition: FieldCondition): boolean {
  const resolved = resolve(message, condition.field);
  if (condition.type === "function") {
    const text = (resolved === MISSING || resolved === null ? "" : (textForm(resolved) ?? "")).toLowerCase();
    const argument = condition.argument.toLowerCase();
    if (condition.name === "CONTAINS") return text.includes(argument);
    if (condition.name === "STARTS_WITH") return text.startsWith(argument);
    return text.endsWith(argument);
  }
  const { operator, value } = condition;
  if (operator === "=" || operator === "!=") {
    const equal = textForm(resolved) === textForm(value);
    return operator === "=" ? equal : !equal;
  }
  const left = numberForm(resolved);
  const right = numberForm(value);
  if (left === undefined || right === undefined) return false;
  if (operator === ">") return left > right;
  if (operator === "<") return left < right;
  if (operator === ">=") return left >= right;
  return left <= right;
}
