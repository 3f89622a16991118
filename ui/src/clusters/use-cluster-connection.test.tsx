import { describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { clusterStore, connectionStateOf, setConnectionState } from "./cluster-store";
import { provideAlerts, provideQueryFiles, noAlerts, noQueryFiles } from "./query-files-and-alerts";
import { useClusterConnection } from "./use-cluster-connection";
import { aCluster, aSaslCluster, deferred, loggedMessages, logged, savedClusters, settle, startFakeBackend } from "./test-backend";

function navigatorCallbacks() {
  return {
    setExpanded: vi.fn<(nodeId: string, expanded: boolean) => void>(),
    clearClusterData: vi.fn<(clusterId: string) => void>(),
    loadClusterCategories: vi.fn<(clusterId: string) => Promise<void>>(() => Promise.resolve()),
  };
}

function connection() {
  const callbacks = navigatorCallbacks();
  const hook = renderHook(() => useClusterConnection(callbacks));
  return { callbacks, current: () => hook.result.current };
}

function openTabsOf(clusterId: string, count: number, withConsumer = false) {
  for (let i = 0; i < count; i++) tabStore.getState().openTopicBrowser(clusterId, `topic-${i}`);
  if (withConsumer) tabStore.getState().setHasActiveConsumer(tabStore.getState().tabs[0]!.id, true);
}

function connected(clusterId: string) {
  setConnectionState(clusterId, { clusterId, status: "connected", connectedAt: "2026-01-01T00:00:00.000Z", brokerCount: 3, controllerId: 1 });
}

describe("connecting a cluster", () => {
  it("stores the connection with its brokers, expands the cluster, loads its files, alerts and categories", async () => {
    const backend = startFakeBackend().connects({ brokerCount: 5, controllerId: 2 });
    savedClusters(aCluster("prod", { name: "Production" }));
    const loads: string[] = [];
    const restoreFiles = provideQueryFiles({ ...noQueryFiles, loadFiles: (id) => loads.push(`files ${id}`) });
    const restoreAlerts = provideAlerts({ ...noAlerts, loadAlerts: (id) => loads.push(`alerts ${id}`) });
    const { callbacks, current } = connection();

    await act(() => current().handleConnect("prod"));

    expect(backend.argsOf("kafka_connect")).toEqual([{ clusterId: "prod" }]);
    expect(connectionStateOf("prod")).toMatchObject({ status: "connected", brokerCount: 5, controllerId: 2 });
    expect(connectionStateOf("prod")?.connectedAt).toMatch(/^\d{4}-\d\d-\d\dT.*Z$/);
    expect(logged().at(-1)).toMatchObject({
      level: "info",
      message: 'Connected to cluster "Production"',
      category: "connection",
      details: "5 broker(s), controller: 2",
    });
    expect(callbacks.setExpanded).toHaveBeenCalledWith("cluster:prod", true);
    expect(loads).toEqual(["alerts prod", "files prod"]);
    expect(callbacks.loadClusterCategories).toHaveBeenCalledWith("prod");
    restoreFiles();
    restoreAlerts();
  });

  it("logs a controller the cluster does not name as unknown", async () => {
    startFakeBackend().connects({ brokerCount: 3, controllerId: null });
    savedClusters(aCluster("prod", { name: "Production" }));
    const { current } = connection();
    await act(() => current().handleConnect("prod"));
    expect(connectionStateOf("prod")).toMatchObject({ status: "connected", brokerCount: 3, controllerId: null });
    expect(logged().at(-1)).toMatchObject({ message: 'Connected to cluster "Production"', details: "3 broker(s), controller: Unknown" });
  });

  it("is connecting while the backend has not answered", async () => {
    const backend = startFakeBackend();
    const answer = backend.answersLater("kafka_connect");
    savedClusters(aCluster("prod"));
    const { current } = connection();
    let done!: Promise<void>;
    act(() => {
      done = current().handleConnect("prod");
    });
    expect(connectionStateOf("prod")?.status).toBe("connecting");
    await act(async () => {
      answer.resolve({ success: true, clusterId: "prod", brokerCount: 1, controllerId: 1 });
      await done;
    });
    expect(connectionStateOf("prod")?.status).toBe("connected");
  });

  it.each([
    ["a SASL cluster with a stored password sends it", aSaslCluster("prod", { hasStoredCredential: true }), [{ clusterId: "prod", password: "s3cret" }]],
    ["a cluster without authentication never reads the store", aCluster("prod", { hasStoredCredential: true }), [{ clusterId: "prod" }]],
  ])("%s", async (_, cluster, sent) => {
    const backend = startFakeBackend();
    backend.secrets.set("kafka:sasl:prod", "s3cret");
    savedClusters(cluster);
    const { current } = connection();
    await act(() => current().handleConnect("prod"));
    expect(backend.argsOf("kafka_connect")).toEqual(sent);
    expect(backend.commandNames().includes("get_credential")).toBe(cluster.authMethod !== "NONE" && cluster.hasStoredCredential === true);
  });

  it.each([
    ["the backend answers without success", (b: ReturnType<typeof startFakeBackend>) => b.connects({ success: false, error: "Broker transport failure" }), "Broker transport failure"],
    ["the call is rejected", (b: ReturnType<typeof startFakeBackend>) => b.rejectWith("kafka_connect", { code: "CONNECTION_ERROR", message: "Failed to create admin client" }), "Failed to create admin client"],
    ["the stored password cannot be read", (b: ReturnType<typeof startFakeBackend>) => b.rejectWith("get_credential", { code: "LOCKED", message: "Keyring is locked" }), "Keyring is locked"],
  ])("fails with the reason when %s", async (_, arrange, reason) => {
    const backend = startFakeBackend();
    arrange(backend);
    savedClusters(aSaslCluster("prod", { name: "Production", hasStoredCredential: true }));
    backend.secrets.set("kafka:sasl:prod", "s3cret");
    const { callbacks, current } = connection();
    await act(() => current().handleConnect("prod"));
    expect(connectionStateOf("prod")).toEqual({ clusterId: "prod", status: "error", error: reason });
    expect(logged().at(-1)).toMatchObject({ level: "error", message: 'Failed to connect to cluster "Production"', details: reason });
    expect(callbacks.loadClusterCategories).not.toHaveBeenCalled();
  });

  it("does nothing for a cluster it does not know", async () => {
    const backend = startFakeBackend();
    const { current } = connection();
    await act(() => current().handleConnect("gone"));
    expect(backend.calls).toEqual([]);
    expect(connectionStateOf("gone")).toBeUndefined();
  });

  it("never puts the password into the activity log", async () => {
    const backend = startFakeBackend().connects({ success: false, error: "Authentication failed" });
    backend.secrets.set("kafka:sasl:prod", "s3cret");
    savedClusters(aSaslCluster("prod", { hasStoredCredential: true }));
    const { current } = connection();
    await act(() => current().handleConnect("prod"));
    expect(JSON.stringify(logged())).not.toContain("s3cret");
  });
});

describe("cancelling a connect", () => {
  it("marks the cluster disconnected and closes the connection that succeeds afterwards", async () => {
    const backend = startFakeBackend();
    const answer = backend.answersLater("kafka_connect");
    savedClusters(aCluster("prod", { name: "Production" }));
    const { callbacks, current } = connection();
    let done!: Promise<void>;
    act(() => {
      done = current().handleConnect("prod");
    });
    act(() => current().handleCancelConnect("prod"));
    expect(connectionStateOf("prod")?.status).toBe("disconnected");
    expect(loggedMessages().at(-1)).toBe('warning: Connection to cluster "Production" cancelled');

    await act(async () => {
      answer.resolve({ success: true, clusterId: "prod", brokerCount: 1, controllerId: 1 });
      await done;
    });
    expect(connectionStateOf("prod")?.status).toBe("disconnected");
    expect(callbacks.loadClusterCategories).not.toHaveBeenCalled();
    expect(backend.argsOf("kafka_disconnect")).toEqual([{ clusterId: "prod" }]);
  });

  it("keeps the newer connect when the user connected again before the cancelled one answered", async () => {
    const backend = startFakeBackend();
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    const answers = [first, second];
    backend.reply("kafka_connect", () => answers.shift()!.promise);
    savedClusters(aCluster("prod"));
    const { current } = connection();
    let firstDone!: Promise<void>;
    let secondDone!: Promise<void>;
    act(() => {
      firstDone = current().handleConnect("prod");
    });
    act(() => current().handleCancelConnect("prod"));
    act(() => {
      secondDone = current().handleConnect("prod");
    });
    await act(async () => {
      first.resolve({ success: false, clusterId: "prod", brokerCount: 0, controllerId: -1, error: "late" });
      await firstDone;
    });
    expect(connectionStateOf("prod")?.status).toBe("connecting");
    await act(async () => {
      second.resolve({ success: true, clusterId: "prod", brokerCount: 1, controllerId: 1 });
      await secondDone;
    });
    expect(connectionStateOf("prod")?.status).toBe("connected");
    expect(backend.argsOf("kafka_disconnect")).toEqual([]);
  });
});

describe("disconnecting a cluster", () => {
  it("without open tabs asks nothing and disconnects, then forgets the cluster's tree", async () => {
    const backend = startFakeBackend();
    savedClusters(aCluster("prod", { name: "Production" }));
    connected("prod");
    const { callbacks, current } = connection();
    await act(() => current().handleDisconnect("prod"));
    expect(current().pendingConfirm).toBeNull();
    expect(backend.argsOf("kafka_disconnect")).toEqual([{ clusterId: "prod" }]);
    expect(connectionStateOf("prod")).toMatchObject({ status: "disconnected", brokerCount: 3 });
    expect(loggedMessages().at(-1)).toBe('info: Disconnected from cluster "Production"');
    expect(callbacks.clearClusterData).toHaveBeenCalledWith("prod");
  });

  it.each([
    [false, "This cluster has 2 open tab(s). Disconnecting will close them. Continue?"],
    [true, "This cluster has 2 open tab(s) with active consumers. Disconnecting will close them. Continue?"],
  ])("with two open tabs (a consumer running: %s) asks first", async (withConsumer, message) => {
    const backend = startFakeBackend();
    savedClusters(aCluster("prod"), aCluster("dev"));
    connected("prod");
    openTabsOf("prod", 2, withConsumer);
    openTabsOf("dev", 1);
    const { current } = connection();
    await act(() => current().handleDisconnect("prod"));
    expect(current().pendingConfirm).toMatchObject({ title: "Disconnect from Cluster", confirmLabel: "Disconnect", danger: true, message });
    expect(backend.argsOf("kafka_disconnect")).toEqual([]);

    await act(async () => {
      current().handleConfirmAction();
      await settle();
    });
    expect(current().pendingConfirm).toBeNull();
    expect(tabStore.getState().tabs.map((tab) => tab.clusterId)).toEqual(["dev"]);
    expect(backend.argsOf("kafka_disconnect")).toEqual([{ clusterId: "prod" }]);
    expect(connectionStateOf("prod")?.status).toBe("disconnected");
  });

  it("changes nothing when the user cancels the confirmation", async () => {
    const backend = startFakeBackend();
    savedClusters(aCluster("prod"));
    connected("prod");
    openTabsOf("prod", 1);
    const { current } = connection();
    await act(() => current().handleDisconnect("prod"));
    act(() => current().handleCancelAction());
    expect(current().pendingConfirm).toBeNull();
    expect(backend.argsOf("kafka_disconnect")).toEqual([]);
    expect(tabStore.getState().tabs).toHaveLength(1);
    expect(connectionStateOf("prod")?.status).toBe("connected");
  });

  it("finishes its local steps when the backend fails", async () => {
    startFakeBackend().rejectWith("kafka_disconnect", "Unknown command");
    savedClusters(aCluster("prod", { name: "Production" }));
    connected("prod");
    const { callbacks, current } = connection();
    await act(() => current().handleDisconnect("prod"));
    expect(logged().at(-1)).toMatchObject({
      level: "error",
      message: 'Error disconnecting from cluster "Production"',
      details: "Unknown command",
      category: "connection",
    });
    expect(connectionStateOf("prod")?.status).toBe("disconnected");
    expect(callbacks.clearClusterData).toHaveBeenCalledWith("prod");
  });
});

describe("removing a cluster", () => {
  it.each([
    [0, 'Remove cluster "Production"?'],
    [3, 'Cluster "Production" has 3 open tab(s). Remove anyway?'],
  ])("with %i open tabs asks: %s", async (tabs, message) => {
    startFakeBackend();
    savedClusters(aCluster("prod", { name: "Production" }));
    openTabsOf("prod", tabs);
    const { current } = connection();
    act(() => current().handleRemoveCluster("prod", "Production", false));
    expect(current().pendingConfirm).toMatchObject({ title: "Remove Cluster", confirmLabel: "Remove", danger: true, message });
  });

  it("disconnects a connected cluster in the backend before deleting it, then drops it", async () => {
    const backend = startFakeBackend();
    savedClusters(aCluster("prod", { name: "Production" }), aCluster("dev"));
    connected("prod");
    openTabsOf("prod", 1);
    const { callbacks, current } = connection();
    act(() => current().handleRemoveCluster("prod", "Production", true));
    await act(async () => {
      current().handleConfirmAction();
      await settle();
    });
    expect(backend.commandNames()).toEqual(["kafka_disconnect", "kafka_delete_cluster"]);
    expect(tabStore.getState().tabs).toEqual([]);
    expect(clusterStore.getState().clusters.map((cluster) => cluster.id)).toEqual(["dev"]);
    expect(connectionStateOf("prod")).toBeUndefined();
    expect(callbacks.clearClusterData).toHaveBeenCalledWith("prod");
    expect(loggedMessages().at(-1)).toBe('info: Cluster "Production" removed');
  });

  it("deletes the stored password of a removed cluster", async () => {
    const backend = startFakeBackend();
    backend.secrets.set("kafka:sasl:prod", "s3cret");
    savedClusters(aSaslCluster("prod", { hasStoredCredential: true }));
    const { current } = connection();
    act(() => current().handleRemoveCluster("prod", "prod", false));
    await act(async () => {
      current().handleConfirmAction();
      await settle();
    });
    expect(backend.commandNames()).toEqual(["kafka_delete_cluster", "delete_credential"]);
    expect(backend.secrets.size).toBe(0);
  });

  it("drops the cluster from the list even when the backend refuses the delete, keeping its password", async () => {
    const backend = startFakeBackend().rejectWith("kafka_delete_cluster", { code: "CONFIG_ERROR", message: "Cluster store is damaged" });
    backend.secrets.set("kafka:sasl:prod", "s3cret");
    savedClusters(aSaslCluster("prod", { hasStoredCredential: true }));
    const { current } = connection();
    act(() => current().handleRemoveCluster("prod", "prod", false));
    await act(async () => {
      current().handleConfirmAction();
      await settle();
    });
    expect(loggedMessages().at(-1)).toBe("error: Failed to remove cluster: Cluster store is damaged");
    expect(clusterStore.getState().clusters).toEqual([]);
    expect(backend.secrets.get("kafka:sasl:prod")).toBe("s3cret");
  });
});
