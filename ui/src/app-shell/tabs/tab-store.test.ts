import { describe, expect, it } from "vitest";
import { createTabStore, type TabStore } from "./tab-store";
import { tabKey, type OpenableNode } from "./tab";

function numberedTabs(): TabStore {
  let next = 0;
  return createTabStore({ newId: () => `tab-${++next}`, now: () => 1_700_000_000_000 + next });
}

const topicNode = (topic: string, clusterId = "prod"): OpenableNode => ({
  id: `topic:${clusterId}:${topic}`,
  type: "topic",
  name: topic,
  metadata: { clusterId, topicName: topic },
});

/** A store holding tabs "t0".."t{n-1}" (titles), the last one active. */
function storeWithTabs(count: number): TabStore {
  const store = numberedTabs();
  for (let i = 0; i < count; i++) store.getState().openTab(topicNode(`t${i}`));
  return store;
}

const titles = (store: TabStore) => store.getState().tabs.map((tab) => tab.title);
const activeTitle = (store: TabStore) => store.getState().tabs.find((tab) => tab.id === store.getState().activeTabId)?.title;

describe("opening tabs", () => {
  it("gives one topic tab for a topic opened twice, and two topic-browser tabs for a topic browsed twice", () => {
    const store = numberedTabs();
    store.getState().openTab(topicNode("orders"));
    store.getState().openTab(topicNode("orders"));
    store.getState().openTopicBrowser("prod", "orders");
    store.getState().openTopicBrowser("prod", "orders");
    expect(store.getState().tabs.map((tab) => tab.type)).toEqual(["topic", "topicBrowser", "topicBrowser"]);
    const [, first, second] = store.getState().tabs;
    expect(first.nodeId).not.toBe(second.nodeId);
    expect(first.metadata).toEqual({ topicName: "orders" });
  });

  it("re-activates an open tab in place, keeping its title", () => {
    const store = numberedTabs();
    store.getState().openDashboard("prod", "Production");
    store.getState().openManage("prod", "Production");
    store.getState().renameTab("tab-1", "My board");
    store.getState().openDashboard("prod", "Renamed cluster");
    expect(titles(store)).toEqual(["My board", "Production Topics"]);
    expect(store.getState().activeTabId).toBe("tab-1");
  });

  it("fills a new tab with the opener's fields and the defaults", () => {
    const store = numberedTabs();
    store.getState().openResults("prod", "consumer-7", "orders");
    expect(store.getState().tabs[0]).toEqual({
      id: "tab-1",
      clusterId: "prod",
      nodeId: "results:prod:consumer-7",
      title: "Results: orders",
      icon: "MessageSquare",
      type: "results",
      isDirty: false,
      closable: true,
      hasActiveConsumer: false,
      metadata: { consumerId: "consumer-7", topic: "orders" },
    });
  });

  it.each<[string, OpenableNode, { type: string; title: string; icon: string } | null]>([
    ["a consumer group", { id: "consumerGroup:prod:billing:v2", type: "consumerGroup", name: "billing:v2", metadata: { clusterId: "prod", groupId: "billing:v2" } }, { type: "consumerGroup", title: "billing:v2", icon: "Users" }],
    ["the controller broker", { id: "broker:prod:3", type: "broker", name: "Broker 3 (Controller)", metadata: { clusterId: "prod", brokerId: 3 } }, { type: "broker", title: "Broker 3", icon: "Server" }],
    ["a query file, which opens another way", { id: "queryFile:prod:qf-1", type: "queryFile", name: "q.kql", metadata: { clusterId: "prod" } }, null],
    ["a category", { id: "category:prod:topics", type: "category", name: "Topics", metadata: { clusterId: "prod" } }, null],
  ])("from the navigator opens %s as its tab", (_, node, expected) => {
    const store = numberedTabs();
    store.getState().openTab(node);
    const tab = store.getState().tabs[0];
    expect(tab ? { type: tab.type, title: tab.title, icon: tab.icon } : null).toEqual(expected);
  });

  it("keeps the key a view was opened with, whatever the tab is renamed to", () => {
    const store = numberedTabs();
    store.getState().openTab({ id: "consumerGroup:prod:billing:v2", type: "consumerGroup", name: "billing:v2", metadata: { clusterId: "prod", groupId: "billing:v2" } });
    store.getState().renameTab("tab-1", "Billing");
    expect(tabKey(store.getState().tabs[0])).toBe("billing:v2");
  });
});

describe("closing tabs", () => {
  it.each<[string, number, number | null, string, string | undefined]>([
    ["the active tab at index 2 of 5 activates the tab that moved into index 2", 5, 2, "t2", "t3"],
    ["the active last tab activates the new last tab", 5, 4, "t4", "t3"],
    ["an inactive tab keeps the active one", 5, 1, "t3", "t1"],
    ["the only tab leaves no active tab", 1, 0, "t0", undefined],
  ])("closing %s", (_, count, activeIndex, closedTitle, expectedActive) => {
    const store = storeWithTabs(count);
    if (activeIndex !== null) store.getState().setActiveTab(store.getState().tabs[activeIndex].id);
    const closed = store.getState().tabs.find((tab) => tab.title === closedTitle)!;
    store.getState().closeTab(closed.id);
    expect(titles(store)).not.toContain(closedTitle);
    expect(activeTitle(store)).toBe(expectedActive);
  });

  it("ignores an unknown tab id", () => {
    const store = storeWithTabs(2);
    const before = store.getState();
    store.getState().closeTab("tab-unknown");
    expect(store.getState().tabs).toBe(before.tabs);
  });

  it("closes every tab of a cluster and activates the first remaining when the active one went", () => {
    const store = numberedTabs();
    store.getState().openTab(topicNode("orders", "prod"));
    store.getState().openTab(topicNode("audit", "staging"));
    store.getState().openTab(topicNode("payments", "prod"));
    store.getState().openTab(topicNode("users", "staging"));
    store.getState().setActiveTab("tab-3");
    store.getState().closeTabsForCluster("prod");
    expect(titles(store)).toEqual(["audit", "users"]);
    expect(activeTitle(store)).toBe("audit");
  });
});

describe("arranging tabs", () => {
  it.each<[number, number, string[]]>([
    [0, 2, ["t1", "t2", "t0", "t3"]],
    [3, 0, ["t3", "t0", "t1", "t2"]],
    [1, 1, ["t0", "t1", "t2", "t3"]],
    [0, 9, ["t0", "t1", "t2", "t3"]],
  ])("moves the tab at %i to %i", (from, to, expected) => {
    const store = storeWithTabs(4);
    store.getState().reorderTabs(from, to);
    expect(titles(store)).toEqual(expected);
  });

  it.each(["", "   "])("refuses the blank title %j and keeps the old one", (title) => {
    const store = storeWithTabs(1);
    expect(store.getState().renameTab("tab-1", title)).toBe(false);
    expect(titles(store)).toEqual(["t0"]);
  });

  it("takes a new title trimmed", () => {
    const store = storeWithTabs(1);
    expect(store.getState().renameTab("tab-1", "  Orders  ")).toBe(true);
    expect(titles(store)).toEqual(["Orders"]);
  });

  it("activates only tabs that exist", () => {
    const store = storeWithTabs(2);
    store.getState().setActiveTab("tab-unknown");
    expect(activeTitle(store)).toBe("t1");
  });

  it("tells which clusters have a tab with an active consumer", () => {
    const store = numberedTabs();
    store.getState().openTab(topicNode("orders", "prod"));
    store.getState().openTab(topicNode("audit", "staging"));
    store.getState().setHasActiveConsumer("tab-2", true);
    expect(store.getState().hasActiveConsumerInCluster("staging")).toBe(true);
    expect(store.getState().hasActiveConsumerInCluster("prod")).toBe(false);
    expect(store.getState().getTabsForCluster("prod").map((tab) => tab.title)).toEqual(["orders"]);
  });
});
