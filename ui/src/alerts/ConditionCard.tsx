import { X } from "lucide-react";
import { Button, Input } from "@/components";
import type { MatchOperator, MessageFilter } from "@/topic-browser/filters";
import { conditionCatalogue } from "./condition-catalogue";

const operators: readonly { value: MatchOperator; label: string }[] = [
  { value: "contains", label: "contains" },
  { value: "equals", label: "equals" },
  { value: "startsWith", label: "starts with" },
  { value: "endsWith", label: "ends with" },
  { value: "regex", label: "regex" },
];

function OperatorPicker({ value, onChange }: { value?: MatchOperator; onChange: (op: MatchOperator) => void }) {
  return (
    <select aria-label="Operator" className="rounded border bg-background px-2 py-1 text-sm" value={value ?? "contains"}
      onChange={(e) => onChange(e.target.value as MatchOperator)}>
      {operators.map((o) => <option key={o.value} value={o.value}>{o.label}</option>)}
    </select>
  );
}

export interface ConditionCardProps {
  readonly condition: MessageFilter;
  readonly onChange: (next: MessageFilter) => void;
  readonly onRemove: () => void;
}

export function ConditionCard({ condition: c, onChange, onRemove }: ConditionCardProps) {
  const kind = conditionCatalogue.find((k) => k.type === c.type);
  const Icon = kind?.icon;
  const set = (fields: Partial<MessageFilter>) => onChange({ ...c, ...fields });
  return (
    <div className="flex flex-col gap-2 rounded-md border p-3" data-testid="condition-card">
      <div className="flex items-center gap-2 text-sm font-medium">
        {Icon && <Icon className="size-4" />}
        {kind?.label ?? c.label}
        <Button className="ml-auto" size="icon-sm" variant="ghost" title="Remove condition" aria-label="Remove condition" onClick={onRemove}><X /></Button>
      </div>
      {(c.type === "text" || c.type === "key") && (
        <div className="flex gap-2">
          <OperatorPicker value={c.operator} onChange={(operator) => set({ operator })} />
          <Input aria-label="Value" placeholder="Search text" value={c.value ?? ""} onChange={(e) => set({ value: e.target.value })} />
        </div>
      )}
      {c.type === "jsonPath" && (
        <Input aria-label="JSON path" placeholder="$.status = 'error'" value={c.value ?? ""} onChange={(e) => set({ value: e.target.value })} />
      )}
      {c.type === "partition" && (
        <Input aria-label="Partition" type="number" min={0} value={c.partition ?? ""}
          onChange={(e) => set({ partition: e.target.value === "" ? undefined : Number.parseInt(e.target.value, 10) })} />
      )}
      {c.type === "isJson" && (
        <div className="flex gap-2">
          <Button size="sm" variant={c.boolValue !== false ? "default" : "outline"} onClick={() => set({ boolValue: true })}>JSON only</Button>
          <Button size="sm" variant={c.boolValue === false ? "default" : "outline"} onClick={() => set({ boolValue: false })}>Non-JSON only</Button>
        </div>
      )}
      {c.type === "header" && (
        <div className="flex gap-2">
          <Input aria-label="Header key" placeholder="Header key" value={c.headerKey ?? ""} onChange={(e) => set({ headerKey: e.target.value })} />
          <OperatorPicker value={c.operator} onChange={(operator) => set({ operator })} />
          <Input aria-label="Header value" placeholder="Header value (optional)" value={c.headerValue ?? ""} onChange={(e) => set({ headerValue: e.target.value })} />
        </div>
      )}
    </div>
  );
}
