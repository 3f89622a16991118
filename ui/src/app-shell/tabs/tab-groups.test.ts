import { describe, expect, it } from "vitest";
import type { ClusterRecord, ConnectionState, ConnectionStatus } from "@/clusters/cluster-store";
import { displayedGroup, reorderWithin, tabGroups } from "./tab-groups";
import type { Tab } from "./tab";

const cluster = (id: string): ClusterRecord => ({
  id,
  name: id.toUpperCase(),
  bootstrapServers: [`${id}:9092`],
  authMethod: "NONE",
  authConfig: { type: "None" },
  useTls: false,
  readOnly: false,
  createdAt: "2026-01-01T00:00:00.000+00:00",
  updatedAt: "2026-01-01T00:00:00.000+00:00",
});

const tab = (id: string, clusterId: string): Tab => ({
  id,
  clusterId,
  nodeId: `topic:${clusterId}:${id}`,
  title: id,
  icon: "FileText",
  type: "topic",
  isDirty: false,
  closable: true,
  hasActiveConsumer: false,
});

const clusters = [cluster("prod"), cluster("staging"), cluster("dev")];
const tabs = [tab("a", "staging"), tab("b", "prod"), tab("c", "staging"), tab("d", "dev")];

const states = (entries: Record<string, ConnectionStatus>) =>
  new Map<string, ConnectionState>(Object.entries(entries).map(([clusterId, status]) => [clusterId, { clusterId, status }]));

const groupIds = (connected: Record<string, ConnectionStatus>) => tabGroups(tabs, clusters, states(connected)).map((g) => g.cluster.id);

describe("the tab bar's cluster groups", () => {
  it("are the connected clusters with tabs, in cluster-list order, reconnecting ones included", () => {
    expect(groupIds({ staging: "connected", prod: "reconnecting", dev: "error" })).toEqual(["prod", "staging"]);
  });

  it("are none without a connected cluster, so every tab is shown", () => {
    const groups = tabGroups(tabs, clusters, states({ prod: "disconnected", staging: "connecting" }));
    expect(displayedGroup(groups, null, undefined)).toBeNull();
  });

  it.each<[string, string | null, string | undefined, string]>([
    ["the chosen group while it has tabs", "staging", "b", "staging"],
    ["the active tab's cluster when the chosen group has no tabs", "dev", "c", "staging"],
    ["the active tab's cluster when nothing was chosen", null, "b", "prod"],
    ["the first group otherwise", null, "d", "prod"],
  ])("show %s", (_, chosen, activeTabId, expected) => {
    const groups = tabGroups(tabs, clusters, states({ prod: "connected", staging: "connected" }));
    const active = tabs.find((t) => t.id === activeTabId);
    expect(displayedGroup(groups, chosen, active)?.cluster.id).toBe(expected);
  });

  it("show the only group there is, whatever was chosen", () => {
    const groups = tabGroups(tabs, clusters, states({ staging: "connected" }));
    expect(displayedGroup(groups, "prod", tabs[1])?.cluster.id).toBe("staging");
  });

  it("map a move within the shown tabs to positions in the whole list", () => {
    const shown = [tabs[0], tabs[2]];
    expect(reorderWithin(tabs, shown, 1, 0)).toEqual([2, 0]);
    expect(reorderWithin(tabs, shown, 0, 0)).toBeNull();
  });
});
