import type { ComparisonOperator, DslCondition, DslFunctionName, DslValue } from "@/query/language";

/** The comparison and function nodes of the query language: what a JSON Path filter reads as. */
export type FieldCondition = Extract<DslCondition, { type: "comparison" | "function" }>;

const path = "([A-Za-z0-9_.\\[\\]]+)";
const functionForm = new RegExp(`^${path}\\s+(CONTAINS|STARTS_WITH|ENDS_WITH)\\s+['"](.+)['"]\\s*$`, "is");
const comparisonForm = new RegExp(`^${path}\\s*(=|!=|>=?|<=?)\\s*(.+)$`, "s");
const indexedName = /^([^[\]]+)((?:\[[^\]]*\])+)$/;

/** Splits a path at its dots, and a name with bracketed indexes into the name and one segment per index. */
export function pathSegments(text: string): string[] {
  return text.split(".").flatMap((segment) => {
    const indexed = indexedName.exec(segment);
    if (!indexed) return [segment];
    return [indexed[1] as string, ...(indexed[2] as string).match(/\[[^\]]*\]/g)!];
  });
}

const decimal = /^[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?$/;
const infinity = /^[+-]?Infinity$/;
const prefixedInteger = /^0([xX][0-9a-fA-F]+|[oO][0-7]+|[bB][01]+)$/;

/** A text read as a number the way the query language reads one, or undefined when it is none. */
function readNumber(text: string): number | undefined {
  const trimmed = text.trim();
  if (trimmed === "") return 0;
  if (decimal.test(trimmed) || infinity.test(trimmed) || prefixedInteger.test(trimmed)) return Number(trimmed);
  return undefined;
}

function literal(rest: string): DslValue {
  const text = rest.trim();
  if (text.length >= 2 && `'"`.includes(text[0]!) && `'"`.includes(text[text.length - 1]!)) return text.slice(1, -1);
  if (text === "true") return true;
  if (text === "false") return false;
  return readNumber(text) ?? text;
}

/** A JSON Path filter's expression as a condition, or null when it does not parse. */
export function parseJsonPathFilter(expression: string): FieldCondition | null {
  const text = expression.trim();
  const call = functionForm.exec(text);
  if (call) {
    return {
      type: "function",
      name: (call[2] as string).toUpperCase() as DslFunctionName,
      field: pathSegments(call[1] as string),
      argument: call[3] as string,
    };
  }
  const comparison = comparisonForm.exec(text);
  if (comparison && (comparison[3] as string).trim() !== "") {
    return {
      type: "comparison",
      field: pathSegments(comparison[1] as string),
      operator: comparison[2] as ComparisonOperator,
      value: literal(comparison[3] as string),
    };
  }
  return null;
}
