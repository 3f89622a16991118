import type { ClusterRecord, ConnectionStatus } from "@/clusters/cluster-store";
import { clusterStore, setClusters, setConnectionState } from "@/clusters/cluster-store";
import { noTabs } from "./tabs/tab-store";
import { tabStore } from "./tabs/tab-store";

/** A saved cluster as the backend lists it, for tests. */
export function savedCluster(id: string, fields: Partial<ClusterRecord> = {}): ClusterRecord {
  return {
    id,
    name: id,
    bootstrapServers: [`${id}-1:9092`, `${id}-2:9092`],
    authMethod: "NONE",
    authConfig: { type: "None" },
    useTls: false,
    readOnly: false,
    createdAt: "2026-01-01T00:00:00.000+00:00",
    updatedAt: "2026-01-01T00:00:00.000+00:00",
    ...fields,
  };
}

/** Puts clusters in the store with the given connection statuses (none: never connected). */
export function givenClusters(...clusters: [ClusterRecord, ConnectionStatus?][]): void {
  setClusters(clusters.map(([cluster]) => cluster));
  for (const [cluster, status] of clusters) if (status) setConnectionState(cluster.id, { clusterId: cluster.id, status });
}

export function resetShellStores(): void {
  tabStore.setState(noTabs);
  clusterStore.setState({ clusters: [], connectionStates: new Map() });
}
