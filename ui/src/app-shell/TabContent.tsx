import type { ReactNode } from "react";
import { isConnected, useClusters, useConnectionStates } from "@/clusters/cluster-store";
import { tabKey, type Tab } from "./tabs/tab";
import { useTabStore } from "./tabs/tab-store";
import { EmptyContent } from "./EmptyContent";
import { tabViews } from "./tab-views";

function Missing({ text }: { text: string }) {
  return <div className="flex h-full items-center justify-center text-sm text-muted-foreground">{text}</div>;
}

/** The view of one tab, given the key the tab was opened with. */
export function TabView({ tab, connected, clusterName }: { tab: Tab; connected: boolean; clusterName: string }): ReactNode {
  const base = { clusterId: tab.clusterId, isConnected: connected };
  const meta = tab.metadata ?? {};
  const key = tabKey(tab);
  const v = tabViews;
  switch (tab.type) {
    case "topic":
      return key === null ? <Missing text="Topic not found" /> : <v.TopicDetail {...base} topicName={key} />;
    case "topicBrowser":
      return meta.topicName ? <v.TopicBrowser {...base} tabId={tab.id} topicName={meta.topicName} /> : <Missing text="Topic not found" />;
    case "consumerGroup":
      return key === null ? <Missing text="Consumer group not found" /> : <v.ConsumerGroupDetail {...base} groupId={key} />;
    case "broker": {
      const brokerId = Number(key);
      return key !== null && Number.isInteger(brokerId) ? <v.BrokerDetail {...base} brokerId={brokerId} /> : <Missing text="Broker not found" />;
    }
    case "dashboard":
      return <v.ClusterDashboard {...base} clusterName={clusterName} />;
    case "manage":
      return <v.TopicManagement {...base} />;
    case "alerts":
      return <v.AlertsView {...base} showBuilder={meta.showBuilder === "true"} />;
    case "triggeredAlerts":
      return meta.alertId ? (
        <v.TriggeredAlertsView {...base} alertId={meta.alertId} alertName={meta.alertName ?? meta.alertId} />
      ) : (
        <Missing text="Alert not found" />
      );
    case "queryEditor":
      return meta.fileId ? <v.QueryEditor {...base} fileId={meta.fileId} /> : <Missing text="Query file not found" />;
    case "queryFilesOverview":
      return <v.QueryFilesOverview {...base} />;
    case "results":
      return meta.consumerId && meta.topic ? (
        <v.ConsumerResultsView {...base} consumerId={meta.consumerId} topic={meta.topic} />
      ) : (
        <Missing text="Consumer not found" />
      );
    default:
      return <Missing text={`Unknown tab type: ${(tab as Tab).type}`} />;
  }
}

export function TabContent() {
  const tab = useTabStore((state) => state.tabs.find((t) => t.id === state.activeTabId));
  const clusters = useClusters();
  const connectionStates = useConnectionStates();
  if (!tab) return <EmptyContent />;
  const clusterName = clusters.find((cluster) => cluster.id === tab.clusterId)?.name ?? tab.clusterId;
  return <TabView key={tab.id} tab={tab} connected={isConnected(connectionStates.get(tab.clusterId))} clusterName={clusterName} />;
}
