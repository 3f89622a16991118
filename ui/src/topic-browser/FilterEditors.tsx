import { Button, Input } from "@/components";
import { filterProblem, type MessageFilter } from "./filters";
import { OperatorPicker } from "./OperatorPicker";
import { updateFilter } from "./store";

type Update = (updates: Partial<MessageFilter>) => void;

function FilterProblem({ filter }: { filter: MessageFilter }) {
  const problem = filterProblem(filter);
  return problem ? (
    <p className="text-xs text-destructive" role="alert">
      {problem}
    </p>
  ) : null;
}

function MatchEditor({ filter, update, placeholder }: { filter: MessageFilter; update: Update; placeholder: string }) {
  return (
    <div className="space-y-1">
      <div className="flex gap-2">
        <OperatorPicker value={filter.operator ?? "contains"} onChange={(operator) => update({ operator })} />
        <Input className="h-8" placeholder={placeholder} value={filter.value ?? ""} onChange={(event) => update({ value: event.currentTarget.value })} />
      </div>
      <FilterProblem filter={filter} />
    </div>
  );
}

function HeaderEditor({ filter, update }: { filter: MessageFilter; update: Update }) {
  return (
    <div className="space-y-1.5">
      <label className="flex items-center gap-2 text-xs">
        <span className="w-10">Key</span>
        <Input className="h-8 font-mono" placeholder="x-correlation-id" value={filter.headerKey ?? ""} onChange={(event) => update({ headerKey: event.currentTarget.value })} />
      </label>
      <div className="flex items-center gap-2 text-xs">
        <span className="w-10">Value</span>
        <OperatorPicker value={filter.operator ?? "contains"} onChange={(operator) => update({ operator })} />
        <Input className="h-8" placeholder="optional value match" value={filter.headerValue ?? ""} onChange={(event) => update({ headerValue: event.currentTarget.value })} />
      </div>
      <FilterProblem filter={filter} />
    </div>
  );
}

export function FilterEditor({ tabId, filter }: { tabId: string; filter: MessageFilter }) {
  const update: Update = (updates) => updateFilter(tabId, filter.id, updates);
  switch (filter.type) {
    case "text":
      return <MatchEditor filter={filter} update={update} placeholder="Search text..." />;
    case "key":
      return <MatchEditor filter={filter} update={update} placeholder="Key pattern..." />;
    case "jsonPath":
      return (
        <div className="space-y-1">
          <Input
            className="h-8 font-mono"
            placeholder="value.status = 'error'"
            aria-invalid={filterProblem(filter) !== null || undefined}
            value={filter.value ?? ""}
            onChange={(event) => update({ value: event.currentTarget.value })}
          />
          <FilterProblem filter={filter} />
          <p className="text-xs text-muted-foreground">
            Syntax: <code className="font-mono">field.path operator value</code>, e.g. <code className="font-mono">value.user.id = 42</code> or{" "}
            <code className="font-mono">value.tags CONTAINS 'urgent'</code>
          </p>
        </div>
      );
    case "partition":
      return (
        <Input
          type="number"
          min={0}
          className="h-8 w-[140px]"
          placeholder="Partition number"
          value={filter.partition ?? ""}
          onChange={(event) => {
            const partition = parseInt(event.currentTarget.value, 10);
            update({ partition: Number.isNaN(partition) ? undefined : partition });
          }}
        />
      );
    case "isJson":
      return (
        <div className="flex gap-2">
          <Button size="sm" variant={filter.boolValue === false ? "outline" : "default"} onClick={() => update({ boolValue: true })}>
            JSON only
          </Button>
          <Button size="sm" variant={filter.boolValue === false ? "default" : "outline"} onClick={() => update({ boolValue: false })}>
            Non-JSON only
          </Button>
        </div>
      );
    case "header":
      return <HeaderEditor filter={filter} update={update} />;
    default:
      return null;
  }
}
