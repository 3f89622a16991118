import { describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { clusterStore, setClusters, updateCluster, type ClusterRecord } from "../cluster-store";
import { aCluster, aSaslCluster, logged, loggedMessages, savedClusters, startFakeBackend } from "../test-backend";
import { ClusterEditorDialog } from "./ClusterEditorDialog";

function openEditor(editCluster?: ClusterRecord) {
  const onClose = vi.fn();
  const onSaved = vi.fn();
  const user = userEvent.setup();
  const view = render(<ClusterEditorDialog isOpen onClose={onClose} onSaved={onSaved} editCluster={editCluster} />);
  const reopen = (cluster?: ClusterRecord) => {
    view.rerender(<ClusterEditorDialog isOpen={false} onClose={onClose} onSaved={onSaved} editCluster={cluster} />);
    view.rerender(<ClusterEditorDialog isOpen onClose={onClose} onSaved={onSaved} editCluster={cluster} />);
  };
  return { onClose, onSaved, user, reopen };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const button = (name: string | RegExp) => screen.getByRole("button", { name });

async function chooseMethod(user: ReturnType<typeof userEvent.setup>, label: string) {
  await user.click(screen.getByRole("combobox", { name: "Authentication" }));
  await user.click(await screen.findByRole("option", { name: label }));
}

describe("adding a cluster", () => {
  it("saves the typed cluster with its trimmed servers, then reports it saved and closes", async () => {
    const backend = startFakeBackend().reply("kafka_save_cluster", () => ({ success: true, clusterId: "c-1" }));
    const { user, onSaved, onClose } = openEditor();
    expect(screen.getByRole("heading", { name: "Add Kafka Cluster" })).toBeTruthy();
    expect(button("Save").hasAttribute("disabled")).toBe(true);
    expect(button("Test Connection").hasAttribute("disabled")).toBe(true);

    await user.type(field("Cluster Name"), "  Staging ");
    await user.type(field("Bootstrap Servers"), " b1:9092 ,, b2:9092,");
    await user.click(button("No color"));
    await user.click(screen.getByRole("checkbox", { name: /Read-only mode/ }));
    await user.click(button("Save"));

    await waitFor(() => expect(onSaved).toHaveBeenCalledOnce());
    expect(onClose).toHaveBeenCalledOnce();
    expect(backend.argsOf("kafka_save_cluster")).toEqual([
      { name: "Staging", bootstrapServers: ["b1:9092", "b2:9092"], authMethod: "NONE", authConfig: { type: "None" }, color: "", readOnly: true },
    ]);
    expect(loggedMessages()).toEqual(['info: Saving cluster "Staging"', 'info: Cluster "Staging" saved successfully']);
    expect(logged().every((entry) => entry.category === "connection")).toBe(true);
  });

  it("saves on Enter in a field once Save is enabled, and not before", async () => {
    const backend = startFakeBackend().reply("kafka_save_cluster", () => ({ success: true, clusterId: "c-1" }));
    const { user, onSaved } = openEditor();
    await user.type(field("Cluster Name"), "Staging{Enter}");
    expect(backend.argsOf("kafka_save_cluster")).toEqual([]);
    await user.type(field("Bootstrap Servers"), "b1:9092{Enter}");
    await waitFor(() => expect(onSaved).toHaveBeenCalledOnce());
    expect(backend.argsOf("kafka_save_cluster")).toMatchObject([{ name: "Staging", bootstrapServers: ["b1:9092"] }]);
  });

  it("hands a SASL password to the credential store and marks the new cluster", async () => {
    const backend = startFakeBackend().reply("kafka_save_cluster", () => ({ success: true, clusterId: "c-1" }));
    const { user, onSaved } = openEditor();
    await user.type(field("Cluster Name"), "Secure");
    await user.type(field("Bootstrap Servers"), "b1:9093, b2:9093");
    await chooseMethod(user, "SASL SCRAM-SHA-256");
    await user.type(field("Username"), "alice");
    await user.type(field("Password"), "s3cret");
    await user.click(screen.getByRole("checkbox", { name: "Save password securely" }));
    await user.click(button("Save"));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());

    expect(backend.argsOf("kafka_save_cluster")[0]).toMatchObject({ authMethod: "SASL_SCRAM_256", authConfig: { type: "Sasl", username: "alice" } });
    expect(backend.argsOf("kafka_save_cluster")[0]).not.toHaveProperty("password");
    expect(backend.argsOf("store_credential")).toEqual([{ serviceKey: "kafka:sasl:c-1", account: "alice@b1:9093", secret: "s3cret" }]);
    setClusters([aSaslCluster("c-1")]);
    expect(clusterStore.getState().clusters[0]?.hasStoredCredential).toBe(true);
    expect(loggedMessages()).toContain("info: Password stored securely");
    expect(JSON.stringify(logged())).not.toContain("s3cret");
  });

  it("saves the cluster all the same when the credential store refuses the password", async () => {
    startFakeBackend().reply("kafka_save_cluster", () => ({ success: true, clusterId: "c-1" })).rejectWith("store_credential", "locked");
    const { user, onSaved } = openEditor();
    await user.type(field("Cluster Name"), "Secure");
    await user.type(field("Bootstrap Servers"), "b1:9093");
    await chooseMethod(user, "SASL PLAIN");
    await user.type(field("Password"), "s3cret");
    await user.click(screen.getByRole("checkbox", { name: "Save password securely" }));
    await user.click(button("Save"));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(loggedMessages()).toContain("warning: Failed to store password in secure storage");
  });

  it("keeps the dialog open with the backend's reason when the save fails", async () => {
    startFakeBackend().rejectWith("kafka_save_cluster", { code: "CONFIG_ERROR", message: "Cluster store is damaged" });
    const { user, onSaved, onClose } = openEditor();
    await user.type(field("Cluster Name"), "Staging");
    await user.type(field("Bootstrap Servers"), "b1:9092");
    await user.click(button("Save"));
    expect(await screen.findByText("Cluster store is damaged")).toBeTruthy();
    expect(onSaved).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    expect(loggedMessages().at(-1)).toBe("error: Failed to save cluster: Cluster store is damaged");
    expect(button("Save").hasAttribute("disabled")).toBe(false);
  });

  it("closes on Cancel and on Escape without saving anything", async () => {
    const backend = startFakeBackend();
    const { user, onClose } = openEditor();
    await user.type(field("Cluster Name"), "Staging");
    await user.click(button("Cancel"));
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(backend.calls).toEqual([]);
  });
});

describe("testing a connection", () => {
  it("shows the broker count and latency of a successful test", async () => {
    const backend = startFakeBackend().reply("kafka_test_connection", () => ({ success: true, brokerCount: 3, latencyMs: 12 }));
    const { user } = openEditor();
    await user.type(field("Bootstrap Servers"), "b1:9092, b2:9092");
    await user.click(button("Test Connection"));
    expect(await screen.findByText("Connected! 3 broker(s), 12ms latency")).toBeTruthy();
    expect(backend.argsOf("kafka_test_connection")).toEqual([
      { bootstrapServers: ["b1:9092", "b2:9092"], authMethod: "NONE", authConfig: { type: "None" } },
    ]);
    expect(loggedMessages()).toEqual(["info: Testing connection to b1:9092, b2:9092", "info: Connection test successful: 3 broker(s)"]);
    expect(logged()[1]?.durationMs).toBeTypeOf("number");
  });

  it.each([
    ["an answer without success", { success: false, error: "Broker transport failure" }, "Broker transport failure", "warning: Connection test failed: Broker transport failure"],
    ["an answer without success or reason", { success: false }, "Connection failed", "warning: Connection test failed: Connection failed"],
  ])("shows the reason of %s", async (_, answer, shown, entry) => {
    startFakeBackend().reply("kafka_test_connection", () => answer);
    const { user } = openEditor();
    await user.type(field("Bootstrap Servers"), "b1:9092");
    await user.click(button("Test Connection"));
    expect(await screen.findByText(shown)).toBeTruthy();
    expect(loggedMessages().at(-1)).toBe(entry);
  });

  it("logs a rejected test as an error", async () => {
    startFakeBackend().rejectWith("kafka_test_connection", "arguments do not fit");
    const { user } = openEditor();
    await user.type(field("Bootstrap Servers"), "b1:9092");
    await user.click(button("Test Connection"));
    expect(await screen.findByText("arguments do not fit")).toBeTruthy();
    expect(loggedMessages().at(-1)).toBe("error: Connection test error: arguments do not fit");
  });

  it("uses the stored password of the cluster being edited", async () => {
    const backend = startFakeBackend().reply("kafka_test_connection", () => ({ success: true, brokerCount: 1, latencyMs: 4 }));
    backend.secrets.set("kafka:sasl:prod", "s3cret");
    const cluster = aSaslCluster("prod", { hasStoredCredential: true });
    savedClusters(cluster);
    const { user } = openEditor(cluster);
    expect(screen.getByText("Password stored securely")).toBeTruthy();
    await user.click(button("Test Connection"));
    await screen.findByText("Connected! 1 broker(s), 4ms latency");
    expect(backend.argsOf("kafka_test_connection")[0]).toMatchObject({ password: "s3cret", authConfig: { type: "Sasl", username: "alice" } });
  });

  it("asks for a new password when the stored one is gone", async () => {
    const backend = startFakeBackend();
    const cluster = aSaslCluster("prod", { hasStoredCredential: true });
    savedClusters(cluster);
    const { user } = openEditor(cluster);
    await user.click(button("Test Connection"));
    expect(await screen.findByText("Stored password not found. Please enter a new password.")).toBeTruthy();
    expect(backend.argsOf("kafka_test_connection")).toEqual([]);
    expect(loggedMessages().at(-1)).toBe("warning: Connection test failed: stored password not found");
  });
});

describe("editing a cluster", () => {
  it("opens with the cluster's fields, and afresh each time it opens", async () => {
    startFakeBackend();
    const cluster = aCluster("prod", { name: "Production", bootstrapServers: ["a:9092", "b:9092"] });
    savedClusters(cluster);
    const { user, reopen } = openEditor(cluster);
    expect(screen.getByRole("heading", { name: "Edit Cluster" })).toBeTruthy();
    expect(field("Bootstrap Servers").value).toBe("a:9092, b:9092");
    expect(button("#3B82F6").getAttribute("aria-pressed")).toBe("true");
    await user.clear(field("Cluster Name"));
    await user.type(field("Cluster Name"), "Renamed");
    reopen(cluster);
    expect(field("Cluster Name").value).toBe("Production");
    reopen(undefined);
    expect(field("Cluster Name").value).toBe("");
  });

  it("deletes the stored password after \"Change\" when saving it is left off", async () => {
    const backend = startFakeBackend().reply("kafka_save_cluster", ({ id }) => ({ success: true, clusterId: id }));
    backend.secrets.set("kafka:sasl:prod", "s3cret");
    const cluster = aSaslCluster("prod", { hasStoredCredential: true });
    savedClusters(cluster);
    const { user, onSaved } = openEditor(cluster);
    await user.click(button("Change"));
    expect(field("Password").value).toBe("");
    await user.click(button("Save"));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(backend.argsOf("kafka_save_cluster")[0]).toMatchObject({ id: "prod" });
    expect(backend.argsOf("delete_credential")).toEqual([{ serviceKey: "kafka:sasl:prod" }]);
    expect(clusterStore.getState().clusters[0]?.hasStoredCredential).toBe(false);
    expect(loggedMessages().at(-1)).toBe('info: Cluster "prod" updated successfully');
  });

  it("keeps the stored password when the cluster is saved untouched", async () => {
    const backend = startFakeBackend().reply("kafka_save_cluster", ({ id }) => ({ success: true, clusterId: id }));
    const cluster = aSaslCluster("prod", { hasStoredCredential: true });
    savedClusters(cluster);
    const { user, onSaved } = openEditor(cluster);
    await user.click(button("Save"));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(backend.commandNames()).toEqual(["kafka_save_cluster"]);
  });

  it("shows the stored password as soon as the credential store confirms it", async () => {
    startFakeBackend();
    const cluster = aSaslCluster("prod");
    savedClusters(cluster);
    openEditor(cluster);
    expect(screen.getByLabelText("Password")).toBeTruthy();
    act(() => updateCluster("prod", { hasStoredCredential: true }));
    expect(screen.getByText("Password stored securely")).toBeTruthy();
  });
});

describe("the TLS switch of the SASL methods", () => {
  const tlsSwitch = () => screen.queryByRole("checkbox", { name: /Use TLS/ });

  it("is offered only for SASL, on for a new cluster, and is sent with the save and the test", async () => {
    const backend = startFakeBackend()
      .reply("kafka_save_cluster", () => ({ success: true, clusterId: "c-1" }))
      .reply("kafka_test_connection", () => ({ success: true, brokerCount: 1, latencyMs: 3 }));
    const { user, onSaved } = openEditor();
    await user.type(field("Cluster Name"), "Managed");
    await user.type(field("Bootstrap Servers"), "kafka.example.com:9096");
    expect(tlsSwitch()).toBeNull();
    await chooseMethod(user, "SASL PLAIN");
    expect(tlsSwitch()?.getAttribute("aria-checked")).toBe("true");
    await user.click(button("Test Connection"));
    await screen.findByText(/Connected!/);
    await user.click(tlsSwitch()!);
    await user.click(tlsSwitch()!);
    await chooseMethod(user, "SSL/TLS Certificates");
    expect(tlsSwitch()).toBeNull();
    await chooseMethod(user, "SASL SCRAM-SHA-512");
    await user.click(tlsSwitch()!);
    await user.click(button("Save"));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());

    expect(backend.argsOf("kafka_test_connection")[0]).toMatchObject({ authMethod: "SASL_PLAIN", useTls: true });
    expect(backend.argsOf("kafka_save_cluster")[0]).toMatchObject({ authMethod: "SASL_SCRAM_512", useTls: false });
  });

  it.each([
    ["over TLS", true],
    ["over plain TCP", false],
  ])("keeps the flag of a cluster saved %s", async (_, useTls) => {
    const backend = startFakeBackend().reply("kafka_save_cluster", ({ id }) => ({ success: true, clusterId: id }));
    const cluster = aSaslCluster("prod", { useTls });
    savedClusters(cluster);
    const { user, onSaved } = openEditor(cluster);
    expect(tlsSwitch()?.getAttribute("aria-checked")).toBe(String(useTls));
    await user.click(button("Save"));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(backend.argsOf("kafka_save_cluster")[0]).toMatchObject({ id: "prod", useTls });
  });
});
