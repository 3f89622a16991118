export type TabType =
  | "topic"
  | "topicBrowser"
  | "consumerGroup"
  | "broker"
  | "dashboard"
  | "manage"
  | "alerts"
  | "triggeredAlerts"
  | "queryEditor"
  | "queryFilesOverview"
  | "results";

export type TabMetadata = Readonly<Record<string, string>>;

export interface Tab {
  /** "tab-" and a random UUID. */
  readonly id: string;
  readonly clusterId: string;
  /** What the tab shows; opening the same node again re-activates the tab. */
  readonly nodeId: string;
  readonly title: string;
  readonly icon: string;
  readonly type: TabType;
  readonly isDirty: boolean;
  readonly closable: boolean;
  readonly hasActiveConsumer: boolean;
  readonly metadata?: TabMetadata;
}

/** What a navigator node offers `openTab`; the navigator's tree nodes are such records. */
export interface OpenableNode {
  readonly id: string;
  readonly type: string;
  readonly name: string;
  readonly metadata?: {
    readonly clusterId?: string;
    readonly topicName?: string;
    readonly groupId?: string;
    readonly brokerId?: number | string;
  };
}

/** The part of a tab its opener decides. */
export type TabOpening = Pick<Tab, "clusterId" | "nodeId" | "title" | "icon" | "type"> & { readonly metadata?: TabMetadata };

/** The tab a navigator node opens, or null for node types without a tab. */
export function tabOfNode(node: OpenableNode): TabOpening | null {
  const clusterId = node.metadata?.clusterId;
  if (clusterId === undefined) return null;
  const base = { clusterId, nodeId: node.id };
  switch (node.type) {
    case "topic":
      return { ...base, type: "topic", icon: "FileText", title: node.metadata?.topicName ?? node.name };
    case "consumerGroup":
      return { ...base, type: "consumerGroup", icon: "Users", title: node.metadata?.groupId ?? node.name };
    case "broker": {
      const brokerId = node.metadata?.brokerId;
      return { ...base, type: "broker", icon: "Server", title: brokerId !== undefined ? `Broker ${brokerId}` : node.name };
    }
    default:
      return null;
  }
}

/**
 * The key a view was opened with: the part of the node id after its kind and cluster, so a rename never
 * changes what the view shows (group ids may themselves hold colons).
 */
export function tabKey(tab: Pick<Tab, "nodeId" | "clusterId" | "type">): string | null {
  const prefix = `${tab.type}:${tab.clusterId}:`;
  return tab.nodeId.startsWith(prefix) ? tab.nodeId.slice(prefix.length) : null;
}
