import type { KafkaMessage } from "@/backend";
import { isRecord, readStoredJson, removeStored, writeStored } from "@/state/local-storage";

export type BuiltinColumnId = "timestamp" | "offset" | "key" | "badges" | "partition" | "value";
export const builtinColumnIds: readonly BuiltinColumnId[] = ["timestamp", "offset", "key", "badges", "partition", "value"];

export type VirtualColumnType = "jsonPath" | "header";

export interface VirtualColumn {
  readonly id: string;
  readonly label: string;
  readonly type: VirtualColumnType;
  readonly expression: string;
}

export type ColumnEntry =
  | { readonly kind: "builtin"; readonly columnId: BuiltinColumnId; readonly visible: boolean }
  | { readonly kind: "virtual"; readonly column: VirtualColumn; readonly visible: boolean };

export interface ColumnLayout {
  readonly columns: readonly ColumnEntry[];
}

export const defaultColumnLayout: ColumnLayout = {
  columns: [
    { kind: "builtin", columnId: "timestamp", visible: true },
    { kind: "builtin", columnId: "offset", visible: true },
    { kind: "builtin", columnId: "key", visible: true },
    { kind: "builtin", columnId: "badges", visible: true },
    { kind: "builtin", columnId: "partition", visible: false },
    { kind: "builtin", columnId: "value", visible: true },
  ],
};

export function columnLayoutKey(clusterId: string, topicName: string): string {
  return `kafka-columns-${clusterId}:${topicName}`;
}

export function visibleColumns(layout: ColumnLayout): readonly ColumnEntry[] {
  return layout.columns.filter((entry) => entry.visible);
}

const nonEmpty = (value: unknown): value is string => typeof value === "string" && value.trim() !== "";

function readEntry(stored: unknown): ColumnEntry | null {
  if (!isRecord(stored)) return null;
  const visible = stored.visible !== false;
  if (stored.kind === "builtin" && builtinColumnIds.includes(stored.columnId as BuiltinColumnId)) {
    return { kind: "builtin", columnId: stored.columnId as BuiltinColumnId, visible };
  }
  const column = stored.column;
  if (stored.kind !== "virtual" || !isRecord(column)) return null;
  if (typeof column.id !== "string" || !nonEmpty(column.label) || !nonEmpty(column.expression)) return null;
  if (column.type !== "jsonPath" && column.type !== "header") return null;
  return {
    kind: "virtual",
    column: { id: column.id, label: column.label.trim(), type: column.type, expression: column.expression.trim() },
    visible,
  };
}

/** A stored layout read tolerantly: entries that do not read are dropped, missing builtins appended; null when nothing usable is stored. */
export function restoreColumnLayout(stored: unknown): ColumnLayout | null {
  if (!isRecord(stored) || !Array.isArray(stored.columns)) return null;
  const columns: ColumnEntry[] = [];
  const seenBuiltins = new Set<string>();
  for (const entry of stored.columns.map(readEntry)) {
    if (entry === null) continue;
    if (entry.kind === "builtin") {
      if (seenBuiltins.has(entry.columnId)) continue;
      seenBuiltins.add(entry.columnId);
    }
    columns.push(entry);
  }
  for (const entry of defaultColumnLayout.columns) {
    if (entry.kind === "builtin" && !seenBuiltins.has(entry.columnId)) columns.push(entry);
  }
  return { columns };
}

export function readStoredColumnLayout(clusterId: string, topicName: string): ColumnLayout | null {
  return restoreColumnLayout(readStoredJson(columnLayoutKey(clusterId, topicName)));
}

function entryJson(entry: ColumnEntry) {
  if (entry.kind === "builtin") return { kind: entry.kind, columnId: entry.columnId, visible: entry.visible };
  const { id, label, type, expression } = entry.column;
  return { kind: entry.kind, column: { id, label, type, expression }, visible: entry.visible };
}

export function storeColumnLayout(clusterId: string, topicName: string, layout: ColumnLayout): void {
  writeStored(columnLayoutKey(clusterId, topicName), JSON.stringify({ columns: layout.columns.map(entryJson) }));
}

export function forgetColumnLayout(clusterId: string, topicName: string): void {
  removeStored(columnLayoutKey(clusterId, topicName));
}

// Layout changes: each returns a new layout, or the same one when nothing changes.

export function withVisibilityToggled(layout: ColumnLayout, index: number): ColumnLayout {
  const entry = layout.columns[index];
  if (!entry) return layout;
  return { columns: layout.columns.map((current, i) => (i === index ? { ...entry, visible: !entry.visible } : current)) };
}

export function withColumnMoved(layout: ColumnLayout, index: number, direction: "up" | "down"): ColumnLayout {
  const target = direction === "up" ? index - 1 : index + 1;
  if (index < 0 || index >= layout.columns.length || target < 0 || target >= layout.columns.length) return layout;
  const columns = [...layout.columns];
  [columns[index], columns[target]] = [columns[target]!, columns[index]!];
  return { columns };
}

export function withVirtualColumn(layout: ColumnLayout, column: VirtualColumn): ColumnLayout {
  const entry: ColumnEntry = { kind: "virtual", column, visible: true };
  const valueIndex = layout.columns.findIndex((e) => e.kind === "builtin" && e.columnId === "value");
  const columns = [...layout.columns];
  columns.splice(valueIndex === -1 ? columns.length : valueIndex, 0, entry);
  return { columns };
}

export function withVirtualColumnUpdated(layout: ColumnLayout, id: string, label: string, expression: string): ColumnLayout {
  return {
    columns: layout.columns.map((entry) =>
      entry.kind === "virtual" && entry.column.id === id ? { ...entry, column: { ...entry.column, label, expression } } : entry,
    ),
  };
}

export function withoutVirtualColumn(layout: ColumnLayout, id: string): ColumnLayout {
  return { columns: layout.columns.filter((entry) => !(entry.kind === "virtual" && entry.column.id === id)) };
}

function cellText(value: unknown): string {
  if (value === undefined) return "";
  if (value === null) return "null";
  if (typeof value === "string") return value;
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

/** The text of a user column for a message; empty when the path or header leads nowhere. */
export function virtualCellValue(column: VirtualColumn, message: KafkaMessage): string {
  if (column.type === "header") return message.headers.find((header) => header.key === column.expression)?.value ?? "";
  let current: unknown;
  try {
    current = JSON.parse(message.value);
  } catch {
    return "";
  }
  for (const segment of column.expression.split(".")) {
    const index = Number(segment);
    if (Number.isInteger(index) && index >= 0) {
      if (!Array.isArray(current)) return "";
      current = current[index];
    } else if (!isRecord(current)) return "";
    else current = Object.prototype.hasOwnProperty.call(current, segment) ? current[segment] : undefined;
    if (current === undefined) return "";
  }
  return cellText(current);
}
