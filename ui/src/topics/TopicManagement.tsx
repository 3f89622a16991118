import { useDeferredValue, useMemo, useState } from "react";
import { Loader2, Plus, RefreshCw } from "lucide-react";
import { appActivityLog, useActivityLog } from "@/activity-log";
import { isClusterReadOnly, useClusters } from "@/clusters";
import { Button } from "@/components/button";
import { Checkbox } from "@/components/checkbox";
import { Input } from "@/components/input";
import { Label } from "@/components/label";
import { topicManagementSaveLog } from "./activity";
import { CreateTopicDialog } from "./CreateTopicDialog";
import { DeleteTopicDialog } from "./DeleteTopicDialog";
import { TopicConfigPanel } from "./TopicConfigPanel";
import { TopicTable } from "./TopicTable";
import { sortedTopics, topicCountText, visibleTopics } from "./topic-list";
import { useTopicConfig } from "./use-topic-config";
import { useTopicManagement } from "./use-topic-management";

export interface TopicManagementProps {
  readonly clusterId: string;
  readonly isConnected: boolean;
}

export function TopicManagement({ clusterId, isConnected }: TopicManagementProps) {
  useClusters(); // redraw when the read-only mark changes
  const readOnly = isClusterReadOnly(clusterId);
  const log = useActivityLog(appActivityLog);
  const manager = useTopicManagement(clusterId, isConnected);
  const [search, setSearch] = useState("");
  const [showInternal, setShowInternal] = useState(false);
  // The field takes each key at once; the table follows when the page has time, so typing never waits for it.
  const query = useDeferredValue(search);
  const sorted = useMemo(() => sortedTopics(manager.topics), [manager.topics]);
  const shown = useMemo(() => visibleTopics(sorted, query, showInternal), [sorted, query, showInternal]);
  const [creating, setCreating] = useState(false);
  const [deleting, setDeleting] = useState<string | null>(null);
  const [panelOpen, setPanelOpen] = useState(false);
  const config = useTopicConfig({
    clusterId,
    log: topicManagementSaveLog(log),
    onSaved: (count, failures) => {
      if (failures.length === 0) manager.setSuccess(`${count} config(s) updated`);
    },
  });

  if (!isConnected) {
    return <div className="flex h-full items-center justify-center text-sm text-muted-foreground">Connect to a cluster to manage topics</div>;
  }

  const configure = async (topicName: string) => {
    setPanelOpen(true);
    const failure = await config.open(topicName);
    if (failure !== null) manager.setError(failure);
  };
  return (
    <div className="relative flex h-full flex-col gap-3 overflow-hidden p-4">
      <header className="flex items-center justify-between">
        <h2 className="text-xl font-semibold">Topic Management</h2>
        {!readOnly && (
          <Button size="sm" onClick={() => setCreating(true)}>
            <Plus />
            Create Topic
          </Button>
        )}
      </header>
      {manager.error && <p className="text-sm text-destructive">{manager.error}</p>}
      {manager.success && <p className="text-sm text-green-600 dark:text-green-400">{manager.success}</p>}
      <div className="flex items-center gap-3">
        <Input placeholder="Search topics..." aria-label="Search topics" value={search} onChange={(e) => setSearch(e.currentTarget.value)} />
        <Label className="flex shrink-0 items-center gap-2">
          <Checkbox checked={showInternal} onCheckedChange={(checked) => setShowInternal(checked === true)} />
          Show internal
        </Label>
        <Button variant="outline" size="sm" disabled={manager.busy} onClick={() => void manager.load()}>
          <RefreshCw className={manager.busy ? "animate-spin" : undefined} />
          Refresh
        </Button>
      </div>
      <div className="min-h-0 flex-1 overflow-x-auto">
        {manager.busy ? (
          <div className="flex justify-center py-8" aria-label="Loading topics">
            <Loader2 className="size-5 animate-spin text-muted-foreground" />
          </div>
        ) : (
          <TopicTable topics={shown} readOnly={readOnly} onConfigure={(name) => void configure(name)} onDelete={setDeleting} />
        )}
      </div>
      <p className="text-sm text-muted-foreground">{topicCountText(shown.length)}</p>
      <CreateTopicDialog
        open={creating}
        busy={manager.busy}
        onOpenChange={setCreating}
        onCreate={async (topic) => {
          const outcome = await manager.create(topic);
          if (outcome.created) setCreating(false);
          return outcome;
        }}
      />
      <DeleteTopicDialog
        topicName={deleting}
        onCancel={() => setDeleting(null)}
        onDelete={() => {
          const name = deleting;
          setDeleting(null);
          if (name !== null) void manager.remove(name);
        }}
      />
      {panelOpen && <TopicConfigPanel model={config.model} readOnly={readOnly} onClose={() => setPanelOpen(false)} />}
    </div>
  );
}
