import { UNKNOWN_TEXT } from "@/lib/unknown-number";
import { backend, credentials, credentialServiceKey, isCredentialNotFound, rejectionText } from "@/backend";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { categoryLog } from "./activity";
import {
  beginConnectionSession,
  connectionSession,
  connectionStateOf,
  findCluster,
  isConnected,
  quotedClusterName,
  removeCluster,
  setConnectionState,
  updateClusterConnectionStatus,
  type ClusterRecord,
} from "./cluster-store";
import { askPassword, withdrawPasswordRequest } from "./password-prompt/password-prompt";
import { alertsSource, queryFilesSource } from "./query-files-and-alerts";

/** What the navigator hands the connection operations. */
export interface ClusterConnectionInputs {
  /** Sets a tree node's expanded flag. */
  readonly setExpanded: (nodeId: string, expanded: boolean) => void;
  /** Forgets all tree state of the cluster. */
  readonly clearClusterData: (clusterId: string) => void;
  /** Fills the cluster's categories. */
  readonly loadClusterCategories: (clusterId: string) => Promise<void>;
}

/** A confirmation the sidebar shows before a destructive action. */
export interface PendingConfirm {
  readonly title: string;
  readonly message: string;
  readonly confirmLabel: string;
  readonly danger: boolean;
  readonly onConfirm: () => void;
}

export type AskConfirmation = (confirm: PendingConfirm) => void;

const log = categoryLog("connection");

/** The stored SASL password of a cluster that has one; rejects when the store cannot give it. */
export async function storedPassword(cluster: ClusterRecord): Promise<string | undefined> {
  if (cluster.authMethod === "NONE" || !cluster.hasStoredCredential) return undefined;
  const { secret } = await credentials.get({ serviceKey: credentialServiceKey(cluster.id) });
  return secret;
}

const usesPassword = (cluster: ClusterRecord) => cluster.authMethod.startsWith("SASL_");

/**
 * The password a connect sends: the stored one, or for a SASL cluster without one the password the user types
 * for this connection alone (kept nowhere). Null when the user cancels; rejects when the store cannot give it.
 */
async function connectPassword(cluster: ClusterRecord): Promise<string | undefined | null> {
  if (!usesPassword(cluster)) return storedPassword(cluster);
  if (cluster.hasStoredCredential) {
    try {
      return await storedPassword(cluster);
    } catch (failure) {
      // A mark left from a password that is gone: ask, as for a cluster that never had one.
      if (!isCredentialNotFound(failure)) throw failure;
    }
  }
  const username = cluster.authConfig.type === "Sasl" ? cluster.authConfig.username : "";
  return askPassword({ clusterId: cluster.id, clusterName: cluster.name, username });
}

/**
 * A connect that succeeded after the user cancelled or disconnected leaves a backend connection that
 * nobody shows; it is closed unless the user has connected the cluster again meanwhile.
 */
export function discardLateConnection(clusterId: string): void {
  const state = connectionStateOf(clusterId);
  if (isConnected(state) || state?.status === "connecting") return;
  backend.disconnect({ clusterId }).catch((failure: unknown) => console.warn("Failed to close a late connection:", rejectionText(failure)));
}

export async function connectCluster(clusterId: string, inputs: ClusterConnectionInputs): Promise<void> {
  const cluster = findCluster(clusterId);
  if (!cluster) return;
  const session = beginConnectionSession(clusterId);
  const isCurrent = () => connectionSession(clusterId) === session;
  updateClusterConnectionStatus(clusterId, "connecting");
  const name = quotedClusterName(clusterId);
  const fail = (text: string | undefined) => {
    updateClusterConnectionStatus(clusterId, "error", text);
    log.error(`Failed to connect to cluster ${name}`, { details: text });
  };

  let answer;
  try {
    const password = await connectPassword(cluster);
    if (password === null) {
      // Cancelled in the prompt; a cancel elsewhere has already said so.
      if (isCurrent()) cancelConnect(clusterId);
      return;
    }
    answer = await backend.connect({ clusterId, password });
  } catch (failure) {
    if (isCurrent()) fail(rejectionText(failure));
    return;
  }
  if (!isCurrent()) {
    if (answer.success) discardLateConnection(clusterId);
    return;
  }
  if (!answer.success) {
    fail(answer.error);
    return;
  }

  setConnectionState(clusterId, {
    clusterId,
    status: "connected",
    connectedAt: new Date().toISOString(),
    brokerCount: answer.brokerCount,
    controllerId: answer.controllerId,
  });
  log.info(`Connected to cluster ${name}`, { details: `${answer.brokerCount} broker(s), controller: ${answer.controllerId ?? UNKNOWN_TEXT}` });
  inputs.setExpanded(`cluster:${clusterId}`, true);
  alertsSource().loadAlerts(clusterId);
  queryFilesSource().loadFiles(clusterId);
  await inputs.loadClusterCategories(clusterId);
}

async function disconnectNow(clusterId: string, inputs: ClusterConnectionInputs): Promise<void> {
  beginConnectionSession(clusterId);
  const tabs = tabStore.getState();
  if (tabs.getTabsForCluster(clusterId).length > 0) tabs.closeTabsForCluster(clusterId);
  const name = quotedClusterName(clusterId);
  try {
    await backend.disconnect({ clusterId });
    log.info(`Disconnected from cluster ${name}`);
  } catch (failure) {
    log.error(`Error disconnecting from cluster ${name}`, { details: rejectionText(failure) });
  }
  updateClusterConnectionStatus(clusterId, "disconnected");
  inputs.clearClusterData(clusterId);
}

export function requestDisconnect(clusterId: string, inputs: ClusterConnectionInputs, ask: AskConfirmation): Promise<void> | void {
  const tabs = tabStore.getState();
  const count = tabs.getTabsForCluster(clusterId).length;
  if (count === 0) return disconnectNow(clusterId, inputs);
  const consumers = tabs.hasActiveConsumerInCluster(clusterId) ? " with active consumers" : "";
  ask({
    title: "Disconnect from Cluster",
    message: `This cluster has ${count} open tab(s)${consumers}. Disconnecting will close them. Continue?`,
    confirmLabel: "Disconnect",
    danger: true,
    onConfirm: () => void disconnectNow(clusterId, inputs),
  });
}

/** The backend call in flight goes on; its late answer is ignored. */
export function cancelConnect(clusterId: string): void {
  beginConnectionSession(clusterId);
  withdrawPasswordRequest(clusterId);
  updateClusterConnectionStatus(clusterId, "disconnected");
  log.warning(`Connection to cluster ${quotedClusterName(clusterId)} cancelled`);
}

async function removeNow(clusterId: string, name: string, wasConnected: boolean, inputs: ClusterConnectionInputs): Promise<void> {
  beginConnectionSession(clusterId);
  withdrawPasswordRequest(clusterId);
  const tabs = tabStore.getState();
  if (tabs.getTabsForCluster(clusterId).length > 0) tabs.closeTabsForCluster(clusterId);
  if (wasConnected || isConnected(connectionStateOf(clusterId))) {
    try {
      await backend.disconnect({ clusterId });
    } catch (failure) {
      console.warn("Failed to disconnect cluster before removing it:", rejectionText(failure));
    }
  }
  const record = findCluster(clusterId);
  try {
    await backend.deleteCluster({ clusterId });
    log.info(`Cluster "${name}" removed`);
    // A removed cluster's password has no use left; a cluster whose delete failed keeps its own.
    if (record?.hasStoredCredential) credentials.delete({ serviceKey: credentialServiceKey(clusterId) }).catch(() => {});
  } catch (failure) {
    log.error(`Failed to remove cluster: ${rejectionText(failure)}`);
  }
  inputs.clearClusterData(clusterId);
  removeCluster(clusterId);
}

export function requestRemove(
  clusterId: string,
  name: string,
  connected: boolean,
  inputs: ClusterConnectionInputs,
  ask: AskConfirmation,
): void {
  const count = tabStore.getState().getTabsForCluster(clusterId).length;
  ask({
    title: "Remove Cluster",
    message: count > 0 ? `Cluster "${name}" has ${count} open tab(s). Remove anyway?` : `Remove cluster "${name}"?`,
    confirmLabel: "Remove",
    danger: true,
    onConfirm: () => void removeNow(clusterId, name, connected, inputs),
  });
}
