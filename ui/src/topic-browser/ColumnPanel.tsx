import { useState } from "react";
import { ArrowLeft, Braces, Plus, RotateCcw, Tag } from "lucide-react";
import { Button } from "@/components";
import type { VirtualColumnType } from "./columns";
import { AddColumnForm, type ColumnDraft } from "./AddColumnForm";
import { ColumnRow } from "./ColumnRow";
import { addVirtualColumn, resetColumnLayout, useTopicBrowserTab } from "./store";

export interface ColumnPanelProps {
  readonly tabId: string;
  readonly clusterId: string;
  readonly topicName: string;
  readonly open: boolean;
  readonly onClose: () => void;
}

export function ColumnPanel({ tabId, clusterId, topicName, open, onClose }: ColumnPanelProps) {
  const { columns } = useTopicBrowserTab(tabId).columns;
  const [adding, setAdding] = useState<VirtualColumnType | null>(null);
  const [draft, setDraft] = useState<ColumnDraft>({ label: "", expression: "" });
  const [editing, setEditing] = useState<string | null>(null);
  if (!open) return null;
  const visible = columns.filter((entry) => entry.visible).length;
  const userCount = columns.filter((entry) => entry.kind === "virtual").length;
  const layoutOf = { tabId, clusterId, topicName };

  const add = () => {
    if (!adding) return;
    addVirtualColumn(tabId, clusterId, topicName, {
      id: crypto.randomUUID(),
      label: draft.label.trim(),
      type: adding,
      expression: draft.expression.trim(),
    });
    setAdding(null);
    setDraft({ label: "", expression: "" });
  };

  return (
    <div className="absolute inset-0 z-30 flex flex-col bg-background" aria-label="Columns">
      <div className="flex items-center gap-2 border-b px-3 py-2">
        <Button size="icon-sm" variant="ghost" aria-label="Back" onClick={onClose}>
          <ArrowLeft />
        </Button>
        <h2 className="font-semibold">Columns</h2>
        <span className="text-xs text-muted-foreground">
          {visible} of {columns.length} visible{userCount > 0 && ` · ${userCount} virtual`}
        </span>
        <div className="ml-auto flex gap-1">
          <Button size="sm" variant="ghost" onClick={() => resetColumnLayout(tabId, clusterId, topicName)}>
            <RotateCcw /> Reset
          </Button>
          {adding === null && (
            <>
              <Button size="sm" variant="outline" onClick={() => setAdding("jsonPath")}>
                <Braces /> JSON Path
              </Button>
              <Button size="sm" variant="outline" onClick={() => setAdding("header")}>
                <Tag /> Header
              </Button>
            </>
          )}
          <Button size="sm" onClick={() => setAdding(adding === null ? "jsonPath" : null)}>
            <Plus /> Add Column
          </Button>
        </div>
      </div>
      <div className="flex-1 overflow-auto p-3">
        <ul className="divide-y rounded-md border">
          {columns.map((entry, index) => (
            <ColumnRow
              key={entry.kind === "builtin" ? entry.columnId : entry.column.id}
              layoutOf={layoutOf}
              entry={entry}
              index={index}
              last={index === columns.length - 1}
              editing={entry.kind === "virtual" && editing === entry.column.id}
              onEdit={(id) => setEditing(id)}
            />
          ))}
        </ul>
        {adding !== null && (
          <AddColumnForm type={adding} draft={draft} onDraftChange={setDraft} onAdd={add} onCancel={() => setAdding(null)} />
        )}
      </div>
    </div>
  );
}
