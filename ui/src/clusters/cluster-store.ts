import type { KafkaCluster } from "@/backend";
import { createStore, useStoreState } from "@/state/store";

export type ConnectionStatus = "connecting" | "connected" | "reconnecting" | "disconnected" | "error";

export interface ConnectionState {
  readonly clusterId: string;
  readonly status: ConnectionStatus;
  readonly error?: string;
  readonly connectedAt?: string;
  readonly brokerCount?: number;
  readonly controllerId?: number | null;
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

/**
 * The backend's records carry no credential mark, and every list load replaces them; a mark learned
 * once (from the editor or the credential store) is put back on each new list.
 */
export function withCredentialMarks(
  clusters: readonly ClusterRecord[],
  marks: ReadonlyMap<string, boolean>,
  previous: readonly ClusterRecord[],
): ClusterRecord[] {
  const earlier = new Map(previous.map((cluster) => [cluster.id, cluster.hasStoredCredential]));
  return clusters.map((cluster) => {
    const mark = marks.get(cluster.id) ?? cluster.hasStoredCredential ?? earlier.get(cluster.id);
    return mark === undefined ? cluster : { ...cluster, hasStoredCredential: mark };
  });
}

export const clusterStore = createStore<ClusterState>(() => ({ clusters: [], connectionStates: new Map() }));

const credentialMarks = new Map<string, boolean>();

export function setClusters(clusters: readonly ClusterRecord[]): void {
  clusterStore.setState((state) => ({ clusters: withCredentialMarks(clusters, credentialMarks, state.clusters) }));
}

export function updateCluster(clusterId: string, fields: Partial<ClusterRecord>): void {
  // Kept even when the record is not listed yet: a new cluster's password is stored before the list reloads.
  if (fields.hasStoredCredential !== undefined) credentialMarks.set(clusterId, fields.hasStoredCredential);
  clusterStore.setState((state) => ({
    clusters: state.clusters.map((cluster) => (cluster.id === clusterId ? { ...cluster, ...fields, id: clusterId } : cluster)),
  }));
}

export function removeCluster(clusterId: string): void {
  credentialMarks.delete(clusterId);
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

export function findCluster(clusterId: string): ClusterRecord | undefined {
  return clusterStore.getState().clusters.find((cluster) => cluster.id === clusterId);
}

export function clusterName(clusterId: string): string | undefined {
  return findCluster(clusterId)?.name;
}

export function connectionStateOf(clusterId: string): ConnectionState | undefined {
  return clusterStore.getState().connectionStates.get(clusterId);
}

/** The cluster's name between double quotes, or its id where the record is gone. */
export function quotedClusterName(clusterId: string): string {
  return `"${clusterName(clusterId) ?? clusterId}"`;
}

// Connection sessions ----------------------------------------------------------------------------

const sessions = new Map<string, number>();

/**
 * Every user connect, cancel, disconnect and removal starts a new session of the cluster, so an
 * answer that arrives for an earlier session (a cancelled connect, a health check running while the
 * user disconnected) can tell it is late and change nothing.
 */
export function beginConnectionSession(clusterId: string): number {
  const next = (sessions.get(clusterId) ?? 0) + 1;
  sessions.set(clusterId, next);
  return next;
}

export function connectionSession(clusterId: string): number {
  return sessions.get(clusterId) ?? 0;
}

/** Forgets everything the store knows; for tests. */
export function resetClusterStore(): void {
  credentialMarks.clear();
  sessions.clear();
  clusterStore.setState({ clusters: [], connectionStates: new Map() });
}

// Views ------------------------------------------------------------------------------------------

export function useClusters(): readonly ClusterRecord[] {
  return useStoreState(clusterStore, (state) => state.clusters);
}

export function useConnectionStates(): ReadonlyMap<string, ConnectionState> {
  return useStoreState(clusterStore, (state) => state.connectionStates);
}

export function useConnectionState(clusterId: string): ConnectionState | undefined {
  return useStoreState(clusterStore, (state) => state.connectionStates.get(clusterId));
}
