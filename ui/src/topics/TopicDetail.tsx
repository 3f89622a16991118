import { useEffect, useState } from "react";
import { Code, Database, FileText, HardDrive, Loader2, MessageSquare, RefreshCw, Send, Settings } from "lucide-react";
import type { TopicDetails } from "@/backend";
import { appActivityLog, useActivityLog } from "@/activity-log";
import { Badge } from "@/components/badge";
import { Button } from "@/components/button";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/tabs";
import { isClusterReadOnly, useClusters } from "@/clusters";
import { formatPartialTotal, PARTIAL_COUNT_TITLE } from "@/lib/unknown-number";
import { topicDetailSaveLog } from "./activity";
import { openTopicInQueryEditor } from "./open-in-query-editor";
import { PublishTab } from "./PublishTab";
import { topicMessageCount } from "./topic-counts";
import { TopicConfigEditor } from "./TopicConfigEditor";
import { useTopicConfig, type TopicConfigEditorModel } from "./use-topic-config";
import { useTopicDetails } from "./use-topic-details";

export interface TopicDetailProps {
  readonly clusterId: string;
  readonly topicName: string;
  readonly isConnected: boolean;
}

export function TopicDetail({ clusterId, topicName, isConnected }: TopicDetailProps) {
  useClusters(); // the read-only mark is read on every render, so redraw when a cluster changes
  const readOnly = isClusterReadOnly(clusterId);
  const [tab, setTab] = useState(() => (isClusterReadOnly(clusterId) ? "config" : "publish"));
  const details = useTopicDetails(clusterId, topicName, isConnected);
  const log = useActivityLog(appActivityLog);
  const config = useTopicConfig({ clusterId, topicName, log: topicDetailSaveLog(log) });
  // Kafka refuses writes to its own topics, so they get no publish form.
  const canPublish = !readOnly && details.value?.isInternal !== true;
  const shownTab = canPublish ? tab : "config";
  const { loaded: configLoaded } = config.model;
  const loadConfig = config.load;
  useEffect(() => {
    if (isConnected && shownTab === "config" && !configLoaded) void loadConfig(topicName);
    // Only when the tab is shown; a failed load waits for "Refresh" or the next showing.
  }, [isConnected, shownTab]);

  if (!isConnected) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-2 text-muted-foreground">
        <FileText className="size-10 opacity-50" />
        <p className="text-sm">Connect to cluster to view topic details</p>
      </div>
    );
  }
  if (details.loading && !details.value) {
    return (
      <div className="flex h-full items-center justify-center gap-2 text-muted-foreground">
        <Loader2 className="size-5 animate-spin" />
        <span className="text-sm">Loading topic details...</span>
      </div>
    );
  }
  if (details.error) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-3">
        <p className="text-sm text-destructive">{details.error}</p>
        <Button variant="outline" size="sm" onClick={() => void details.load()}>
          Retry
        </Button>
      </div>
    );
  }
  return (
    <div className="flex h-full flex-col gap-4 overflow-auto p-4">
      <header className="flex items-center gap-3">
        <FileText className="size-6 text-cyan-500" />
        <h2 className="text-xl font-semibold">{topicName}</h2>
        {details.value && (
          <>
            <span className="flex items-center gap-1 text-sm text-muted-foreground">
              <Database className="size-4" />
              {details.value.partitionCount} partitions
            </span>
            <span className="flex items-center gap-1 text-sm text-muted-foreground">
              <HardDrive className="size-4" />
              {details.value.replicationFactor} replicas
            </span>
            <MessageCount details={details.value} />
            {details.value.isInternal && <Badge className="bg-yellow-500/15 text-yellow-600 dark:text-yellow-400">Internal</Badge>}
            {details.value.offlinePartitions > 0 && (
              <Badge className="bg-red-500/15 text-red-600 dark:text-red-400" title="Partitions without a leader">{`${details.value.offlinePartitions} offline`}</Badge>
            )}
            {details.value.underReplicatedPartitions > 0 && (
              <Badge className="bg-yellow-500/15 text-yellow-600 dark:text-yellow-400" title="Partitions with fewer in-sync replicas than replicas">
                {`${details.value.underReplicatedPartitions} under-replicated`}
              </Badge>
            )}
          </>
        )}
        <Button variant="outline" size="sm" className="ml-auto" onClick={() => openTopicInQueryEditor(clusterId, topicName, log)}>
          <Code />
          Open in Query Editor
        </Button>
      </header>
      <Tabs value={shownTab} onValueChange={(value) => setTab(String(value))}>
        <TabsList>
          {canPublish && (
            <TabsTrigger value="publish">
              <Send />
              Publish
            </TabsTrigger>
          )}
          <TabsTrigger value="config">
            <Settings />
            Config
          </TabsTrigger>
        </TabsList>
        {canPublish && (
          <TabsContent value="publish" className="pt-2">
            <PublishTab clusterId={clusterId} topicName={topicName} />
          </TabsContent>
        )}
        <TabsContent value="config" className="pt-2">
          <ConfigTab model={config.model} readOnly={readOnly} onRefresh={() => void loadConfig(topicName)} />
        </TabsContent>
      </Tabs>
    </div>
  );
}

function MessageCount({ details }: { readonly details: TopicDetails }) {
  const { total, complete } = topicMessageCount(details);
  const shown = formatPartialTotal(total, complete, (n) => n.toLocaleString(), PARTIAL_COUNT_TITLE);
  return (
    <span data-count="messages" className="flex items-center gap-1 text-sm text-muted-foreground" title={shown.title}>
      <MessageSquare className="size-4" />
      {`${shown.text} messages`}
    </span>
  );
}

interface ConfigTabProps {
  readonly model: TopicConfigEditorModel;
  readonly readOnly: boolean;
  readonly onRefresh: () => void;
}

function ConfigTab({ model, readOnly, onRefresh }: ConfigTabProps) {
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center justify-between">
        <h3 className="text-base font-semibold">Topic Configuration</h3>
        <Button variant="outline" size="sm" disabled={model.loading} onClick={onRefresh}>
          <RefreshCw className={model.loading ? "animate-spin" : undefined} />
          Refresh
        </Button>
      </div>
      {model.loadError && (
        <div role="alert" className="rounded-md border border-red-500/50 bg-red-500/10 p-3 text-sm text-red-600 dark:text-red-400">
          {model.loadError}
        </div>
      )}
      {model.loading ? (
        <div className="flex items-center gap-2 text-sm text-muted-foreground">
          <Loader2 className="size-4 animate-spin" />
          Loading configuration...
        </div>
      ) : (
        <TopicConfigEditor model={model} readOnly={readOnly} />
      )}
    </div>
  );
}
