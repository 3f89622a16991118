import { backend, rejectionText, type HealthCheckResponse } from "@/backend";
import { categoryLog, elapsedMs } from "./activity";
import {
  clusterName,
  clusterStore,
  connectionSession,
  connectionStateOf,
  findCluster,
  isConnected,
  setConnectionState,
  updateClusterConnectionStatus,
} from "./cluster-store";
import { discardLateConnection, storedPassword } from "./connection-actions";

export const HEALTH_CHECK_TIMEOUT_MS = 10_000;
export const FIRST_CYCLE_DELAY_MS = 5_000;

export interface HealthCheckEnvironment {
  /** Read at every decision, so a change of the setting counts from the next failure on. */
  readonly maxReconnectAttempts: () => number;
  /** A monotonic clock in milliseconds. */
  readonly now?: () => number;
}

export interface HealthChecks {
  /** Checks every cluster that counts as connected at this moment, all at once. */
  runCycle(): Promise<void>;
}

const log = categoryLog("health-check");
const labelOf = (clusterId: string) => clusterName(clusterId) ?? clusterId;

function withTimeout<T>(answer: Promise<T>): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("Health check timeout")), HEALTH_CHECK_TIMEOUT_MS);
    answer.then(resolve, reject).finally(() => clearTimeout(timer));
  });
}

/** One reconnect: only a cluster that needs no password, or whose password is stored, is tried. */
async function reconnect(clusterId: string): Promise<boolean> {
  const cluster = findCluster(clusterId);
  if (!cluster) return false;
  if (cluster.authMethod !== "NONE" && !cluster.hasStoredCredential) return false;
  try {
    const password = await storedPassword(cluster);
    const answer = await backend.connect({ clusterId, password });
    return answer.success === true;
  } catch {
    return false;
  }
}

/** What an answering cluster lacks, in the order a reader acts on it; empty when it lacks nothing. */
export function degradation(answer: HealthCheckResponse): string[] {
  const problems: string[] = [];
  const missing = answer.missingBrokers ?? [];
  if (missing.length === 1) problems.push(`broker ${missing[0]} not reachable`);
  else if (missing.length > 1) problems.push(`brokers ${missing.join(", ")} not reachable`);
  const offline = answer.offlinePartitions ?? 0;
  if (offline > 0) problems.push(`${offline} offline partition${offline === 1 ? "" : "s"}`);
  const underReplicated = answer.underReplicatedPartitions ?? 0;
  if (underReplicated > 0) problems.push(`${underReplicated} under-replicated partition${underReplicated === 1 ? "" : "s"}`);
  // An answer that says unhealthy without saying why is still no all-clear.
  if (problems.length === 0 && answer.healthy === false) problems.push("not healthy");
  return problems;
}

export function createHealthChecks(environment: HealthCheckEnvironment): HealthChecks {
  const now = environment.now ?? (() => performance.now());
  const failures = new Map<string, number>();

  async function check(clusterId: string): Promise<void> {
    const statusAtStart = connectionStateOf(clusterId)?.status;
    const session = connectionSession(clusterId);
    // A user's connect, disconnect or removal meanwhile, or a loss found by an overlapping cycle, wins.
    const stillWatched = () => connectionSession(clusterId) === session && isConnected(connectionStateOf(clusterId));
    const start = now();

    let answer: HealthCheckResponse;
    try {
      answer = await withTimeout(backend.healthCheck({ clusterId }));
    } catch (failure) {
      if (stillWatched()) await failed(clusterId, rejectionText(failure, "Connection lost"), start, session);
      return;
    }
    if (!stillWatched()) return;
    failures.delete(clusterId);
    const label = labelOf(clusterId);
    const durationMs = elapsedMs(start, now());
    const details = `Cluster: ${label}\nLatency: ${answer.latencyMs}ms`;
    if (statusAtStart === "reconnecting") {
      updateClusterConnectionStatus(clusterId, "connected");
      log.info(`Reconnected to ${label}`, { durationMs });
    }
    // A cluster that answers with brokers missing or partitions without a leader is
    // reachable, so nothing reconnects; but it gets no all-clear either.
    const problems = degradation(answer);
    if (problems.length > 0) log.warning(`Health check for ${label}: ${problems.join(", ")}`, { details, durationMs });
    else if (statusAtStart !== "reconnecting") log.debug(`Health check OK: ${label}`, { details, durationMs });
  }

  async function failed(clusterId: string, text: string, start: number, session: number): Promise<void> {
    const count = (failures.get(clusterId) ?? 0) + 1;
    failures.set(clusterId, count);
    const max = environment.maxReconnectAttempts();
    const label = labelOf(clusterId);
    const timing = { details: `Error: ${text}`, durationMs: elapsedMs(start, now()) };

    if (max > 0 && count <= max) {
      updateClusterConnectionStatus(clusterId, "reconnecting", text, count);
      log.warning(`Health check failed for ${label} (${count}/${max}), reconnecting...`, timing);
      const reconnected = await reconnect(clusterId);
      if (connectionSession(clusterId) !== session) {
        if (reconnected) discardLateConnection(clusterId);
        return;
      }
      if (!reconnected) return;
      failures.delete(clusterId);
      const previous = connectionStateOf(clusterId);
      setConnectionState(clusterId, {
        clusterId,
        status: "connected",
        connectedAt: previous?.connectedAt ?? new Date().toISOString(),
        ...(previous?.brokerCount !== undefined && { brokerCount: previous.brokerCount }),
        ...(previous?.controllerId !== undefined && { controllerId: previous.controllerId }),
      });
      log.info(`Reconnected to ${labelOf(clusterId)}`);
      return;
    }

    failures.delete(clusterId);
    const loss = max > 0 ? `Connection lost after ${max} reconnect attempt(s): ${text}` : `Connection lost: ${text}`;
    updateClusterConnectionStatus(clusterId, "disconnected", loss);
    log.error(max > 0 ? `Connection to ${label} lost (${max} retries exhausted)` : `Connection to ${label} lost`, timing);
  }

  return {
    runCycle: async () => {
      const { connectionStates } = clusterStore.getState();
      const watched = [...connectionStates.values()].filter(isConnected).map((state) => state.clusterId);
      await Promise.all(watched.map(check));
    },
  };
}

/** Starts a cycle every interval and one extra cycle soon after; returns the function that stops both. */
export function scheduleHealthChecks(intervalSeconds: number, runCycle: () => void): () => void {
  if (!(intervalSeconds > 0)) return () => {};
  const repeating = setInterval(runCycle, intervalSeconds * 1000);
  const first = setTimeout(runCycle, FIRST_CYCLE_DELAY_MS);
  return () => {
    clearInterval(repeating);
    clearTimeout(first);
  };
}
