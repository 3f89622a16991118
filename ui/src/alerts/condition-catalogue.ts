import { Braces, FileJson, Hash, KeyRound, Search, Tag, type LucideIcon } from "lucide-react";
import { newFilterId, type FilterType, type MessageFilter } from "@/topic-browser/filters";

export interface ConditionKind {
  readonly type: FilterType;
  readonly icon: LucideIcon;
  readonly label: string;
  readonly description: string;
}

export const conditionCatalogue: readonly ConditionKind[] = [
  { type: "text", icon: Search, label: "Text", description: "Search in key + value" },
  { type: "key", icon: KeyRound, label: "Key", description: "Match message key" },
  { type: "jsonPath", icon: Braces, label: "JSON Path", description: "Query JSON value fields" },
  { type: "partition", icon: Hash, label: "Partition", description: "Filter by partition number" },
  { type: "isJson", icon: FileJson, label: "JSON Only", description: "Show only JSON / non-JSON messages" },
  { type: "header", icon: Tag, label: "Header", description: "Match Kafka header key/value" },
];

export function newCondition(kind: ConditionKind): MessageFilter {
  const base = { id: newFilterId("cond"), type: kind.type, label: kind.label, enabled: true };
  if (kind.type === "isJson") return { ...base, boolValue: true };
  if (kind.type === "text" || kind.type === "key" || kind.type === "header") return { ...base, operator: "contains" };
  return base;
}
