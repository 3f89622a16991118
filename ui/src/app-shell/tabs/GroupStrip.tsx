import { Database } from "lucide-react";
import { cn } from "@/lib/cn";
import type { TabGroup } from "./tab-groups";

interface GroupStripProps {
  groups: readonly TabGroup[];
  shownClusterId: string | null;
  onChoose(group: TabGroup): void;
}

export function GroupStrip({ groups, shownClusterId, onChoose }: GroupStripProps) {
  return (
    <div className="flex gap-1 overflow-x-auto border-b border-border px-2 py-1">
      {groups.map((group) => {
        const { cluster } = group;
        const shown = cluster.id === shownClusterId;
        return (
          <button
            key={cluster.id}
            type="button"
            aria-pressed={shown}
            title={`${cluster.name} - ${cluster.bootstrapServers.join(", ")}`}
            onClick={() => onChoose(group)}
            className={cn(
              "inline-flex h-6 shrink-0 items-center gap-1.5 rounded-md border px-2 text-xs transition-colors",
              shown ? "border-primary bg-primary text-primary-foreground" : "border-border hover:bg-accent",
            )}
          >
            {cluster.color ? (
              <span className="size-2 rounded-full" style={{ backgroundColor: cluster.color }} aria-hidden="true" />
            ) : (
              <Database className="size-3" aria-hidden="true" />
            )}
            <span>{cluster.name}</span>
            <span className="opacity-70">({group.tabs.length})</span>
          </button>
        );
      })}
    </div>
  );
}
