import { Braces, Tag } from "lucide-react";
import { Button, Input } from "@/components";
import type { VirtualColumnType } from "./columns";

export interface ColumnDraft {
  readonly label: string;
  readonly expression: string;
}

const texts = {
  jsonPath: {
    name: "JSON Path",
    placeholder: "user.name",
    hint: 'Dot-notation path into the JSON value, e.g. "user.address.city" or "items.0.id"',
  },
  header: {
    name: "Header",
    placeholder: "x-correlation-id",
    hint: 'Kafka header key to extract, e.g. "x-correlation-id" or "content-type"',
  },
} as const;

export const draftComplete = (draft: ColumnDraft) => draft.label.trim() !== "" && draft.expression.trim() !== "";

export interface AddColumnFormProps {
  readonly type: VirtualColumnType;
  readonly draft: ColumnDraft;
  readonly onDraftChange: (draft: ColumnDraft) => void;
  readonly onAdd: () => void;
  readonly onCancel: () => void;
}

export function AddColumnForm({ type, draft, onDraftChange, onAdd, onCancel }: AddColumnFormProps) {
  const text = texts[type];
  const Icon = type === "jsonPath" ? Braces : Tag;
  const complete = draftComplete(draft);
  return (
    <div className="mt-3 space-y-2 rounded-md border p-3">
      <div className="flex items-center gap-1.5 text-sm font-medium">
        <Icon className="size-4" /> New {text.name} Column
      </div>
      <div className="flex gap-2">
        <Input autoFocus className="h-8" placeholder="Column label" value={draft.label} onChange={(event) => onDraftChange({ ...draft, label: event.currentTarget.value })} />
        <Input
          className="h-8 font-mono"
          placeholder={text.placeholder}
          value={draft.expression}
          onChange={(event) => onDraftChange({ ...draft, expression: event.currentTarget.value })}
          onKeyDown={(event) => {
            if (event.key === "Enter" && complete) onAdd();
            if (event.key === "Escape") onCancel();
          }}
        />
        <Button size="sm" disabled={!complete} onClick={onAdd}>
          Add
        </Button>
        <Button size="sm" variant="ghost" onClick={onCancel}>
          Cancel
        </Button>
      </div>
      <p className="text-xs text-muted-foreground">{text.hint}</p>
    </div>
  );
}
