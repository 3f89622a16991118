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

/** What another view that builds filters from this catalogue draws and starts with differently. */
export interface CatalogueFlavour {
  /** Glyphs that replace the catalogue's own, by filter type. */
  readonly icons: Partial<Record<FilterType, LucideIcon>>;
  /** The operator a new filter of the type starts with; none for types left out. */
  readonly startOperators: Partial<Record<FilterType, MatchOperator>>;
  /** The prefix of a new filter's id. */
  readonly idPrefix: string;
}

export const topicBrowserFlavour: CatalogueFlavour = {
  icons: {},
  startOperators: { text: "contains", key: "contains", jsonPath: "equals" },
  idPrefix: "filter",
};

/** The catalogue in the flavour's glyphs, in the same order. */
export function flavouredCatalogue(flavour: CatalogueFlavour): readonly CatalogueEntry[] {
  return FilterCatalogue.map((entry) => ({ ...entry, icon: flavour.icons[entry.type] ?? entry.icon }));
}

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

export function newCatalogueFilter(type: FilterType, id?: string, flavour: CatalogueFlavour = topicBrowserFlavour): MessageFilter {
  const label = catalogueEntry(type)?.label ?? type;
  const base: MessageFilter = { id: id ?? newFilterId(flavour.idPrefix), type, label, enabled: true };
  if (type === "isJson") return { ...base, boolValue: true };
  const operator = flavour.startOperators[type];
  return operator === undefined ? base : { ...base, operator };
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
