import type { MessageFilter } from "@/topic-browser/filters";
import type { AlertDefinition } from "./types";

function conditionText(c: MessageFilter): string {
  const operator = c.operator ?? "contains";
  switch (c.type) {
    case "text":
    case "key":
      return c.value ? `${c.type} ${operator} "${c.value}"` : "";
    case "jsonPath":
      return c.value ?? "";
    case "partition":
      return c.partition === undefined ? "" : `partition = ${c.partition}`;
    case "isJson":
      return c.boolValue === false ? "Non-JSON only" : "JSON only";
    case "header":
      if (!c.headerKey) return "";
      return c.headerValue ? `header[${c.headerKey}] ${operator} "${c.headerValue}"` : `header[${c.headerKey}]`;
    default:
      return "";
  }
}

export function conditionSummary(alert: Pick<AlertDefinition, "conditions" | "whereCondition">): string {
  if (alert.conditions && alert.conditions.length > 0) return alert.conditions.map(conditionText).filter(Boolean).join(" AND ");
  return alert.whereCondition ? "DSL condition" : "No conditions";
}

/** A condition the builder counts towards saving. */
export function isCompleteCondition(c: MessageFilter): boolean {
  switch (c.type) {
    case "text":
    case "key":
    case "jsonPath":
      return (c.value ?? "").trim() !== "";
    case "partition":
      return typeof c.partition === "number" && !Number.isNaN(c.partition);
    case "isJson":
      return true;
    case "header":
      return (c.headerKey ?? "").trim() !== "";
    default:
      return false;
  }
}
