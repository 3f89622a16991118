import { Braces, FileBraces, Hash, Key, Search, Tag, type LucideIcon } from "lucide-react";
import type { VirtualColumn } from "./columns";
import { newFilterId, type FilterType, type MatchOperator, type MessageFilter } from "./filters";

export interface CatalogueEntry {
  readonly type: FilterType;
  readonly icon: LucideIcon;
  readonly label: string;
  readonly description: string;
}

export const FilterCatalogue: readonly CatalogueEntry[] = [
  { type: "text", icon: Search, label: "Text", description: "Search in key + value" },
  { type: "key", icon: Key, label: "Key", description: "Match message key" },
  { type: "jsonPath", icon: Braces, label: "JSON Path", description: "Query JSON value fields" },
  { type: "partition", icon: Hash, label: "Partition", description: "Filter by partition number" },
  { type: "isJson", icon: FileBraces, label: "JSON Only", description: "Show only JSON / non-JSON messages" },
  { type: "header", icon: Tag, label: "Header", description: "Match Kafka header key/value" },
];

export function catalogueEntry(type: string): CatalogueEntry | undefined {
  return FilterCatalogue.find((entry) => entry.type === type);
}

export const matchOperators: readonly { readonly value: MatchOperator; readonly label: string }[] = [
  { value: "contains", label: "contains" },
  { value: "equals", label: "equals" },
  { value: "startsWith", label: "starts with" },
  { value: "endsWith", label: "ends with" },
  { value: "regex", label: "regex" },
];

export function newCatalogueFilter(type: FilterType, id: string = newFilterId()): MessageFilter {
  const label = catalogueEntry(type)?.label ?? type;
  const base: MessageFilter = { id, type, label, enabled: true };
  if (type === "isJson") return { ...base, boolValue: true };
  if (type === "text" || type === "key") return { ...base, operator: "contains" };
  if (type === "jsonPath") return { ...base, operator: "equals" };
  return base;
}

/** A filter that the user completes, made from a user column. */
export function filterFromColumn(column: VirtualColumn, id: string = newFilterId()): MessageFilter {
  if (column.type === "jsonPath") {
    return { id, type: "jsonPath", label: "JSON Path", enabled: true, operator: "equals", value: `value.${column.expression} = ""` };
  }
  return { id, type: "header", label: "Header", enabled: true, headerKey: column.expression };
}

/** A filter on a message's whole key, from the list's context menu. */
export function keyFilter(key: string, id: string = newFilterId()): MessageFilter {
  return { id, type: "key", label: "Key", enabled: true, value: key, operator: "equals" };
}

export function filterSummary(filter: MessageFilter): string {
  switch (filter.type) {
    case "text":
      if (!filter.value) return "Text";
      if (filter.operator === "regex") return `/${filter.value}/`;
      if (filter.operator === "equals") return `= ${filter.value}`;
      return filter.value;
    case "key":
      if (!filter.value) return "Key";
      if (filter.operator === "regex") return `Key: /${filter.value}/`;
      if (filter.operator === "equals") return `Key = ${filter.value}`;
      return `Key: ${filter.value}`;
    case "jsonPath":
      return filter.value || "JSON Path";
    case "partition":
      return filter.partition === undefined ? "Partition" : `P${filter.partition}`;
    case "header":
      if (!filter.headerKey) return "Header";
      return filter.headerValue ? `H: ${filter.headerKey} = ${filter.headerValue}` : `H: ${filter.headerKey}`;
    case "isJson":
      return filter.boolValue === false ? "Non-JSON" : "JSON";
    default:
      return "Filter";
  }
}
