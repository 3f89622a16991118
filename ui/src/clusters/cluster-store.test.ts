import { describe, expect, it } from "vitest";
import {
  clusterStore,
  isClusterReadOnly,
  isConnected,
  removeCluster,
  resetClusterStore,
  setClusters,
  updateCluster,
  updateClusterConnectionStatus,
  withConnectionStatus,
  type ConnectionState,
  type ConnectionStatus,
} from "./cluster-store";
import { aCluster, aSaslCluster } from "./test-backend";

const now = new Date("2026-03-01T12:00:00.000Z");

describe("a cluster's connection", () => {
  it.each<[ConnectionStatus | undefined, boolean]>([
    ["connected", true],
    ["reconnecting", true],
    ["connecting", false],
    ["disconnected", false],
    ["error", false],
    [undefined, false],
  ])("with status %s counts as connected: %s", (status, connected) => {
    const state: ConnectionState | undefined = status && { clusterId: "prod", status };
    expect(isConnected(state)).toBe(connected);
  });

  it("keeps the first connection time, the broker count and the controller across status changes", () => {
    const connected: ConnectionState = {
      clusterId: "prod",
      status: "connected",
      connectedAt: "2026-02-01T00:00:00.000Z",
      brokerCount: 3,
      controllerId: 1,
    };
    const reconnecting = withConnectionStatus(connected, "prod", "reconnecting", now, "Connection lost", 2);
    expect(reconnecting).toEqual({ ...connected, status: "reconnecting", error: "Connection lost", reconnectAttempt: 2 });
    expect(withConnectionStatus(reconnecting, "prod", "connected", now)).toEqual(connected);
  });

  it("stamps the connection time when a cluster connects for the first time", () => {
    expect(withConnectionStatus(undefined, "prod", "connected", now)).toEqual({
      clusterId: "prod",
      status: "connected",
      connectedAt: "2026-03-01T12:00:00.000Z",
    });
  });
});

describe("the cluster list", () => {
  it("keeps a learned credential mark when the backend's list replaces the records", () => {
    resetClusterStore();
    setClusters([aSaslCluster("prod")]);
    updateCluster("prod", { hasStoredCredential: true });
    setClusters([aSaslCluster("prod", { name: "Production" })]);
    expect(clusterStore.getState().clusters).toEqual([aSaslCluster("prod", { name: "Production", hasStoredCredential: true })]);
  });

  it("puts the mark on a new cluster whose password was stored before the list was reloaded", () => {
    resetClusterStore();
    updateCluster("new", { hasStoredCredential: true });
    setClusters([aSaslCluster("new"), aSaslCluster("other")]);
    expect(clusterStore.getState().clusters.map((cluster) => cluster.hasStoredCredential)).toEqual([true, undefined]);
  });

  it("drops a removed cluster's record, connection state and mark", () => {
    resetClusterStore();
    setClusters([aSaslCluster("prod"), aCluster("dev")]);
    updateCluster("prod", { hasStoredCredential: true });
    updateClusterConnectionStatus("prod", "connected");
    removeCluster("prod");
    expect(clusterStore.getState().clusters.map((cluster) => cluster.id)).toEqual(["dev"]);
    expect(clusterStore.getState().connectionStates.has("prod")).toBe(false);
    setClusters([aSaslCluster("prod")]);
    expect(clusterStore.getState().clusters[0]?.hasStoredCredential).toBeUndefined();
  });

  it("tells a read-only cluster only when its record exists and says so", () => {
    resetClusterStore();
    setClusters([aCluster("locked", { readOnly: true }), aCluster("open")]);
    expect(["locked", "open", "gone"].map(isClusterReadOnly)).toEqual([true, false, false]);
  });
});
