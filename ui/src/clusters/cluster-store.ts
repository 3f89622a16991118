import type { KafkaCluster } from "@/backend";
import { createStore, useStoreState } from "@/state/store";

export type ConnectionStatus = "connecting" | "connected" | "reconnecting" | "disconnected" | "error";

export interface ConnectionState {
  readonly clusterId: string;
  readonly status: ConnectionStatus;
  readonly error?: string;
  readonly connectedAt?: string;
  readonly brokerCount?: number;
  readonly controllerId?: number;
  readonly reconnectAttempt?: number;
}

/** A saved cluster as the backend lists it, plus what only the user interface knows of it. */
export interface ClusterRecord extends KafkaCluster {
  readonly hasStoredCredential?: boolean;
}

export interface ClusterState {
  readonly clusters: readonly ClusterRecord[];
  readonly connectionStates: ReadonlyMap<string, ConnectionState>;
}

/** Connected, wherever the user interface asks: "connected" or "reconnecting". */
export function isConnected(state: ConnectionState | undefined): boolean {
  return state?.status === "connected" || state?.status === "reconnecting";
}

export function withConnectionStatus(
  previous: ConnectionState | undefined,
  clusterId: string,
  status: ConnectionStatus,
  now: Date,
  error?: string,
  attempt?: number,
): ConnectionState {
  const connectedAt = status === "connected" ? (previous?.connectedAt ?? now.toISOString()) : previous?.connectedAt;
  return {
    clusterId,
    status,
    ...(error !== undefined && { error }),
    ...(connectedAt !== undefined && { connectedAt }),
    ...(previous?.brokerCount !== undefined && { brokerCount: previous.brokerCount }),
    ...(previous?.controllerId !== undefined && { controllerId: previous.controllerId }),
    ...(status === "reconnecting" && attempt !== undefined && { reconnectAttempt: attempt }),
  };
}

export const clusterStore = createStore<ClusterState>(() => ({ clusters: [], connectionStates: new Map() }));

export function setClusters(clusters: readonly ClusterRecord[]): void {
  clusterStore.setState({ clusters });
}

export function updateCluster(clusterId: string, fields: Partial<ClusterRecord>): void {
  clusterStore.setState((state) => ({
    clusters: state.clusters.map((cluster) => (cluster.id === clusterId ? { ...cluster, ...fields, id: clusterId } : cluster)),
  }));
}

export function removeCluster(clusterId: string): void {
  clusterStore.setState((state) => {
    const connectionStates = new Map(state.connectionStates);
    connectionStates.delete(clusterId);
    return { clusters: state.clusters.filter((cluster) => cluster.id !== clusterId), connectionStates };
  });
}

export function setConnectionState(clusterId: string, connection: ConnectionState): void {
  clusterStore.setState((state) => ({ connectionStates: new Map(state.connectionStates).set(clusterId, connection) }));
}

export function updateClusterConnectionStatus(clusterId: string, status: ConnectionStatus, error?: string, attempt?: number): void {
  const previous = clusterStore.getState().connectionStates.get(clusterId);
  setConnectionState(clusterId, withConnectionStatus(previous, clusterId, status, new Date(), error, attempt));
}

export function isClusterReadOnly(clusterId: string): boolean {
  return clusterStore.getState().clusters.find((cluster) => cluster.id === clusterId)?.readOnly === true;
}

export function clusterName(clusterId: string): string | undefined {
  return clusterStore.getState().clusters.find((cluster) => cluster.id === clusterId)?.name;
}

export function useClusters(): readonly ClusterRecord[] {
  return useStoreState(clusterStore, (state) => state.clusters);
}

export function useConnectionStates(): ReadonlyMap<string, ConnectionState> {
  return useStoreState(clusterStore, (state) => state.connectionStates);
}
