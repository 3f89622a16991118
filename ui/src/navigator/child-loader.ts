import { backend, rejectionText } from "@/backend";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { clusterStore, connectionStateOf, isConnected } from "@/clusters/cluster-store";
import { alertsSource, queryFilesSource } from "@/clusters/query-files-and-alerts";
import { consumerRegistries } from "@/consumers/registries";
import {
  activeConsumerNodes,
  alertNodes,
  brokerNode,
  categoryNodeId,
  categoryNodes,
  clusterIdOfNode,
  clusterNodeId,
  consumerGroupNode,
  openTabCountsByTopic,
  openTabNodes,
  queryFileNodes,
  topicNodes,
  type CategoryType,
  type TreeNode,
} from "./tree-node";
import { navigatorTree, treeActions, treeGeneration, type TreeActions } from "./tree-state";

export type ChildLoaderActions = Pick<TreeActions, "setChildren" | "setLoading" | "setError">;

export interface ChildLoader {
  /** Fills the cluster node's categories from the three backend lists, called at the same time. */
  loadClusterCategories(clusterId: string): Promise<void>;
  loadChildren(node: TreeNode): Promise<void>;
  /** Reloads the categories of every connected cluster at once. */
  handleRefresh(): Promise<void>;
  /** Rebuilds a cluster's categories from the counts of its last category load, without a backend call. */
  rebuildCategories(clusterId: string): void;
  /** Rebuilds the loaded children of categories whose items live in the user interface. */
  rebuildLocalLists(clusterId: string, categories: readonly LocalCategory[]): void;
  /** Forgets the counts kept for the cluster. */
  forget(clusterId: string): void;
}

export type LocalCategory = Extract<CategoryType, "queryEditor" | "consumers" | "alerts">;

interface BackendCounts {
  readonly topics: number;
  readonly consumerGroups: number;
  readonly brokers: number;
}

export function connectedClusterIds(): string[] {
  return [...clusterStore.getState().connectionStates.values()].filter(isConnected).map((state) => state.clusterId);
}

function consumersOf(clusterId: string) {
  return [...consumerRegistries.getState().activeConsumers.values()].filter((consumer) => consumer.clusterId === clusterId);
}

function localChildren(clusterId: string, category: LocalCategory): TreeNode[] {
  switch (category) {
    case "queryEditor":
      return queryFileNodes(clusterId, queryFilesSource().filesFor(clusterId));
    case "consumers":
      return activeConsumerNodes(clusterId, consumersOf(clusterId));
    case "alerts":
      return alertNodes(clusterId, alertsSource().definitionsFor(clusterId), alertsSource().legacyAlertsFor(clusterId));
  }
}

async function categoryChildren(clusterId: string, category: CategoryType): Promise<TreeNode[]> {
  switch (category) {
    case "topics": {
      const { topics } = await backend.listTopics({ clusterId });
      return topicNodes(clusterId, topics, openTabCountsByTopic(clusterId, tabStore.getState().tabs));
    }
    case "consumerGroups": {
      const { groups } = await backend.listConsumerGroups({ clusterId });
      return groups.map((group) => consumerGroupNode(clusterId, group));
    }
    case "brokers": {
      const { brokers } = await backend.listBrokers({ clusterId });
      return brokers.map((broker) => brokerNode(clusterId, broker));
    }
    default:
      return localChildren(clusterId, category);
  }
}

export function createChildLoader(actions: ChildLoaderActions = treeActions): ChildLoader {
  const kept = new Map<string, BackendCounts>();

  const categoriesOf = (clusterId: string, counts: BackendCounts) => {
    const alerts = alertsSource();
    return categoryNodes(clusterId, {
      ...counts,
      queryFiles: queryFilesSource().filesFor(clusterId).length,
      consumers: consumersOf(clusterId).length,
      alerts: alerts.definitionsFor(clusterId).length + alerts.legacyAlertsFor(clusterId).length,
    });
  };

  /** Runs one load of a node; its result is dropped when the cluster's tree was forgotten meanwhile. */
  async function load(clusterId: string, nodeId: string, work: () => Promise<TreeNode[]>, onLoaded?: () => void) {
    const generation = treeGeneration(clusterId);
    const current = () => treeGeneration(clusterId) === generation;
    actions.setLoading(nodeId, true);
    try {
      const children = await work();
      if (!current()) return;
      onLoaded?.();
      actions.setChildren(nodeId, children);
      actions.setError(nodeId, null);
    } catch (failure) {
      if (current()) actions.setError(nodeId, rejectionText(failure));
    } finally {
      if (current()) actions.setLoading(nodeId, false);
    }
  }

  async function loadClusterCategories(clusterId: string): Promise<void> {
    let counts: BackendCounts | undefined;
    await load(
      clusterId,
      clusterNodeId(clusterId),
      async () => {
        const [topics, groups, brokers] = await Promise.all([
          backend.listTopics({ clusterId }),
          backend.listConsumerGroups({ clusterId }),
          backend.listBrokers({ clusterId }),
        ]);
        counts = { topics: topics.topics.length, consumerGroups: groups.groups.length, brokers: brokers.brokers.length };
        return categoriesOf(clusterId, counts);
      },
      () => kept.set(clusterId, counts!),
    );
  }

  async function loadChildren(node: TreeNode): Promise<void> {
    const clusterId = clusterIdOfNode(node.id);
    if (clusterId === undefined) return;
    if (node.type === "cluster") {
      // Its categories come with connecting; asking before would only fail in the backend.
      if (!isConnected(connectionStateOf(clusterId))) return;
      return loadClusterCategories(clusterId);
    }
    actions.setError(node.id, null);
    await load(clusterId, node.id, async () => {
      if (node.type === "category" && node.metadata.categoryType) return categoryChildren(clusterId, node.metadata.categoryType);
      if (node.type === "topic" && node.metadata.topicName !== undefined) {
        return openTabNodes(clusterId, node.metadata.topicName, tabStore.getState().tabs);
      }
      return [];
    });
  }

  return {
    loadClusterCategories,
    loadChildren,
    handleRefresh: async () => {
      await Promise.all(connectedClusterIds().map(loadClusterCategories));
    },
    rebuildCategories: (clusterId) => {
      const counts = kept.get(clusterId);
      if (counts) actions.setChildren(clusterNodeId(clusterId), categoriesOf(clusterId, counts));
    },
    rebuildLocalLists: (clusterId, categories) => {
      const { children } = navigatorTree.getState();
      for (const category of categories) {
        const nodeId = categoryNodeId(clusterId, category);
        if (children.has(nodeId)) actions.setChildren(nodeId, localChildren(clusterId, category));
      }
    },
    forget: (clusterId) => {
      kept.delete(clusterId);
    },
  };
}

/** The node of one category, as the loader and the menus address it. */
export function categoryNode(clusterId: string, category: CategoryType): TreeNode {
  return {
    id: categoryNodeId(clusterId, category),
    type: "category",
    name: category,
    icon: "Folder",
    hasChildren: true,
    metadata: { clusterId, categoryType: category },
  };
}
