import { isConnected, type ClusterRecord, type ConnectionState } from "@/clusters/cluster-store";
import type { Tab } from "./tab";

export interface TabGroup {
  readonly cluster: ClusterRecord;
  readonly tabs: readonly Tab[];
}

/** The groups the tab bar offers: connected clusters with tabs, in cluster-list order. */
export function tabGroups(
  tabs: readonly Tab[],
  clusters: readonly ClusterRecord[],
  connectionStates: ReadonlyMap<string, ConnectionState>,
): readonly TabGroup[] {
  return clusters
    .filter((cluster) => isConnected(connectionStates.get(cluster.id)))
    .map((cluster) => ({ cluster, tabs: tabs.filter((tab) => tab.clusterId === cluster.id) }))
    .filter((group) => group.tabs.length > 0);
}

/** The group whose tabs are shown, or null when there is none (then every tab is shown). */
export function displayedGroup(
  groups: readonly TabGroup[],
  activeInstanceId: string | null,
  activeTab: Tab | undefined,
): TabGroup | null {
  if (groups.length <= 1) return groups[0] ?? null;
  return (
    groups.find((group) => group.cluster.id === activeInstanceId) ??
    groups.find((group) => group.cluster.id === activeTab?.clusterId) ??
    groups[0]
  );
}

/** Moving a tab within the shown set, mapped to positions in the whole tab list. */
export function reorderWithin(
  allTabs: readonly Tab[],
  shown: readonly Tab[],
  fromShown: number,
  toShown: number,
): [fromIndex: number, toIndex: number] | null {
  const from = shown[fromShown];
  const to = shown[toShown];
  if (!from || !to || from === to) return null;
  return [allTabs.indexOf(from), allTabs.indexOf(to)];
}
