import type { ComponentType } from "react";
import { TopicBrowser } from "@/topic-browser";
import { AlertsView, TriggeredAlertsView } from "@/alerts";
import { ConsumerResultsView, QueryEditor, QueryFilesOverview } from "@/query";
import { BrokerDetail } from "@/dashboard/BrokerDetail";
import { ClusterDashboard } from "@/dashboard/ClusterDashboard";
import { ConsumerGroupDetail } from "@/dashboard/ConsumerGroupDetail";
import { TopicDetail } from "@/topics/TopicDetail";
import { TopicManagement } from "@/topics/TopicManagement";

// The views behind the tab types. Each later view replaces its placeholder here.

interface ClusterView {
  readonly clusterId: string;
  /** The tab's cluster counts as connected ("connected" or "reconnecting"). */
  readonly isConnected: boolean;
}

export interface TabViews {
  TopicDetail: ComponentType<ClusterView & { topicName: string }>;
  TopicBrowser: ComponentType<ClusterView & { tabId: string; topicName: string }>;
  ConsumerGroupDetail: ComponentType<ClusterView & { groupId: string }>;
  BrokerDetail: ComponentType<ClusterView & { brokerId: number }>;
  ClusterDashboard: ComponentType<ClusterView & { clusterName: string }>;
  TopicManagement: ComponentType<ClusterView>;
  AlertsView: ComponentType<ClusterView & { showBuilder: boolean }>;
  TriggeredAlertsView: ComponentType<ClusterView & { alertId: string; alertName: string }>;
  QueryEditor: ComponentType<ClusterView & { fileId: string }>;
  QueryFilesOverview: ComponentType<ClusterView>;
  ConsumerResultsView: ComponentType<ClusterView & { consumerId: string; topic: string }>;
}

export const tabViews: TabViews = {
  TopicDetail: (props) => <TopicDetail key={`${props.clusterId}:${props.topicName}`} {...props} />,
  TopicBrowser: (props) => <TopicBrowser key={props.tabId} {...props} />,
  ConsumerGroupDetail: ConsumerGroupDetail,
  BrokerDetail: BrokerDetail,
  ClusterDashboard: ClusterDashboard,
  TopicManagement: (props) => <TopicManagement key={props.clusterId} {...props} />,
  AlertsView,
  TriggeredAlertsView: ({ clusterId, alertId, alertName }) => <TriggeredAlertsView clusterId={clusterId} alertId={alertId} alertName={alertName} />,
  QueryEditor,
  QueryFilesOverview,
  ConsumerResultsView,
};
