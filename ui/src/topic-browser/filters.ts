import type { KafkaMessage } from "@/backend";
import { evaluateCondition } from "@/query/language";
import { parseJsonPathFilter, type FieldCondition } from "./json-path";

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
const compiledPatterns = new Map<string, RegExp | Error>();

function compile(pattern: string): RegExp | Error {
  let compiled = compiledPatterns.get(pattern);
  if (compiled === undefined) {
    try {
      compiled = new RegExp(pattern, "i");
    } catch (error) {
      compiled = error instanceof Error ? error : new Error(String(error));
    }
    if (compiledPatterns.size > 200) compiledPatterns.clear();
    compiledPatterns.set(pattern, compiled);
  }
  return compiled;
}

/** Why a pattern does not compile as a regular expression, or null when it does. */
export function regexError(pattern: string): string | null {
  const compiled = compile(pattern);
  return compiled instanceof Error ? compiled.message : null;
}

export function matchText(text: string, pattern: string, operator: string | undefined): boolean {
  if (operator === "regex") {
    const compiled = compile(pattern);
    return !(compiled instanceof Error) && compiled.test(text);
  }
  const subject = text.toLowerCase();
  const wanted = pattern.toLowerCase();
  if (operator === "equals") return subject === wanted;
  if (operator === "startsWith") return subject.startsWith(wanted);
  if (operator === "endsWith") return subject.endsWith(wanted);
  return subject.includes(wanted);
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

export function matchesFilter(message: KafkaMessage, filter: MessageFilter): boolean {
  switch (filter.type) {
    case "text": {
      if (!filter.value) return true;
      const { value, operator } = filter;
      return (!!message.key && matchText(message.key, value, operator)) || matchText(message.value, value, operator);
    }
    case "key":
      if (!filter.value) return true;
      return !!message.key && matchText(message.key, filter.value, filter.operator);
    case "jsonPath": {
      if (!filter.value) return true;
      const condition = jsonPathCondition(filter.value);
      return condition === null || evaluateCondition(message, condition);
    }
    case "partition":
      return filter.partition !== undefined && filter.partition === message.partition;
    case "isJson":
      return filter.boolValue === false ? message.valueFormat !== "json" : message.valueFormat === "json";
    case "header": {
      if (!filter.headerKey) return true;
      const headers = message.headers.filter((header) => header.key === filter.headerKey);
      if (headers.length === 0) return false;
      const wanted = filter.headerValue;
      return !wanted || headers.some((header) => matchText(header.value, wanted, filter.operator));
    }
    default:
      return true;
  }
}

/** Every filter of the list matches; `enabled` is the caller's business. */
export function matchesFilters(message: KafkaMessage, filters: readonly MessageFilter[]): boolean {
  return filters.every((filter) => matchesFilter(message, filter));
}
