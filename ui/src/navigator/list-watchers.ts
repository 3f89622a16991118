// Keeps the loaded lists in step with state the user interface holds itself, without asking the backend.
import { tabStore } from "@/app-shell/tabs/tab-store";
import { subscribeQueryFilesAndAlerts } from "@/clusters/query-files-and-alerts";
import { consumerRegistries, type ActiveConsumerEntry } from "@/consumers/registries";
import { connectedClusterIds, type ChildLoader } from "./child-loader";
import { categoryNodeId, openTabNodes, topicBrowserTabs, topicNodeId } from "./tree-node";
import { navigatorTree, treeActions } from "./tree-state";

export const CONSUMER_LIST_DELAY_MS = 1000;

const idsOf = (consumers: ReadonlyMap<string, ActiveConsumerEntry>) => [...consumers.keys()].sort().join("\n");

/**
 * A consumer starting or stopping changes the categories at once; message counts, which change with
 * every batch, redraw the consumer lists at most once per second.
 */
export function watchConsumers(loader: ChildLoader): () => void {
  let ids = idsOf(consumerRegistries.getState().activeConsumers);
  let timer: ReturnType<typeof setTimeout> | null = null;
  const rebuildLists = () => {
    for (const clusterId of connectedClusterIds()) loader.rebuildLocalLists(clusterId, ["consumers"]);
  };

  const unsubscribe = consumerRegistries.subscribe((state, previous) => {
    if (state.activeConsumers === previous.activeConsumers) return;
    const next = idsOf(state.activeConsumers);
    if (next !== ids) {
      ids = next;
      for (const clusterId of connectedClusterIds()) loader.rebuildCategories(clusterId);
      rebuildLists();
    } else if (state.activeConsumers.size > 0 && timer === null) {
      timer = setTimeout(() => {
        timer = null;
        rebuildLists();
      }, CONSUMER_LIST_DELAY_MS);
    }
  });
  return () => {
    unsubscribe();
    if (timer !== null) clearTimeout(timer);
  };
}

type BrowsedTopic = readonly [clusterId: string, topicName: string];

function browsedTopics(): { key: string; topics: BrowsedTopic[] } {
  const tabs = topicBrowserTabs(tabStore.getState().tabs);
  return {
    key: JSON.stringify(tabs.map((tab) => [tab.clusterId, tab.topicName, tab.id])),
    topics: tabs.map((tab) => [tab.clusterId, tab.topicName] as const),
  };
}

/** Rebuilds a topic's open-tab rows, and whether its row offers them, from the current tabs. */
function rebuildTopic([clusterId, topicName]: BrowsedTopic): void {
  const tabs = tabStore.getState().tabs;
  const children = openTabNodes(clusterId, topicName, tabs);
  treeActions.setChildren(topicNodeId(clusterId, topicName), children);
  const topicsId = categoryNodeId(clusterId, "topics");
  const topics = navigatorTree.getState().children.get(topicsId);
  const hasChildren = children.length > 0;
  if (topics?.some((node) => node.metadata.topicName === topicName && node.hasChildren !== hasChildren)) {
    treeActions.setChildren(
      topicsId,
      topics.map((node) => (node.metadata.topicName === topicName ? { ...node, hasChildren } : node)),
    );
  }
}

/** Each topic that has a topic-browser tab now, or had one before, gets its open-tab rows rebuilt. */
export function watchTopicBrowserTabs(): () => void {
  let before = browsedTopics();
  return tabStore.subscribe(() => {
    const now = browsedTopics();
    if (now.key === before.key) return;
    const affected = new Map<string, BrowsedTopic>();
    for (const topic of [...before.topics, ...now.topics]) affected.set(JSON.stringify(topic), topic);
    before = now;
    for (const topic of affected.values()) rebuildTopic(topic);
  });
}

/** Files and alerts change in other views too; their counts and loaded lists follow. */
export function watchQueryFilesAndAlerts(loader: ChildLoader): () => void {
  return subscribeQueryFilesAndAlerts(() => {
    for (const clusterId of connectedClusterIds()) {
      loader.rebuildCategories(clusterId);
      loader.rebuildLocalLists(clusterId, ["queryEditor", "alerts"]);
    }
  });
}
