import type { KafkaMessage } from "@/backend";
import type { MessageMemos } from "@/lib/message-memo";
import { evaluateCondition } from "@/query/language";
import { caselessTest } from "./caseless-text";
import { parseJsonPathFilter, type FieldCondition } from "./json-path";
import { compileLinear, type LinearPattern } from "./linear-regex";

export type FilterType = "text" | "key" | "jsonPath" | "partition" | "isJson" | "header";
export type MatchOperator = "contains" | "equals" | "startsWith" | "endsWith" | "regex";

export interface MessageFilter {
  readonly id: string;
  readonly type: FilterType;
  readonly label: string;
  readonly enabled: boolean;
  readonly value?: string;
  readonly operator?: MatchOperator;
  readonly partition?: number;
  readonly boolValue?: boolean;
  readonly headerKey?: string;
  readonly headerValue?: string;
}

/** "filter-" (or another prefix), the time in milliseconds and up to five random base-36 characters. */
export function newFilterId(prefix = "filter", now: number = Date.now()): string {
  return `${prefix}-${now}-${Math.random().toString(36).slice(2, 7)}`;
}

// Filters are tested once per message, so a pattern is compiled once and reused.
const compiledPatterns = new Map<string, LinearPattern | Error>();

function compile(pattern: string): LinearPattern | Error {
  let compiled = compiledPatterns.get(pattern);
  if (compiled === undefined) {
    compiled = compileLinear(pattern);
    if (compiledPatterns.size > 200) compiledPatterns.clear();
    compiledPatterns.set(pattern, compiled);
  }
  return compiled;
}

/** Why a pattern does not compile as a regular expression, or is one the matching engine refuses; null when neither. */
export function regexError(pattern: string): string | null {
  const compiled = compile(pattern);
  return compiled instanceof Error ? compiled.message : null;
}

/** A test of one text against a filter's pattern under its operator. */
type TextMatcher = (text: string) => boolean;

const never = () => false;

function textMatcher(pattern: string, operator: string | undefined): TextMatcher {
  if (operator === "regex") {
    const compiled = compile(pattern);
    return compiled instanceof Error ? never : (text) => compiled.test(text);
  }
  const comparison = operator === "equals" || operator === "startsWith" || operator === "endsWith" ? operator : "contains";
  return caselessTest(pattern, comparison);
}

export function matchText(text: string, pattern: string, operator: string | undefined): boolean {
  return textMatcher(pattern, operator)(text);
}

// Parsed expressions are kept per text, since one filter is tested against every buffered message.
const parsedExpressions = new Map<string, FieldCondition | null>();

function jsonPathCondition(expression: string): FieldCondition | null {
  if (!parsedExpressions.has(expression)) {
    if (parsedExpressions.size > 200) parsedExpressions.clear();
    parsedExpressions.set(expression, parseJsonPathFilter(expression));
  }
  return parsedExpressions.get(expression) ?? null;
}

/**
 * Why a filter cannot work as written, as the text shown to the user: a regular expression that does not compile
 * (such a filter matches nothing), or a JSON Path expression that does not parse (such a filter is not applied).
 * Null when the filter works; an empty pattern or expression is no problem.
 */
export function filterProblem(filter: MessageFilter): string | null {
  const pattern = filter.type === "header" ? filter.headerValue : filter.value;
  if (filter.type === "jsonPath") {
    return filter.value && jsonPathCondition(filter.value) === null ? "Invalid JSON Path expression: write field.path operator value" : null;
  }
  if (filter.operator !== "regex" || !pattern || !(filter.type === "text" || filter.type === "key" || filter.type === "header")) return null;
  const problem = regexError(pattern);
  return problem === null ? null : `Invalid regular expression: ${problem}`;
}

type MessageTest = (message: KafkaMessage, memos?: MessageMemos) => boolean;

const always: MessageTest = () => true;

function keyTest(matcher: TextMatcher): MessageTest {
  return (message) => !!message.key && matcher(message.key);
}

function headerTest(headerKey: string, wanted: string | undefined, operator: string | undefined): MessageTest {
  const matcher = wanted ? textMatcher(wanted, operator) : null;
  return (message) => message.headers.some((header) => header.key === headerKey && (!matcher || matcher(header.value)));
}

/** A filter as a test of one message: the pattern and the expression are read once. */
function messageTest(filter: MessageFilter): MessageTest {
  switch (filter.type) {
    case "text": {
      if (!filter.value) return always;
      const matcher = textMatcher(filter.value, filter.operator);
      const inKey = keyTest(matcher);
      return (message) => inKey(message) || matcher(message.value);
    }
    case "key":
      return filter.value ? keyTest(textMatcher(filter.value, filter.operator)) : always;
    case "jsonPath": {
      if (!filter.value) return always;
      const condition = jsonPathCondition(filter.value);
      return condition === null ? always : (message, memos) => evaluateCondition(message, condition, memos);
    }
    case "partition": {
      const { partition } = filter;
      return partition === undefined ? never : (message) => message.partition === partition;
    }
    case "isJson":
      return filter.boolValue === false ? (message) => message.valueFormat !== "json" : (message) => message.valueFormat === "json";
    case "header":
      return filter.headerKey ? headerTest(filter.headerKey, filter.headerValue, filter.operator) : always;
    default:
      return always;
  }
}

// Filters are immutable records, so each one is turned into its test once.
const messageTests = new WeakMap<MessageFilter, MessageTest>();

/** `memos` keeps what a JSON Path filter parsed for the next test of the same message. */
export function matchesFilter(message: KafkaMessage, filter: MessageFilter, memos?: MessageMemos): boolean {
  let test = messageTests.get(filter);
  if (test === undefined) messageTests.set(filter, (test = messageTest(filter)));
  return test(message, memos);
}

/** Every filter of the list matches; `enabled` is the caller's business. */
export function matchesFilters(message: KafkaMessage, filters: readonly MessageFilter[], memos?: MessageMemos): boolean {
  for (const filter of filters) if (!matchesFilter(message, filter, memos)) return false;
  return true;
}
