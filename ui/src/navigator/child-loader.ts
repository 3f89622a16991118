import { backend, rejectionText, type ListConsumerGroupsResponse } from "@/backend";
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
  consumerGroupNodes,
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
  /** Fills the cluster node's categories from the three backend lists, called at the same time, each on its own. */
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

type BackendCategory = Extract<CategoryType, "topics" | "consumerGroups" | "brokers">;

/** The counts of the categories the backend lists; a list that never arrived has none. */
type BackendCounts = Readonly<Partial<Record<BackendCategory, number>>>;

/** Shown on the Consumer Groups folder when a broker did not answer its listing. */
export const PARTIAL_GROUPS_TEXT = "Some brokers did not answer: groups they coordinate may be missing";

/** A list as the navigator shows it: its rows, and what it may lack. */
interface Loaded<T> {
  readonly items: T;
  readonly warning?: string;
}

const groupsWarning = (answer: ListConsumerGroupsResponse) => (answer.groupsComplete === false ? { warning: PARTIAL_GROUPS_TEXT } : {});

const backendLists: readonly { category: BackendCategory; count: (clusterId: string) => Promise<Loaded<number>> }[] = [
  { category: "topics", count: async (clusterId) => ({ items: (await backend.listTopics({ clusterId })).topics.length }) },
  {
    category: "consumerGroups",
    count: async (clusterId) => {
      const answer = await backend.listConsumerGroups({ clusterId });
      return { items: answer.groups.length, ...groupsWarning(answer) };
    },
  },
  { category: "brokers", count: async (clusterId) => ({ items: (await backend.listBrokers({ clusterId })).brokers.length }) },
];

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

async function categoryChildren(clusterId: string, category: CategoryType): Promise<Loaded<TreeNode[]>> {
  switch (category) {
    case "topics": {
      const { topics } = await backend.listTopics({ clusterId });
      return { items: topicNodes(clusterId, topics, openTabCountsByTopic(clusterId, tabStore.getState().tabs)) };
    }
    case "consumerGroups": {
      const answer = await backend.listConsumerGroups({ clusterId });
      return { items: consumerGroupNodes(clusterId, answer.groups), ...groupsWarning(answer) };
    }
    case "brokers": {
      const { brokers } = await backend.listBrokers({ clusterId });
      return { items: brokers.map((broker) => brokerNode(clusterId, broker)) };
    }
    default:
      return { items: localChildren(clusterId, category) };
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
  async function load(clusterId: string, nodeId: string, work: () => Promise<Loaded<TreeNode[]>>) {
    const generation = treeGeneration(clusterId);
    const current = () => treeGeneration(clusterId) === generation;
    actions.setLoading(nodeId, true);
    try {
      const loaded = await work();
      if (!current()) return;
      actions.setChildren(nodeId, loaded.items);
      actions.setError(nodeId, loaded.warning ?? null);
    } catch (failure) {
      if (current()) actions.setError(nodeId, rejectionText(failure));
    } finally {
      if (current()) actions.setLoading(nodeId, false);
    }
  }

  /**
   * Asks for the three lists at the same time and shows the categories as soon as the first arrives; each
   * later list fills in its count as it comes. A list that fails marks its own category, keeping the count
   * it had; the cluster is marked only when all three fail, and then keeps the categories it had.
   */
  async function loadClusterCategories(clusterId: string): Promise<void> {
    const generation = treeGeneration(clusterId);
    const current = () => treeGeneration(clusterId) === generation;
    const nodeId = clusterNodeId(clusterId);
    const counts: Partial<Record<BackendCategory, number>> = { ...kept.get(clusterId) };
    const failures: string[] = [];
    actions.setLoading(nodeId, true);
    await Promise.all(
      backendLists.map(async ({ category, count }) => {
        const categoryId = categoryNodeId(clusterId, category);
        actions.setLoading(categoryId, true);
        try {
          const value = await count(clusterId);
          if (!current()) return;
          counts[category] = value.items;
          kept.set(clusterId, { ...counts });
          actions.setChildren(nodeId, categoriesOf(clusterId, counts));
          actions.setError(nodeId, null);
          actions.setError(categoryId, value.warning ?? null);
        } catch (failure) {
          if (!current()) return;
          failures.push(rejectionText(failure));
          actions.setError(categoryId, failures.at(-1)!);
        } finally {
          if (current()) actions.setLoading(categoryId, false);
        }
      }),
    );
    if (!current()) return;
    if (failures.length === backendLists.length) actions.setError(nodeId, failures[0]!);
    actions.setLoading(nodeId, false);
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
        return { items: openTabNodes(clusterId, node.metadata.topicName, tabStore.getState().tabs) };
      }
      return { items: [] };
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
