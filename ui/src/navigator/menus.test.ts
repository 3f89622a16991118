import { describe, expect, it, vi } from "vitest";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { aCluster, savedClusters } from "@/clusters/test-backend";
import { contextMenuItems, type NavigatorMenuInputs } from "./menus";
import type { NodeMetadata, NodeType, TreeNode } from "./tree-node";
import { FakeAlerts, FakeQueryFiles, anAlert, startNavigatorTest } from "./test-navigator";

function inputs(): NavigatorMenuInputs {
  return {
    handleConnect: vi.fn(() => Promise.resolve()),
    handleDisconnect: vi.fn(() => Promise.resolve()),
    handleCancelConnect: vi.fn(),
    handleRemoveCluster: vi.fn(),
    loadChildren: vi.fn(() => Promise.resolve()),
    loadClusterCategories: vi.fn(() => Promise.resolve()),
    onEditCluster: vi.fn(),
    closeMenu: vi.fn(),
    openConfirm: vi.fn(),
    openRename: vi.fn(),
  };
}

function node(type: NodeType, metadata: Partial<NodeMetadata> = {}, name = "node"): TreeNode {
  return { id: `${type}:prod:${name}`, type, name, icon: "Folder", hasChildren: false, metadata: { clusterId: "prod", ...metadata } };
}

const entries = (target: TreeNode, given = inputs()) =>
  contextMenuItems(target, given).map((item) => `${item.id}${item.disabled ? " (disabled)" : ""}${item.danger ? " !" : ""}: ${item.label}`);

describe("a cluster's context menu", () => {
  it.each<[string, Partial<NodeMetadata>, string[]]>([
    ["disconnected", {}, ["connect: Connect", "edit: Edit Cluster", "remove !: Remove Cluster"]],
    ["connecting", { isConnecting: true }, ["cancel: Cancel", "edit (disabled): Edit Cluster", "remove (disabled) !: Remove Cluster"]],
    [
      "connected",
      { isConnected: true },
      ["disconnect: Disconnect", "dashboard: Dashboard", "manage: Manage Topics", "alerts: Alerts", "refresh: Refresh", "edit: Edit Cluster", "remove !: Remove Cluster"],
    ],
  ])("while %s offers its entries in order", (_, metadata, expected) => {
    startNavigatorTest();
    expect(entries(node("cluster", metadata))).toEqual(expected);
  });

  it("removes with the cluster's name and whether it is connected, then closes the menu", () => {
    startNavigatorTest();
    savedClusters(aCluster("prod", { name: "Production" }));
    const given = inputs();
    contextMenuItems(node("cluster", { isConnected: true }), given).find((item) => item.id === "remove")!.onClick();
    expect(given.handleRemoveCluster).toHaveBeenCalledWith("prod", "Production", true);
    expect(given.closeMenu).toHaveBeenCalledOnce();
  });
});

describe("the context menus of the other nodes", () => {
  it.each<[string, TreeNode, string[]]>([
    ["an ordinary topic", node("topic", { topicName: "orders" }), ["browse: Browse Topic", "open: Open Details", "manage: Manage Topic"]],
    ["an internal topic", node("topic", { topicName: "__consumer_offsets", isInternal: true }), ["browse: Browse Topic", "open: Open Details"]],
    ["an open tab", node("openTab", { tabId: "tab-1" }), ["activate: Activate Tab", "close !: Close Tab"]],
    ["a query file", node("queryFile", { fileId: "qf-1" }), ["open: Open", "rename: Rename", "delete !: Delete"]],
    ["a manual consumer", node("activeConsumer", { consumerId: "c-1", source: "manual" }), ["stop: Stop Consumer", "show-topic: Show Topic"]],
    ["an alert consumer", node("activeConsumer", { consumerId: "c-1", source: "alert" }), ["stop !: Stop Consumer (Warning: Alert will stop)", "show-topic: Show Topic"]],
    ["a consumer group", node("consumerGroup", { groupId: "billing" }), ["open: Open"]],
    ["a broker", node("broker", { brokerId: 1 }), ["open: Open"]],
    ["the New Query button", node("actionButton", { actionType: "newQuery" }), []],
    ["a legacy alert, which cannot be changed", node("alert", { alertId: "old", isLegacy: true }), []],
    ["the Topics category", node("category", { categoryType: "topics" }), ["refresh: Refresh", "manage: Manage Topics"]],
    ["the Alerts category", node("category", { categoryType: "alerts" }), ["refresh: Refresh", "create-alert: Create Alert"]],
    ["the Brokers category", node("category", { categoryType: "brokers" }), ["refresh: Refresh"]],
    ["a node without a cluster", { ...node("broker"), id: "loose", metadata: { clusterId: "" } }, []],
  ])("of %s", (_, target, expected) => {
    startNavigatorTest();
    expect(entries(target)).toEqual(expected);
  });

  it.each([
    [9, "new-query: New Query"],
    [10, "new-query (disabled): New Query (limit reached)"],
  ])("of the Query Editor with %i files offers %s", (count, entry) => {
    startNavigatorTest();
    new FakeQueryFiles({ prod: Array.from({ length: count }, (_, i) => ({ id: `qf-${i}`, name: `query-${i}`, hasAlerts: false })) });
    expect(entries(node("category", { categoryType: "queryEditor" }))).toEqual(["refresh: Refresh", entry]);
  });

  it("of an alert offers its source file only while that file exists", () => {
    startNavigatorTest();
    const files = new FakeQueryFiles({ prod: [{ id: "qf-1", name: "watch", hasAlerts: true }] });
    new FakeAlerts({ prod: [anAlert("alert-1", { sourceQueryFileId: "qf-1" })] });
    const alert = node("alert", { alertId: "alert-1", enabled: true, sourceQueryFileId: "qf-1" });
    expect(entries(alert)).toEqual(["toggle: Disable Alert", "edit-source: Edit Source", "delete !: Delete Alert"]);
    files.deleteFile("prod", "qf-1");
    expect(entries(node("alert", { alertId: "alert-1", enabled: false, sourceQueryFileId: "qf-1" }))).toEqual([
      "toggle: Enable Alert",
      "delete !: Delete Alert",
    ]);
  });

  it("creates an alert by opening the alerts tab with its builder, or only activating the tab already open", () => {
    startNavigatorTest();
    savedClusters(aCluster("prod", { name: "Production" }));
    const createAlert = () => contextMenuItems(node("category", { categoryType: "alerts" }), inputs()).find((item) => item.id === "create-alert")!.onClick();
    createAlert();
    expect(tabStore.getState().tabs).toMatchObject([{ nodeId: "alerts:prod", title: "Production Alerts", metadata: { showBuilder: "true" } }]);
    tabStore.getState().openDashboard("prod", "Production");
    createAlert();
    expect(tabStore.getState().tabs).toHaveLength(2);
    expect(tabStore.getState().activeTabId).toBe(tabStore.getState().tabs[0]!.id);
  });
});
