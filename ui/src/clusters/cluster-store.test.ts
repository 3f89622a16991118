import { describe, expect, it } from "vitest";
import { isConnected, withConnectionStatus, type ConnectionState, type ConnectionStatus } from "./cluster-store";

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
