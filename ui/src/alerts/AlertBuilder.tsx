import { Fragment, useRef, useState } from "react";
import { ArrowLeft, Plus } from "lucide-react";
import { Button, Input, Label } from "@/components";
import { useOutsidePress } from "@/lib/use-outside-press";
import type { MessageFilter } from "@/topic-browser/filters";
import { ConditionCard } from "./ConditionCard";
import { conditionCatalogue, newCondition } from "./condition-catalogue";
import { isCompleteCondition } from "./condition-summary";
import type { AlertDefinition } from "./types";

export interface AlertBuilderSave {
  readonly name: string;
  readonly topicName: string;
  readonly conditions: readonly MessageFilter[];
  readonly offset: "latest" | "earliest";
}

export interface AlertBuilderProps {
  readonly topicNames: readonly string[];
  readonly editing?: AlertDefinition;
  readonly onSave: (alert: AlertBuilderSave) => void;
  readonly onCancel: () => void;
}

function TypeMenu({ onPick, onClose }: { onPick: (index: number) => void; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  useOutsidePress(ref, onClose);
  return (
    <div ref={ref} role="menu" className="absolute right-0 top-full z-10 mt-1 w-64 rounded-md border bg-popover p-1 shadow-md">
      {conditionCatalogue.map((kind, i) => (
        <button key={kind.type} role="menuitem" type="button" className="flex w-full items-start gap-2 rounded px-2 py-1.5 text-left hover:bg-accent" onClick={() => onPick(i)}>
          <kind.icon className="mt-0.5 size-4" />
          <span><span className="block text-sm font-medium">{kind.label}</span><span className="block text-xs text-muted-foreground">{kind.description}</span></span>
        </button>
      ))}
    </div>
  );
}

export function AlertBuilder({ topicNames, editing, onSave, onCancel }: AlertBuilderProps) {
  const [name, setName] = useState(editing?.name ?? "");
  const [topicName, setTopicName] = useState(editing?.topicName ?? "");
  const [offset, setOffset] = useState<"latest" | "earliest">(editing?.offset === "earliest" ? "earliest" : "latest");
  const [conditions, setConditions] = useState<readonly MessageFilter[]>(editing?.conditions ?? []);
  const [menuOpen, setMenuOpen] = useState(false);
  const canSave = name.trim() !== "" && topicName !== "" && conditions.some(isCompleteCondition);
  const save = () => canSave && onSave({ name: name.trim(), topicName, conditions, offset });
  return (
    <div className="absolute inset-0 z-10 flex flex-col bg-background">
      <header className="flex items-center gap-2 border-b px-4 py-2">
        <Button size="icon-sm" variant="ghost" aria-label="Back" onClick={onCancel}><ArrowLeft /></Button>
        <h2 className="font-semibold">{editing ? "Edit Alert" : "Create Alert"}</h2>
        <Button className="ml-auto" variant="outline" size="sm" onClick={onCancel}>Cancel</Button>
        <Button size="sm" disabled={!canSave} onClick={save}>{editing ? "Save" : "Create"}</Button>
      </header>
      <div className="flex flex-1 flex-col gap-4 overflow-auto p-4">
        <div className="flex flex-col gap-1">
          <Label htmlFor="alert-name">Alert Name</Label>
          <Input id="alert-name" autoFocus placeholder="e.g., Error Messages" value={name} onChange={(e) => setName(e.target.value)} />
        </div>
        <div className="flex flex-col gap-1">
          <Label htmlFor="alert-topic">Topic</Label>
          <select id="alert-topic" className="h-9 rounded-md border bg-background px-2 text-sm" value={topicName} onChange={(e) => setTopicName(e.target.value)}>
            <option value="" disabled>Select a topic...</option>
            {topicNames.map((t) => <option key={t} value={t}>{t}</option>)}
          </select>
        </div>
        <div className="flex flex-col gap-1">
          <Label>Start From</Label>
          <div className="flex gap-2">
            <Button size="sm" variant={offset === "latest" ? "default" : "outline"} aria-pressed={offset === "latest"} onClick={() => setOffset("latest")}>Latest</Button>
            <Button size="sm" variant={offset === "earliest" ? "default" : "outline"} aria-pressed={offset === "earliest"} onClick={() => setOffset("earliest")}>Earliest</Button>
          </div>
        </div>
        <div className="relative flex items-center">
          <span className="text-sm font-medium">Conditions{conditions.length > 0 && ` (${conditions.length})`}</span>
          <Button className="ml-auto" size="sm" variant="outline" onClick={() => setMenuOpen((o) => !o)}><Plus />Add Condition</Button>
          {menuOpen && (
            <TypeMenu onClose={() => setMenuOpen(false)} onPick={(i) => {
              setConditions((list) => [...list, newCondition(conditionCatalogue[i])]);
              setMenuOpen(false);
            }} />
          )}
        </div>
        {conditions.length === 0 ? (
          <div className="rounded-md border border-dashed p-6 text-center text-sm text-muted-foreground">
            <p className="font-medium">No conditions yet</p>
            <p>Add conditions to define when this alert triggers</p>
          </div>
        ) : (
          <div className="flex flex-col gap-2">
            {conditions.map((c, i) => (
              <Fragment key={c.id}>
                {i > 0 && <div className="flex items-center gap-2 text-xs text-muted-foreground"><hr className="flex-1 border-dashed" />AND<hr className="flex-1 border-dashed" /></div>}
                <ConditionCard
                  condition={c}
                  onChange={(next) => setConditions((list) => list.map((x) => (x.id === c.id ? next : x)))}
                  onRemove={() => setConditions((list) => list.filter((x) => x.id !== c.id))}
                />
              </Fragment>
            ))}
            <p className="text-xs text-muted-foreground">All conditions are combined with AND — a message must match every condition to trigger the alert.</p>
          </div>
        )}
      </div>
    </div>
  );
}
