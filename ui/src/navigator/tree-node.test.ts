import { describe, expect, it } from "vitest";
import { aCluster } from "@/clusters/test-backend";
import {
  alertNodes,
  brokerNode,
  categoryNodes,
  clusterIdOfNode,
  clusterNode,
  consumerGroupNode,
  queryFileNodes,
  topicNodes,
  type CategoryCounts,
} from "./tree-node";

const counts = (fields: Partial<CategoryCounts> = {}): CategoryCounts => ({
  queryFiles: 0,
  consumers: 0,
  topics: 0,
  consumerGroups: 0,
  brokers: 0,
  alerts: 0,
  ...fields,
});

describe("node ids", () => {
  it.each([
    ["cluster:prod", "prod"],
    ["topic:prod:orders", "prod"],
    ["topic:prod:a:b", "prod"],
    ["action:prod:newQuery", "prod"],
    ["cluster", undefined],
    ["cluster:", undefined],
  ])("%s belongs to cluster %s", (id, clusterId) => {
    expect(clusterIdOfNode(id)).toBe(clusterId);
  });
});

describe("a cluster's node", () => {
  it.each([
    [undefined, "DatabaseBackup", { isConnected: false, isConnecting: false, isReconnecting: false }],
    ["connecting", "DatabaseBackup", { isConnected: false, isConnecting: true, isReconnecting: false }],
    ["connected", "Database", { isConnected: true, isConnecting: false, isReconnecting: false }],
    ["reconnecting", "Database", { isConnected: true, isConnecting: false, isReconnecting: true }],
    ["error", "DatabaseBackup", { isConnected: false, isConnecting: false, isReconnecting: false }],
  ] as const)("with status %s shows %s", (status, icon, flags) => {
    const node = clusterNode(aCluster("prod", { color: "#10B981" }), status && { clusterId: "prod", status });
    expect(node).toMatchObject({ id: "cluster:prod", icon, hasChildren: true, metadata: { clusterId: "prod", color: "#10B981", readOnly: false, ...flags } });
  });
});

describe("a cluster's categories", () => {
  it("without running consumers are Query Editor, Topics, Consumer Groups, Brokers and Alerts", () => {
    const nodes = categoryNodes("prod", counts({ topics: 4 }));
    expect(nodes.map((node) => node.name)).toEqual(["Query Editor", "Topics", "Consumer Groups", "Brokers", "Alerts"]);
    expect(nodes.map((node) => node.hasChildren)).toEqual([true, true, false, false, false]);
    expect(nodes[1]).toMatchObject({ id: "category:prod:topics", icon: "FileText", metadata: { categoryType: "topics", itemCount: 4 } });
  });

  it("with a running consumer put Active Consumers second", () => {
    const nodes = categoryNodes("prod", counts({ consumers: 1, alerts: 2 }));
    expect(nodes.map((node) => node.metadata.categoryType)).toEqual(["queryEditor", "consumers", "topics", "consumerGroups", "brokers", "alerts"]);
    expect(nodes[5]).toMatchObject({ hasChildren: true, metadata: { itemCount: 2 } });
  });
});

describe("item nodes", () => {
  it("list internal topics first, each group in name order, offering open tabs", () => {
    const topics = [
      { name: "orders", partitionCount: 3, isInternal: false },
      { name: "__consumer_offsets", partitionCount: 50, isInternal: true },
      { name: "audit", partitionCount: 1, isInternal: false },
      { name: "__cluster_metadata", partitionCount: 1, isInternal: true },
    ];
    const nodes = topicNodes("prod", topics, new Map([["audit", 2]]));
    expect(nodes.map((node) => node.name)).toEqual(["__cluster_metadata", "__consumer_offsets", "audit", "orders"]);
    expect(nodes.map((node) => node.icon)).toEqual(["FileLock", "FileLock", "FileText", "FileText"]);
    expect(nodes.map((node) => node.hasChildren)).toEqual([false, false, true, false]);
  });

  it.each([
    ["Empty", "UserX"],
    ["Stable", "UserCheck"],
    ["PreparingRebalance", "RefreshCw"],
    ["CompletingRebalance", "RefreshCw"],
    ["Dead", "Users"],
    ["constructor", "Users"],
  ])("show a consumer group in state %s as %s", (state, icon) => {
    expect(consumerGroupNode("prod", { groupId: "billing", state, totalLag: 0 })).toMatchObject({ icon, hasChildren: false, id: "consumerGroup:prod:billing" });
  });

  it("name the controller broker", () => {
    expect(brokerNode("prod", { id: 2, host: "b2", port: 9092, isController: true })).toMatchObject({ name: "Broker 2 (Controller)", icon: "Crown" });
    expect(brokerNode("prod", { id: 3, host: "b3", port: 9092, isController: false })).toMatchObject({ name: "Broker 3", icon: "Server" });
  });

  it("list alert definitions before legacy alerts", () => {
    const nodes = alertNodes(
      "prod",
      [{ id: "alert-1", name: "Big orders", enabled: false, triggeredCount: 4, unreadCount: 1, sourceQueryFileId: "qf-1" }],
      [{ id: "old", name: "Old alert", enabled: true }],
    );
    expect(nodes.map((node) => [node.id, node.icon])).toEqual([
      ["alert:prod:alert-1", "BellOff"],
      ["alert:prod:old", "Bell"],
    ]);
    expect(nodes[0]!.metadata).toMatchObject({ triggeredCount: 4, unreadCount: 1, sourceQueryFileId: "qf-1" });
    expect(nodes[1]!.metadata.isLegacy).toBe(true);
  });

  it("end the query files with the New Query button, whose id is the file tab's node id form", () => {
    const nodes = queryFileNodes("prod", [{ id: "qf-1", name: "query-1", hasAlerts: true }]);
    expect(nodes.map((node) => [node.id, node.type])).toEqual([
      ["queryFile:prod:qf-1", "queryFile"],
      ["action:prod:newQuery", "actionButton"],
    ]);
  });
});
