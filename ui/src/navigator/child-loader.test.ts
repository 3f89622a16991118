import { afterEach, describe, expect, it, vi } from "vitest";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { addActiveConsumer, addMessages, removeActiveConsumer } from "@/consumers/registries";
import { kafkaMessage } from "@/consumers/sample-messages";
import { aCluster, savedClusters, settle } from "@/clusters/test-backend";
import { categoryNode, createChildLoader, PARTIAL_GROUPS_TEXT } from "./child-loader";
import { watchConsumers, watchQueryFilesAndAlerts, watchTopicBrowserTabs } from "./list-watchers";
import { topicNodes, type TreeNode } from "./tree-node";
import { navigatorTree, treeActions } from "./tree-state";
import { FakeQueryFiles, markConnected, startNavigatorTest } from "./test-navigator";

afterEach(() => vi.useRealTimers());

const childrenOf = (id: string) => navigatorTree.getState().children.get(id);
const namesOf = (id: string) => childrenOf(id)?.map((node) => node.name);
const stateOf = (id: string) => ({
  loading: navigatorTree.getState().loading.get(id) ?? false,
  error: navigatorTree.getState().error.get(id) ?? null,
});

function connectedProd() {
  savedClusters(aCluster("prod"));
  markConnected("prod");
}

describe("loading a cluster's categories", () => {
  it("asks for topics, consumer groups and brokers at the same time, then stores the categories", async () => {
    const backend = startNavigatorTest();
    connectedProd();
    const topics = backend.answersLater("kafka_list_topics");
    const groups = backend.answersLater("kafka_list_consumer_groups");
    const brokers = backend.answersLater("kafka_list_brokers");
    const loader = createChildLoader();

    const done = loader.loadClusterCategories("prod");
    await settle();
    expect(backend.commandNames()).toEqual(["kafka_list_topics", "kafka_list_consumer_groups", "kafka_list_brokers"]);
    expect(stateOf("cluster:prod").loading).toBe(true);

    topics.resolve({ topics: [{ name: "a", partitionCount: 1, replicationFactor: 1, isInternal: false }] });
    groups.resolve({ groups: [] });
    brokers.resolve({ brokers: [{ id: 1, host: "b1", port: 9092, rack: null, isController: true }], controllerId: 1 });
    await done;
    expect(namesOf("cluster:prod")).toEqual(["Query Editor", "Topics", "Consumer Groups", "Brokers", "Alerts"]);
    expect(childrenOf("cluster:prod")?.map((node) => node.metadata.itemCount)).toEqual([0, 1, 0, 1, 0]);
    expect(stateOf("cluster:prod")).toEqual({ loading: false, error: null });
  });

  it("shows the categories with the first list that arrives, each count as its list comes", async () => {
    const backend = startNavigatorTest();
    connectedProd();
    backend.listsTopics([{ name: "a", partitionCount: 1, isInternal: false }]);
    const groups = backend.answersLater("kafka_list_consumer_groups");
    const brokers = backend.answersLater("kafka_list_brokers");
    const done = createChildLoader().loadClusterCategories("prod");
    await settle();
    const countOf = (category: string) => childrenOf("cluster:prod")?.find((node) => node.name === category)?.metadata.itemCount;
    expect(countOf("Topics")).toBe(1);
    expect(countOf("Consumer Groups")).toBeUndefined();
    // Not counted yet: it may have children, and shows that it loads.
    expect(childrenOf("cluster:prod")?.find((node) => node.name === "Consumer Groups")?.hasChildren).toBe(true);
    expect(stateOf("category:prod:consumerGroups").loading).toBe(true);
    expect(stateOf("cluster:prod").loading).toBe(true);

    brokers.resolve({ brokers: [], controllerId: -1 });
    await settle();
    expect(countOf("Brokers")).toBe(0);
    groups.resolve({ groups: [{ groupId: "g", state: "Empty", totalLag: 0 }] });
    await done;
    expect(countOf("Consumer Groups")).toBe(1);
    expect(stateOf("cluster:prod")).toEqual({ loading: false, error: null });
  });

  it("marks only the category whose list failed, keeping the count it had", async () => {
    const backend = startNavigatorTest();
    connectedProd();
    backend.listsBrokers([{ id: 1, host: "b1", port: 9092, isController: true }]);
    const loader = createChildLoader();
    await loader.loadClusterCategories("prod");
    backend.rejectWith("kafka_list_brokers", { code: "TIMEOUT", message: "Timed out listing brokers" });
    backend.listsConsumerGroups([{ groupId: "g", state: "Empty", totalLag: 0 }]);
    await loader.loadClusterCategories("prod");
    expect(stateOf("category:prod:brokers")).toEqual({ loading: false, error: "Timed out listing brokers" });
    expect(stateOf("category:prod:consumerGroups")).toEqual({ loading: false, error: null });
    expect(stateOf("cluster:prod")).toEqual({ loading: false, error: null });
    expect(childrenOf("cluster:prod")?.map((node) => node.metadata.itemCount)).toEqual([0, 0, 1, 1, 0]);
  });

  it("marks the cluster when all three lists fail, and keeps the categories it had", async () => {
    const backend = startNavigatorTest();
    connectedProd();
    const loader = createChildLoader();
    await loader.loadClusterCategories("prod");
    for (const name of ["kafka_list_topics", "kafka_list_consumer_groups", "kafka_list_brokers"]) {
      backend.rejectWith(name, { code: "NOT_CONNECTED", message: "Cluster not connected: prod" });
    }
    await loader.loadClusterCategories("prod");
    expect(stateOf("cluster:prod")).toEqual({ loading: false, error: "Cluster not connected: prod" });
    expect(childrenOf("cluster:prod")).toHaveLength(5);
  });

  it("drops a load that ends after the user disconnected the cluster", async () => {
    const backend = startNavigatorTest();
    connectedProd();
    const topics = backend.answersLater("kafka_list_topics");
    const loader = createChildLoader();
    const done = loader.loadClusterCategories("prod");
    treeActions.clearClusterData("prod");
    topics.resolve({ topics: [] });
    await done;
    expect(navigatorTree.getState().children.size).toBe(0);
    expect(navigatorTree.getState().loading.size).toBe(0);
  });

  it("refreshes every connected cluster at once, and no other", async () => {
    const backend = startNavigatorTest();
    savedClusters(aCluster("prod"), aCluster("dev"), aCluster("test"));
    markConnected("prod", "test");
    await createChildLoader().handleRefresh();
    expect(backend.argsOf("kafka_list_topics")).toEqual([{ clusterId: "prod" }, { clusterId: "test" }]);
  });
});

describe("loading a node's children", () => {
  it("lists a cluster's topics with the ones browsed in open tabs offering children", async () => {
    startNavigatorTest().listsTopics([
      { name: "orders", partitionCount: 3, isInternal: false },
      { name: "__consumer_offsets", partitionCount: 50, isInternal: true },
    ]);
    connectedProd();
    tabStore.getState().openTopicBrowser("prod", "orders");
    tabStore.getState().openTopicBrowser("dev", "__consumer_offsets");
    await createChildLoader().loadChildren(categoryNode("prod", "topics"));
    expect(childrenOf("category:prod:topics")?.map((node) => [node.name, node.hasChildren])).toEqual([
      ["__consumer_offsets", false],
      ["orders", true],
    ]);
  });

  it("stores the failure as the node's error and keeps its children", async () => {
    const backend = startNavigatorTest().listsConsumerGroups([{ groupId: "billing", state: "Stable", totalLag: 0 }]);
    connectedProd();
    const loader = createChildLoader();
    await loader.loadChildren(categoryNode("prod", "consumerGroups"));
    backend.rejectWith("kafka_list_consumer_groups", "Failed to list consumer groups: timed out");
    await loader.loadChildren(categoryNode("prod", "consumerGroups"));
    expect(namesOf("category:prod:consumerGroups")).toEqual(["billing"]);
    expect(stateOf("category:prod:consumerGroups")).toEqual({ loading: false, error: "Failed to list consumer groups: timed out" });
  });

  it("lists the groups of a listing some broker did not answer, and marks the folder with what may be missing", async () => {
    const backend = startNavigatorTest();
    backend.reply("kafka_list_consumer_groups", () => ({ groups: [{ groupId: "billing", state: "Stable", memberCount: 0, totalLag: 0 }], groupsComplete: false }));
    connectedProd();
    const loader = createChildLoader();
    await loader.loadClusterCategories("prod");
    expect(stateOf("category:prod:consumerGroups")).toEqual({ loading: false, error: PARTIAL_GROUPS_TEXT });
    await loader.loadChildren(categoryNode("prod", "consumerGroups"));
    expect(namesOf("category:prod:consumerGroups")).toEqual(["billing"]);
    expect(stateOf("category:prod:consumerGroups")).toEqual({ loading: false, error: PARTIAL_GROUPS_TEXT });

    backend.listsConsumerGroups([{ groupId: "billing", state: "Stable", totalLag: 0 }, { groupId: "audit", state: "Empty", totalLag: 3 }]);
    await loader.loadChildren(categoryNode("prod", "consumerGroups"));
    expect(namesOf("category:prod:consumerGroups")).toEqual(["audit", "billing"]);
    expect(stateOf("category:prod:consumerGroups")).toEqual({ loading: false, error: null });
  });

  it.each<[string, TreeNode]>([
    ["a consumer group", { id: "consumerGroup:prod:billing", type: "consumerGroup", name: "billing", icon: "Users", hasChildren: true, metadata: { clusterId: "prod" } }],
    ["a node without a cluster", { id: "loose", type: "broker", name: "loose", icon: "Server", hasChildren: false, metadata: { clusterId: "" } }],
  ])("gives %s no children and asks the backend nothing", async (_, node) => {
    const backend = startNavigatorTest();
    await createChildLoader().loadChildren(node);
    expect(backend.calls).toEqual([]);
    expect(childrenOf(node.id)).toEqual(node.id === "loose" ? undefined : []);
  });
});

describe("keeping the lists current", () => {
  async function loadedProd() {
    const backend = startNavigatorTest();
    connectedProd();
    const loader = createChildLoader();
    await loader.loadClusterCategories("prod");
    return { backend, loader };
  }

  it("inserts Active Consumers second when the first consumer starts, without a backend call", async () => {
    const { backend, loader } = await loadedProd();
    const stop = watchConsumers(loader);
    const calls = backend.calls.length;
    addActiveConsumer({ id: "c-1", clusterId: "prod", topic: "orders", source: "manual" });
    expect(namesOf("cluster:prod")).toEqual(["Query Editor", "Active Consumers", "Topics", "Consumer Groups", "Brokers", "Alerts"]);
    removeActiveConsumer("c-1");
    expect(namesOf("cluster:prod")).not.toContain("Active Consumers");
    expect(backend.calls.length).toBe(calls);
    stop();
  });

  it("redraws the consumers' message counts at most once a second", async () => {
    const { loader } = await loadedProd();
    vi.useFakeTimers();
    const stop = watchConsumers(loader);
    addActiveConsumer({ id: "c-1", clusterId: "prod", topic: "orders", source: "manual" });
    await loader.loadChildren(categoryNode("prod", "consumers"));
    const count = () => childrenOf("category:prod:consumers")?.[0]?.metadata.messageCount;
    const message = kafkaMessage("orders", 0);

    addMessages([{ consumerId: "c-1", messages: [message] }]);
    vi.advanceTimersByTime(600);
    addMessages([{ consumerId: "c-1", messages: [message] }]);
    vi.advanceTimersByTime(399);
    expect(count()).toBe(0);
    vi.advanceTimersByTime(1);
    expect(count()).toBe(2);
    stop();
  });

  it("gives a topic one row per open topic-browser tab, and none after both close", async () => {
    startNavigatorTest().listsTopics([{ name: "orders", partitionCount: 3, isInternal: false }]);
    connectedProd();
    const loader = createChildLoader();
    await loader.loadChildren(categoryNode("prod", "topics"));
    const stop = watchTopicBrowserTabs();
    tabStore.getState().openTopicBrowser("prod", "orders");
    tabStore.getState().openTopicBrowser("prod", "orders");
    expect(childrenOf("topic:prod:orders")?.map((node) => node.type)).toEqual(["openTab", "openTab"]);
    expect(childrenOf("category:prod:topics")?.[0]?.hasChildren).toBe(true);

    for (const tab of tabStore.getState().tabs) tabStore.getState().closeTab(tab.id);
    expect(childrenOf("topic:prod:orders")).toEqual([]);
    expect(childrenOf("category:prod:topics")?.[0]?.hasChildren).toBe(false);
    stop();
  });

  it("follows query files created in other views", async () => {
    const { loader } = await loadedProd();
    const files = new FakeQueryFiles();
    const stop = watchQueryFilesAndAlerts(loader);
    await loader.loadChildren(categoryNode("prod", "queryEditor"));
    files.createFile("prod");
    expect(childrenOf("cluster:prod")?.[0]?.metadata.itemCount).toBe(1);
    expect(namesOf("category:prod:queryEditor")).toEqual(["query-1", "New Query"]);
    stop();
  });
});

describe("topic nodes as a pure list", () => {
  it("sort in the user's locale order, ignoring case", () => {
    const nodes = topicNodes("prod", ["beta", "Alpha", "gamma"].map((name) => ({ name, partitionCount: 1, isInternal: false })), new Map());
    expect(nodes.map((node) => node.name)).toEqual(["Alpha", "beta", "gamma"]);
  });
});
