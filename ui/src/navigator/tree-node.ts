import type { BrokerInfo, ConsumerGroup, Topic } from "@/backend";
import type { Tab } from "@/app-shell/tabs/tab";
import { isConnected, type ClusterRecord, type ConnectionState } from "@/clusters/cluster-store";
import type { AlertDefinitionSummary, LegacyAlertSummary, QueryFileSummary } from "@/clusters/query-files-and-alerts";
import type { ActiveConsumerEntry } from "@/consumers/registries";
import { sortedByName } from "@/lib/name-order";
import type { TreeNodeBase } from "@/tree";

export type NodeType =
  | "cluster"
  | "category"
  | "topic"
  | "consumerGroup"
  | "broker"
  | "alert"
  | "queryFile"
  | "activeConsumer"
  | "openTab"
  | "actionButton";

export type CategoryType = "queryEditor" | "consumers" | "topics" | "consumerGroups" | "brokers" | "alerts";

/** What the navigator reads of a node; which fields are set depends on the node's type. */
export interface NodeMetadata {
  readonly clusterId: string;
  readonly isConnected?: boolean;
  readonly isConnecting?: boolean;
  readonly isReconnecting?: boolean;
  /** Why the last connect failed, while the cluster is in the failed state. */
  readonly connectError?: string;
  readonly color?: string;
  readonly readOnly?: boolean;
  readonly categoryType?: CategoryType;
  readonly itemCount?: number;
  readonly topicName?: string;
  readonly partitionCount?: number;
  readonly isInternal?: boolean;
  readonly groupId?: string;
  readonly totalLag?: number;
  readonly brokerId?: number;
  readonly host?: string;
  readonly port?: number;
  readonly isController?: boolean;
  readonly alertId?: string;
  readonly enabled?: boolean;
  readonly sourceQueryFileId?: string;
  readonly triggeredCount?: number;
  readonly unreadCount?: number;
  /** An alert kept under the old key: matched, but never changed. */
  readonly isLegacy?: boolean;
  readonly fileId?: string;
  readonly name?: string;
  readonly hasAlerts?: boolean;
  readonly consumerId?: string;
  readonly source?: ActiveConsumerEntry["source"];
  readonly messageCount?: number;
  readonly tabId?: string;
  readonly actionType?: "newQuery";
}

export interface TreeNode extends TreeNodeBase {
  readonly type: NodeType;
  readonly metadata: NodeMetadata;
}

// Ids ---------------------------------------------------------------------------------------------

export const clusterNodeId = (clusterId: string) => `cluster:${clusterId}`;
export const categoryNodeId = (clusterId: string, category: CategoryType) => `category:${clusterId}:${category}`;
export const topicNodeId = (clusterId: string, topic: string) => `topic:${clusterId}:${topic}`;
export const newQueryNodeId = (clusterId: string) => `action:${clusterId}:newQuery`;

/** The second part of a node id; a node id with fewer than two parts has no cluster. */
export function clusterIdOfNode(nodeId: string): string | undefined {
  const parts = nodeId.split(":");
  return parts.length >= 2 && parts[1] !== "" ? parts[1] : undefined;
}

// Nodes -------------------------------------------------------------------------------------------

export function clusterNode(cluster: ClusterRecord, state: ConnectionState | undefined): TreeNode {
  const connected = isConnected(state);
  return {
    id: clusterNodeId(cluster.id),
    type: "cluster",
    name: cluster.name,
    icon: connected ? "Database" : "DatabaseBackup",
    hasChildren: true,
    metadata: {
      clusterId: cluster.id,
      isConnected: connected,
      isConnecting: state?.status === "connecting",
      isReconnecting: state?.status === "reconnecting",
      ...(state?.status === "error" && { connectError: state.error ?? "" }),
      ...(cluster.color && { color: cluster.color }),
      readOnly: cluster.readOnly,
    },
  };
}

export interface CategoryCounts {
  readonly queryFiles: number;
  readonly consumers: number;
  /** The backend's counts are missing until their list arrives. */
  readonly topics?: number;
  readonly consumerGroups?: number;
  readonly brokers?: number;
  readonly alerts: number;
}

const categories: readonly { type: CategoryType; name: string; icon: string; count: keyof CategoryCounts; alwaysOpen?: true }[] = [
  { type: "queryEditor", name: "Query Editor", icon: "Code", count: "queryFiles", alwaysOpen: true },
  { type: "consumers", name: "Active Consumers", icon: "Play", count: "consumers", alwaysOpen: true },
  { type: "topics", name: "Topics", icon: "FileText", count: "topics" },
  { type: "consumerGroups", name: "Consumer Groups", icon: "Users", count: "consumerGroups" },
  { type: "brokers", name: "Brokers", icon: "Server", count: "brokers" },
  { type: "alerts", name: "Alerts", icon: "Bell", count: "alerts" },
];

/**
 * A cluster's categories in display order; Active Consumers only while consumers run. A category whose
 * count is not known yet may have children, and shows no count.
 */
export function categoryNodes(clusterId: string, counts: CategoryCounts): TreeNode[] {
  return categories
    .filter((category) => category.type !== "consumers" || counts.consumers > 0)
    .map((category) => {
      const itemCount = counts[category.count];
      return {
        id: categoryNodeId(clusterId, category.type),
        type: "category",
        name: category.name,
        icon: category.icon,
        hasChildren: category.alwaysOpen === true || itemCount === undefined || itemCount > 0,
        metadata: { clusterId, categoryType: category.type, ...(itemCount !== undefined && { itemCount }) },
      };
    });
}

/** Internal topics first, each group in the user's name order. */
export function topicNodes(
  clusterId: string,
  topics: readonly Pick<Topic, "name" | "partitionCount" | "isInternal">[],
  openTabsByTopic: ReadonlyMap<string, number>,
): TreeNode[] {
  const sorted = sortedByName(topics, (topic) => topic.name, (topic) => topic.isInternal);
  return sorted.map((topic) => ({
    id: topicNodeId(clusterId, topic.name),
    type: "topic",
    name: topic.name,
    icon: topic.isInternal ? "FileLock" : "FileText",
    hasChildren: (openTabsByTopic.get(topic.name) ?? 0) > 0,
    metadata: { clusterId, topicName: topic.name, partitionCount: topic.partitionCount, isInternal: topic.isInternal },
  }));
}

const groupIcons: Readonly<Record<string, string>> = {
  Empty: "UserX",
  Stable: "UserCheck",
  PreparingRebalance: "RefreshCw",
  CompletingRebalance: "RefreshCw",
};

type GroupSummary = Pick<ConsumerGroup, "groupId" | "state" | "totalLag">;

/** A group's row opens its tab; it has no children to expand. */
export function consumerGroupNode(clusterId: string, group: GroupSummary): TreeNode {
  return {
    id: `consumerGroup:${clusterId}:${group.groupId}`,
    type: "consumerGroup",
    name: group.groupId,
    icon: Object.hasOwn(groupIcons, group.state) ? groupIcons[group.state]! : "Users",
    hasChildren: false,
    metadata: { clusterId, groupId: group.groupId, totalLag: group.totalLag ?? undefined },
  };
}

/** The groups in the user's name order. */
export function consumerGroupNodes(clusterId: string, groups: readonly GroupSummary[]): TreeNode[] {
  return sortedByName(groups, (group) => group.groupId).map((group) => consumerGroupNode(clusterId, group));
}

export function brokerNode(clusterId: string, broker: Pick<BrokerInfo, "id" | "host" | "port" | "isController">): TreeNode {
  return {
    id: `broker:${clusterId}:${broker.id}`,
    type: "broker",
    name: broker.isController ? `Broker ${broker.id} (Controller)` : `Broker ${broker.id}`,
    icon: broker.isController ? "Crown" : "Server",
    hasChildren: false,
    metadata: { clusterId, brokerId: broker.id, host: broker.host, port: broker.port, isController: broker.isController },
  };
}

export function alertNodes(
  clusterId: string,
  definitions: readonly AlertDefinitionSummary[],
  legacy: readonly LegacyAlertSummary[],
): TreeNode[] {
  const node = (alert: LegacyAlertSummary, metadata: Partial<NodeMetadata>): TreeNode => ({
    id: `alert:${clusterId}:${alert.id}`,
    type: "alert",
    name: alert.name,
    icon: alert.enabled ? "Bell" : "BellOff",
    hasChildren: false,
    metadata: { clusterId, alertId: alert.id, enabled: alert.enabled, ...metadata },
  });
  return [
    ...definitions.map((alert) =>
      node(alert, {
        triggeredCount: alert.triggeredCount,
        unreadCount: alert.unreadCount,
        ...(alert.sourceQueryFileId !== undefined && { sourceQueryFileId: alert.sourceQueryFileId }),
      }),
    ),
    ...legacy.map((alert) => node(alert, { isLegacy: true })),
  ];
}

/** The cluster's files in store order, then the "New Query" button. */
export function queryFileNodes(clusterId: string, files: readonly QueryFileSummary[]): TreeNode[] {
  return [
    ...files.map<TreeNode>((file) => ({
      id: `queryFile:${clusterId}:${file.id}`,
      type: "queryFile",
      name: file.name,
      icon: "FileCode",
      hasChildren: false,
      metadata: { clusterId, fileId: file.id, name: file.name, hasAlerts: file.hasAlerts },
    })),
    {
      id: newQueryNodeId(clusterId),
      type: "actionButton",
      name: "New Query",
      icon: "FilePlus",
      hasChildren: false,
      metadata: { clusterId, actionType: "newQuery" },
    },
  ];
}

export function activeConsumerNodes(clusterId: string, consumers: Iterable<ActiveConsumerEntry>): TreeNode[] {
  return [...consumers]
    .filter((consumer) => consumer.clusterId === clusterId)
    .map((consumer) => ({
      id: `activeConsumer:${clusterId}:${consumer.id}`,
      type: "activeConsumer",
      name: consumer.topic,
      icon: consumer.source === "alert" ? "Bell" : "Play",
      hasChildren: false,
      metadata: { clusterId, consumerId: consumer.id, topicName: consumer.topic, source: consumer.source, messageCount: consumer.messageCount },
    }));
}

/** The open topic-browser tabs of a cluster, each with the topic it browses. */
export function topicBrowserTabs(tabs: readonly Tab[], clusterId?: string): (Tab & { readonly topicName: string })[] {
  return tabs.flatMap((tab) => {
    const topicName = tab.metadata?.topicName;
    if (tab.type !== "topicBrowser" || topicName === undefined) return [];
    if (clusterId !== undefined && tab.clusterId !== clusterId) return [];
    return [{ ...tab, topicName }];
  });
}

export function openTabNodes(clusterId: string, topic: string, tabs: readonly Tab[]): TreeNode[] {
  return topicBrowserTabs(tabs, clusterId)
    .filter((tab) => tab.topicName === topic)
    .map((tab) => ({
      id: `openTab:${clusterId}:${tab.id}`,
      type: "openTab",
      name: tab.title,
      icon: "FileText",
      hasChildren: false,
      metadata: { clusterId, tabId: tab.id, topicName: topic },
    }));
}

export function openTabCountsByTopic(clusterId: string, tabs: readonly Tab[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const tab of topicBrowserTabs(tabs, clusterId)) counts.set(tab.topicName, (counts.get(tab.topicName) ?? 0) + 1);
  return counts;
}
