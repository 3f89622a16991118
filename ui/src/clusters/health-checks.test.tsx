import { afterEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { defaultSettings, settingsStore } from "@/app-shell/settings";
import { beginConnectionSession, connectionStateOf, setConnectionState, updateClusterConnectionStatus } from "./cluster-store";
import { createHealthChecks } from "./health-checks";
import { HealthMonitor } from "./HealthMonitor";
import { aCluster, aSaslCluster, logged, loggedMessages, savedClusters, settle, startFakeBackend, type FakeBackend } from "./test-backend";

afterEach(() => {
  vi.useRealTimers();
  settingsStore.getState().updateSettings(defaultSettings);
});

function connectedSince(clusterId: string, connectedAt = "2026-01-01T00:00:00.000Z") {
  setConnectionState(clusterId, { clusterId, status: "connected", connectedAt, brokerCount: 3, controllerId: 1 });
}

function failingChecks(backend: FakeBackend, message = "Cluster not connected: prod") {
  return backend.rejectWith("kafka_health_check", { code: "NOT_CONNECTED", message });
}

/** A monitor core with a clock that advances 7 ms per reading. */
function monitor(maxReconnectAttempts = 3) {
  let clock = 0;
  return createHealthChecks({ maxReconnectAttempts: () => maxReconnectAttempts, now: () => (clock += 7) });
}

describe("a health check cycle", () => {
  it("checks only clusters that count as connected, and logs a passing check as debug", async () => {
    const backend = startFakeBackend().reply("kafka_health_check", ({ clusterId }) => ({ healthy: true, clusterId, latencyMs: 12 }));
    savedClusters(aCluster("prod", { name: "Production" }), aCluster("dev"), aCluster("test"), aCluster("old"));
    connectedSince("prod");
    updateClusterConnectionStatus("dev", "connecting");
    updateClusterConnectionStatus("old", "error", "refused");
    await monitor().runCycle();
    expect(backend.argsOf("kafka_health_check")).toEqual([{ clusterId: "prod" }]);
    expect(logged()).toMatchObject([
      { level: "debug", message: "Health check OK: Production", details: "Cluster: Production\nLatency: 12ms", durationMs: 7, category: "health-check" },
    ]);
  });

  it.each([
    [{ missingBrokers: [3] }, "broker 3 not reachable"],
    [{ missingBrokers: [2, 3], offlinePartitions: 4 }, "brokers 2, 3 not reachable, 4 offline partitions"],
    [{ offlinePartitions: 1, underReplicatedPartitions: 7 }, "1 offline partition, 7 under-replicated partitions"],
    [{ underReplicatedPartitions: 1 }, "1 under-replicated partition"],
    [{}, "not healthy"],
  ])("keeps a degraded cluster that answers connected, and warns what it lacks: %j", async (degraded, problems) => {
    const backend = startFakeBackend().reply("kafka_health_check", ({ clusterId }) => ({
      healthy: false,
      clusterId,
      latencyMs: 5,
      missingBrokers: [],
      offlinePartitions: 0,
      underReplicatedPartitions: 0,
      ...degraded,
    }));
    savedClusters(aCluster("prod", { name: "Production" }));
    connectedSince("prod");
    const checks = monitor();
    for (let cycle = 0; cycle < 5; ++cycle) await checks.runCycle();
    expect(connectionStateOf("prod")?.status).toBe("connected");
    expect(backend.commandNames().filter((name) => name !== "kafka_health_check")).toEqual([]);
    expect(logged().at(-1)).toMatchObject({
      level: "warning",
      message: `Health check for Production: ${problems}`,
      details: "Cluster: Production\nLatency: 5ms",
      category: "health-check",
    });
  });

  it("tells a reconnected cluster that is still degraded", async () => {
    const backend = failingChecks(startFakeBackend()).connects({ success: false });
    savedClusters(aCluster("prod"));
    connectedSince("prod");
    const checks = monitor();
    await checks.runCycle();
    backend.reply("kafka_health_check", ({ clusterId }) => ({ healthy: false, clusterId, latencyMs: 2, missingBrokers: [1], offlinePartitions: 0, underReplicatedPartitions: 0 }));
    await checks.runCycle();
    expect(connectionStateOf("prod")?.status).toBe("connected");
    expect(loggedMessages().slice(-2)).toEqual(["info: Reconnected to prod", "warning: Health check for prod: broker 1 not reachable"]);
  });

  it("with the default three attempts reconnects three times, then marks the cluster lost", async () => {
    const backend = failingChecks(startFakeBackend()).connects({ success: false, error: "still down" });
    savedClusters(aCluster("prod", { name: "Production" }));
    connectedSince("prod");
    const checks = monitor();
    for (const count of [1, 2, 3]) {
      await checks.runCycle();
      expect(connectionStateOf("prod")).toMatchObject({ status: "reconnecting", reconnectAttempt: count, error: "Cluster not connected: prod" });
      expect(loggedMessages().at(-1)).toBe(`warning: Health check failed for Production (${count}/3), reconnecting...`);
    }
    expect(backend.argsOf("kafka_connect")).toHaveLength(3);

    await checks.runCycle();
    expect(connectionStateOf("prod")).toEqual({
      clusterId: "prod",
      status: "disconnected",
      error: "Connection lost after 3 reconnect attempt(s): Cluster not connected: prod",
      connectedAt: "2026-01-01T00:00:00.000Z",
      brokerCount: 3,
      controllerId: 1,
    });
    expect(logged().at(-1)).toMatchObject({
      level: "error",
      message: "Connection to Production lost (3 retries exhausted)",
      details: "Error: Cluster not connected: prod",
      category: "health-check",
    });
    expect(backend.argsOf("kafka_connect")).toHaveLength(3);
  });

  it("without reconnect attempts marks the cluster lost at the first failure", async () => {
    const backend = failingChecks(startFakeBackend(), "Failed to fetch metadata: timed out");
    savedClusters(aCluster("prod"));
    connectedSince("prod");
    await monitor(0).runCycle();
    expect(connectionStateOf("prod")?.error).toBe("Connection lost: Failed to fetch metadata: timed out");
    expect(loggedMessages()).toEqual(["error: Connection to prod lost"]);
    expect(backend.argsOf("kafka_connect")).toEqual([]);
  });

  it("brings a cluster back when its reconnect succeeds, keeping when it first connected", async () => {
    const backend = failingChecks(startFakeBackend());
    backend.secrets.set("kafka:sasl:prod", "s3cret");
    savedClusters(aSaslCluster("prod", { name: "Production", hasStoredCredential: true }));
    connectedSince("prod", "2025-12-31T23:00:00.000Z");
    const checks = monitor();
    await checks.runCycle();
    expect(backend.argsOf("kafka_connect")).toEqual([{ clusterId: "prod", password: "s3cret" }]);
    expect(connectionStateOf("prod")).toEqual({
      clusterId: "prod",
      status: "connected",
      connectedAt: "2025-12-31T23:00:00.000Z",
      brokerCount: 3,
      controllerId: 1,
    });
    expect(logged().at(-1)).toMatchObject({ level: "info", message: "Reconnected to Production" });
    expect(logged().at(-1)?.durationMs).toBeUndefined();

    // The count started again: the next failure is the first one.
    await checks.runCycle();
    expect(loggedMessages().at(-2)).toBe("warning: Health check failed for Production (1/3), reconnecting...");
  });

  it.each([
    ["an SSL cluster", aCluster("prod", { authMethod: "SSL", authConfig: { type: "Ssl" } })],
    ["a SASL cluster without a stored password", aSaslCluster("prod")],
  ])("never reconnects %s; a later passing check brings it back", async (_, cluster) => {
    const backend = failingChecks(startFakeBackend());
    savedClusters(cluster);
    connectedSince("prod");
    const checks = monitor();
    await checks.runCycle();
    expect(connectionStateOf("prod")?.status).toBe("reconnecting");
    expect(backend.commandNames()).toEqual(["kafka_health_check"]);

    backend.reply("kafka_health_check", ({ clusterId }) => ({ healthy: true, clusterId, latencyMs: 3 }));
    await checks.runCycle();
    expect(connectionStateOf("prod")).toMatchObject({ status: "connected", connectedAt: "2026-01-01T00:00:00.000Z" });
    expect(connectionStateOf("prod")?.reconnectAttempt).toBeUndefined();
    expect(logged().at(-1)).toMatchObject({ level: "info", message: "Reconnected to prod", durationMs: 7 });
  });

  it("fails a check that does not answer within ten seconds, and ignores its late answer", async () => {
    vi.useFakeTimers();
    const backend = startFakeBackend().connects({ success: false });
    const answer = backend.answersLater("kafka_health_check");
    savedClusters(aCluster("prod"));
    connectedSince("prod");
    const cycle = monitor().runCycle();
    await vi.advanceTimersByTimeAsync(9_999);
    expect(connectionStateOf("prod")?.status).toBe("connected");
    await vi.advanceTimersByTimeAsync(1);
    await cycle;
    expect(connectionStateOf("prod")).toMatchObject({ status: "reconnecting", error: "Health check timeout" });
    answer.resolve({ healthy: true, clusterId: "prod", latencyMs: 1 });
    await settle();
    expect(connectionStateOf("prod")?.status).toBe("reconnecting");
  });

  it("changes nothing when the user disconnected the cluster while its check was running", async () => {
    const backend = startFakeBackend();
    const answer = backend.answersLater("kafka_health_check");
    savedClusters(aCluster("prod"));
    connectedSince("prod");
    const cycle = monitor().runCycle();
    beginConnectionSession("prod");
    updateClusterConnectionStatus("prod", "disconnected");
    answer.reject("Cluster not connected: prod");
    await cycle;
    expect(connectionStateOf("prod")?.status).toBe("disconnected");
    expect(logged()).toEqual([]);
  });
});

describe("the health monitor", () => {
  it("starts a cycle five seconds after mounting and then every interval", async () => {
    vi.useFakeTimers();
    const backend = startFakeBackend().reply("kafka_health_check", ({ clusterId }) => ({ healthy: true, clusterId, latencyMs: 1 }));
    savedClusters(aCluster("prod"));
    connectedSince("prod");
    settingsStore.getState().updateSettings({ healthCheckIntervalSeconds: 20 });
    render(<HealthMonitor />);
    const checks = () => backend.argsOf("kafka_health_check").length;
    await vi.advanceTimersByTimeAsync(4_999);
    expect(checks()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(checks()).toBe(1);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(checks()).toBe(2);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(checks()).toBe(3);
  });

  it("with an interval of 0 never checks, also not after five seconds", async () => {
    vi.useFakeTimers();
    const backend = startFakeBackend();
    savedClusters(aCluster("prod"));
    connectedSince("prod");
    settingsStore.getState().updateSettings({ healthCheckIntervalSeconds: 0 });
    render(<HealthMonitor />);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(backend.calls).toEqual([]);
  });

  it("sets its timers again when the interval changes, and stops them when unmounted", async () => {
    vi.useFakeTimers();
    const backend = startFakeBackend().reply("kafka_health_check", ({ clusterId }) => ({ healthy: true, clusterId, latencyMs: 1 }));
    savedClusters(aCluster("prod"));
    connectedSince("prod");
    const { unmount } = render(<HealthMonitor />);
    await vi.advanceTimersByTimeAsync(4_000);
    act(() => settingsStore.getState().updateSettings({ healthCheckIntervalSeconds: 60 }));
    await vi.advanceTimersByTimeAsync(4_999);
    expect(backend.argsOf("kafka_health_check")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(backend.argsOf("kafka_health_check")).toHaveLength(1);
    unmount();
    await vi.advanceTimersByTimeAsync(600_000);
    expect(backend.argsOf("kafka_health_check")).toHaveLength(1);
  });
});
