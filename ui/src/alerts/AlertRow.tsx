import { Bell, BellOff, FileCode, List, Pencil, Trash2 } from "lucide-react";
import { Badge, Button } from "@/components";
import { cn } from "@/lib/cn";
import { conditionSummary } from "./condition-summary";
import type { AlertDefinition } from "./types";

export interface AlertRowProps {
  readonly alert: AlertDefinition;
  readonly triggeredCount: number;
  readonly unreadCount: number;
  readonly onOpenTriggered: () => void;
  readonly onEdit: () => void;
  readonly onToggle: () => void;
  readonly onDelete: () => void;
}

export function AlertRow({ alert, triggeredCount, unreadCount, onOpenTriggered, onEdit, onToggle, onDelete }: AlertRowProps) {
  const fromFile = alert.sourceQueryFileId !== undefined;
  return (
    <li className={cn("flex flex-col gap-1 border-b px-4 py-3", !alert.enabled && "opacity-60")} data-testid="alert-row">
      <div className="flex items-center gap-2">
        <span className={cn("font-medium", !alert.enabled && "text-muted-foreground")}>{alert.name}</span>
        <Badge variant="secondary">{alert.topicName}</Badge>
        {fromFile && <Badge variant="outline"><FileCode />DSL</Badge>}
        {unreadCount > 0 && <Badge variant="destructive">{unreadCount}</Badge>}
        <div className="ml-auto flex items-center gap-1">
          {triggeredCount > 0 && (
            <Button size="icon-sm" variant="ghost" title={`View ${triggeredCount} triggered alerts`} aria-label={`View ${triggeredCount} triggered alerts`} onClick={onOpenTriggered}>
              <List />
            </Button>
          )}
          {!fromFile && (
            <Button size="icon-sm" variant="ghost" title="Edit alert" aria-label="Edit alert" onClick={onEdit}><Pencil /></Button>
          )}
          <Button
            size="icon-sm"
            variant="ghost"
            title={alert.enabled ? "Disable alert" : "Enable alert"}
            aria-label={alert.enabled ? "Disable alert" : "Enable alert"}
            aria-pressed={alert.enabled}
            onClick={onToggle}
          >
            {alert.enabled ? <Bell /> : <BellOff />}
          </Button>
          <Button size="icon-sm" variant="ghost" title="Delete alert" aria-label="Delete alert" onClick={onDelete}><Trash2 /></Button>
        </div>
      </div>
      <code className="truncate text-xs text-muted-foreground">{conditionSummary(alert)}</code>
    </li>
  );
}
