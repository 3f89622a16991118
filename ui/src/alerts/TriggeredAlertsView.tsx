import { useMemo, useState } from "react";
import { Eye, Mail, MailOpen } from "lucide-react";
import type { KafkaMessage } from "@/backend";
import { Badge, Button } from "@/components";
import { cn } from "@/lib/cn";
import { formatRelativeTime } from "@/query/time-format";
import { alertStore } from "./alert-store";
import { MessageDetailsDialog } from "./MessageDetailsDialog";
import type { TriggeredAlert } from "./types";
import { useTriggeredAlerts } from "./use-alerts";

export interface TriggeredAlertsViewProps {
  readonly clusterId: string;
  readonly alertId: string;
  readonly alertName: string;
}

const localDate = (time: string) => new Date(time).toLocaleDateString();

function preview(value: string): string {
  return value.length > 100 ? `${value.slice(0, 100)}...` : value;
}

function TriggeredRow({ alert, onOpen }: { alert: TriggeredAlert; onOpen: () => void }) {
  const Icon = alert.isRead ? MailOpen : Mail;
  return (
    <li
      className={cn("flex cursor-pointer gap-3 border-b px-4 py-2 hover:bg-muted/50", !alert.isRead && "bg-primary/5")}
      onClick={onOpen}
      data-testid="triggered-alert"
    >
      <Icon className={cn("mt-1 size-4 shrink-0", alert.isRead ? "text-muted-foreground" : "text-primary")} />
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2 text-xs text-muted-foreground">
          <span className="font-medium text-foreground">{alert.topicName}</span>
          <span>P{alert.message.partition}</span>
          <span>@{alert.message.offset}</span>
          <span className="ml-auto">{formatRelativeTime(alert.triggeredAt, new Date(), localDate)}</span>
        </div>
        <p className="line-clamp-2 break-all font-mono text-xs">{preview(alert.message.value)}</p>
        {alert.message.key !== undefined && alert.message.key !== null && <p className="text-xs text-muted-foreground">Key: {alert.message.key}</p>}
      </div>
      <Button size="icon-sm" variant="ghost" title="View message" aria-label="View message" onClick={(e) => { e.stopPropagation(); onOpen(); }}>
        <Eye />
      </Button>
    </li>
  );
}

export function TriggeredAlertsView({ clusterId, alertId, alertName }: TriggeredAlertsViewProps) {
  const all = useTriggeredAlerts(clusterId);
  const [onlyUnread, setOnlyUnread] = useState(false);
  const [message, setMessage] = useState<KafkaMessage | null>(null);
  const mine = useMemo(
    () => all.filter((t) => t.alertId === alertId).sort((a, b) => b.triggeredAt.localeCompare(a.triggeredAt)),
    [all, alertId],
  );
  const unread = mine.filter((t) => !t.isRead);
  const shown = onlyUnread ? unread : mine;
  const open = (t: TriggeredAlert) => {
    setMessage(t.message);
    if (!t.isRead) alertStore.markAsRead(clusterId, t.id);
  };
  return (
    <div className="flex h-full flex-col">
      <header className="flex items-center gap-3 border-b px-4 py-2">
        <h2 className="font-semibold">{alertName}</h2>
        <span className="text-sm text-muted-foreground">{mine.length} triggered</span>
        {unread.length > 0 && <Badge variant="destructive">{unread.length} unread</Badge>}
        <select
          className="ml-auto rounded border bg-background px-2 py-1 text-sm"
          aria-label="Show"
          value={onlyUnread ? "unread" : "all"}
          onChange={(e) => setOnlyUnread(e.target.value === "unread")}
        >
          <option value="all">All ({mine.length})</option>
          <option value="unread">Unread ({unread.length})</option>
        </select>
        {unread.length > 0 && (
          <Button size="sm" variant="outline" onClick={() => unread.forEach((t) => alertStore.markAsRead(clusterId, t.id))}>Mark all read</Button>
        )}
      </header>
      {shown.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-2 text-muted-foreground">
          <Mail className="size-10" />
          <p className="font-medium">No Triggered Alerts</p>
          <p className="text-sm">{onlyUnread ? "All triggered alerts have been read." : "No messages have matched this alert yet."}</p>
        </div>
      ) : (
        <ul className="flex-1 overflow-auto">{shown.map((t) => <TriggeredRow key={t.id} alert={t} onOpen={() => open(t)} />)}</ul>
      )}
      <MessageDetailsDialog message={message} onClose={() => setMessage(null)} />
    </div>
  );
}
