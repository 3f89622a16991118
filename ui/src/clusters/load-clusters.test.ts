import { describe, expect, it, vi } from "vitest";
import { clusterStore } from "./cluster-store";
import { loadClusters } from "./load-clusters";
import { aCluster, aSaslCluster, savedClusters, startFakeBackend } from "./test-backend";

describe("loading the saved clusters", () => {
  it("lists them in the backend's order and learns which SASL passwords are stored", async () => {
    const backend = startFakeBackend().reply("kafka_list_clusters", () => ({
      clusters: [aSaslCluster("with"), aCluster("plain"), aSaslCluster("without")],
    }));
    backend.secrets.set("kafka:sasl:with", "s3cret");
    await loadClusters();
    expect(clusterStore.getState().clusters.map((cluster) => [cluster.id, cluster.hasStoredCredential])).toEqual([
      ["with", true],
      ["plain", undefined],
      ["without", false],
    ]);
    expect(backend.argsOf("get_credential")).toEqual([{ serviceKey: "kafka:sasl:with" }, { serviceKey: "kafka:sasl:without" }]);

    await loadClusters();
    expect(backend.argsOf("get_credential")).toHaveLength(2);
  });

  it("keeps the list and writes to the console when the backend fails", async () => {
    startFakeBackend().rejectWith("kafka_list_clusters", { code: "CONFIG_ERROR", message: "damaged" });
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    savedClusters(aCluster("prod"));
    await loadClusters();
    expect(clusterStore.getState().clusters.map((cluster) => cluster.id)).toEqual(["prod"]);
    expect(consoleError).toHaveBeenCalledWith("Failed to load clusters:", { code: "CONFIG_ERROR", message: "damaged" });
  });

  it("leaves a mark unknown when the credential store cannot answer", async () => {
    startFakeBackend().reply("kafka_list_clusters", () => ({ clusters: [aSaslCluster("prod")] })).rejectWith("get_credential", { code: "LOCKED", message: "locked" });
    await loadClusters();
    expect(clusterStore.getState().clusters[0]?.hasStoredCredential).toBeUndefined();
  });
});
