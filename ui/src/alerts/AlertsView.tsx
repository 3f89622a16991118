import { useEffect, useState } from "react";
import { Bell, Plus } from "lucide-react";
import { backend } from "@/backend";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { Badge, Button } from "@/components";
import { AlertBuilder, type AlertBuilderSave } from "./AlertBuilder";
import { AlertRow } from "./AlertRow";
import { alertStore } from "./alert-store";
import type { AlertDefinition } from "./types";
import { useAlertDefinitions, useTriggeredAlerts } from "./use-alerts";

export interface AlertsViewProps {
  readonly clusterId: string;
  readonly isConnected: boolean;
  readonly showBuilder: boolean;
}

type BuilderState = { readonly open: false } | { readonly open: true; readonly editing?: AlertDefinition };

function useTopicNames(clusterId: string, isConnected: boolean): readonly string[] {
  const [names, setNames] = useState<readonly string[]>([]);
  useEffect(() => {
    if (!isConnected) return;
    let current = true;
    backend.listTopics({ clusterId })
      .then((answer) => current && setNames(answer.topics.map((t) => t.name)))
      .catch((error: unknown) => console.error("Failed to load topics for alerts:", error));
    return () => { current = false; };
  }, [clusterId, isConnected]);
  return names;
}

export function AlertsView({ clusterId, isConnected, showBuilder }: AlertsViewProps) {
  const definitions = useAlertDefinitions(clusterId);
  const triggered = useTriggeredAlerts(clusterId);
  const topicNames = useTopicNames(clusterId, isConnected);
  const [builder, setBuilder] = useState<BuilderState>({ open: showBuilder });
  useEffect(() => {
    if (isConnected) alertStore.loadAlerts(clusterId);
  }, [clusterId, isConnected]);

  if (!isConnected) {
    return <div className="flex h-full items-center justify-center text-sm text-muted-foreground">Connect to a cluster to configure alerts</div>;
  }

  const unread = triggered.filter((t) => !t.isRead).length;
  const save = (saved: AlertBuilderSave) => {
    if (builder.open && builder.editing) {
      alertStore.updateAlertDefinition(clusterId, builder.editing.id, saved);
    } else {
      const now = alertStore.now();
      alertStore.addAlertDefinition({ id: `alert-${crypto.randomUUID()}`, clusterId, ...saved, enabled: true, createdAt: now, updatedAt: now });
    }
    setBuilder({ open: false });
  };

  return (
    <div className="relative flex h-full flex-col">
      <header className="flex items-center gap-2 border-b px-4 py-2">
        <h2 className="font-semibold">Message Alerts</h2>
        {unread > 0 && <Badge variant="destructive">{unread}</Badge>}
        <Button className="ml-auto" size="sm" onClick={() => setBuilder({ open: true })}><Plus />Create Alert</Button>
      </header>
      {definitions.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-2 text-muted-foreground">
          <Bell className="size-10" />
          <p className="font-medium">No alerts configured</p>
          <p className="text-sm">Create an alert to get notified when messages match your criteria.</p>
        </div>
      ) : (
        <ul className="flex-1 overflow-auto">
          {definitions.map((d) => {
            const mine = triggered.filter((t) => t.alertId === d.id);
            return (
              <AlertRow
                key={d.id}
                alert={d}
                triggeredCount={mine.length}
                unreadCount={mine.filter((t) => !t.isRead).length}
                onOpenTriggered={() => tabStore.getState().openTriggeredAlerts(clusterId, d.id, d.name)}
                onEdit={() => setBuilder({ open: true, editing: d })}
                onToggle={() => alertStore.toggleAlertDefinition(clusterId, d.id)}
                onDelete={() => alertStore.removeAlertDefinition(clusterId, d.id)}
              />
            );
          })}
        </ul>
      )}
      {builder.open && <AlertBuilder topicNames={topicNames} editing={builder.editing} onSave={save} onCancel={() => setBuilder({ open: false })} />}
    </div>
  );
}
