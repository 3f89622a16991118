import { useState } from "react";
import { ChevronDown, ChevronUp, Eye, EyeOff, GripVertical, Pencil, Trash2 } from "lucide-react";
import { Badge, Button, IconButton, Input } from "@/components";
import { cn } from "@/lib/cn";
import type { ColumnEntry } from "./columns";
import { draftComplete } from "./AddColumnForm";
import { moveColumn, removeVirtualColumn, toggleColumnVisibility, updateVirtualColumn } from "./store";

const builtinNames: Record<string, { readonly name: string; readonly description: string }> = {
  timestamp: { name: "Time", description: "Message timestamp (CREATE_TIME or LOG_APPEND_TIME)" },
  offset: { name: "Offset", description: "Partition offset of the message" },
  partition: { name: "Partition", description: "Kafka partition number" },
  key: { name: "Key", description: "Message key (used for partitioning and compaction)" },
  value: { name: "Value", description: "Message value / payload preview" },
  badges: { name: "Badges", description: "Status badges (JSON, TRUNCATED, TOMBSTONE, Headers)" },
};

const typeNames = { jsonPath: "JSON Path", header: "Header" } as const;

export interface ColumnRowProps {
  readonly layoutOf: { readonly tabId: string; readonly clusterId: string; readonly topicName: string };
  readonly entry: ColumnEntry;
  readonly index: number;
  readonly last: boolean;
  readonly editing: boolean;
  readonly onEdit: (columnId: string | null) => void;
}

export function ColumnRow({ layoutOf: { tabId, clusterId, topicName }, entry, index, last, editing, onEdit }: ColumnRowProps) {
  const [draft, setDraft] = useState({ label: "", expression: "" });
  const user = entry.kind === "virtual" ? entry.column : null;
  const name = entry.kind === "virtual" ? entry.column.label : (builtinNames[entry.columnId]?.name ?? entry.columnId);
  const description =
    entry.kind === "virtual" ? `${typeNames[entry.column.type]}: ${entry.column.expression}` : builtinNames[entry.columnId]?.description;
  const save = () => {
    if (!user || !draftComplete(draft)) return;
    updateVirtualColumn(tabId, clusterId, topicName, user.id, draft.label.trim(), draft.expression.trim());
    onEdit(null);
  };

  return (
    <li className="flex items-center gap-2 px-2 py-1.5" aria-label={name}>
      <GripVertical className="size-4 shrink-0 text-muted-foreground/50" aria-hidden />
      <IconButton className="size-7" label={entry.visible ? "Hide column" : "Show column"} onClick={() => toggleColumnVisibility(tabId, clusterId, topicName, index)}>
        {entry.visible ? <Eye /> : <EyeOff />}
      </IconButton>
      {editing && user ? (
        <div className="flex flex-1 gap-2">
          <Input autoFocus className="h-8" placeholder="Label" value={draft.label} onChange={(event) => setDraft({ ...draft, label: event.currentTarget.value })} />
          <Input
            className="h-8 font-mono"
            placeholder="Expression"
            value={draft.expression}
            onChange={(event) => setDraft({ ...draft, expression: event.currentTarget.value })}
            onKeyDown={(event) => {
              if (event.key === "Enter") save();
              if (event.key === "Escape") onEdit(null);
            }}
          />
          <Button size="sm" disabled={!draftComplete(draft)} onClick={save}>
            Save
          </Button>
          <Button size="sm" variant="ghost" onClick={() => onEdit(null)}>
            Cancel
          </Button>
        </div>
      ) : (
        <div className="min-w-0 flex-1">
          <div className="flex items-center gap-1.5">
            <span className={cn("text-sm", !entry.visible && "text-muted-foreground line-through opacity-60")}>{name}</span>
            {user && (
              <Badge variant="outline" className={user.type === "jsonPath" ? "border-emerald-500/40 text-emerald-600" : "border-purple-500/40 text-purple-600"}>
                {typeNames[user.type]}
              </Badge>
            )}
          </div>
          {description && <div className={cn("text-xs text-muted-foreground", user && "font-mono")}>{description}</div>}
        </div>
      )}
      {!editing && (
        <>
          <IconButton className="size-7" label="Move up" disabled={index === 0} onClick={() => moveColumn(tabId, clusterId, topicName, index, "up")}>
            <ChevronUp />
          </IconButton>
          <IconButton className="size-7" label="Move down" disabled={last} onClick={() => moveColumn(tabId, clusterId, topicName, index, "down")}>
            <ChevronDown />
          </IconButton>
        </>
      )}
      {user && !editing ? (
        <>
          <IconButton className="size-7"
            label="Edit column"
            onClick={() => {
              setDraft({ label: user.label, expression: user.expression });
              onEdit(user.id);
            }}
          >
            <Pencil />
          </IconButton>
          <IconButton className="size-7"
            label="Remove column"
            onClick={() => {
              removeVirtualColumn(tabId, clusterId, topicName, user.id);
              if (editing) onEdit(null);
            }}
          >
            <Trash2 />
          </IconButton>
        </>
      ) : (
        !editing && <span className="w-[60px] shrink-0" />
      )}
    </li>
  );
}
