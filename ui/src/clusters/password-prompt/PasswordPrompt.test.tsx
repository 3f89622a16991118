import { describe, expect, it, vi } from "vitest";
import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { connectionStateOf } from "../cluster-store";
import { useClusterConnection } from "../use-cluster-connection";
import { aSaslCluster, logged, loggedMessages, savedClusters, startFakeBackend } from "../test-backend";
import { PasswordPrompt } from "./PasswordPrompt";

function connectWithPrompt() {
  const callbacks = {
    setExpanded: vi.fn(),
    clearClusterData: vi.fn(),
    loadClusterCategories: vi.fn(() => Promise.resolve()),
  };
  const hook = renderHook(() => useClusterConnection(callbacks));
  render(<PasswordPrompt />);
  const user = userEvent.setup();
  let done: Promise<void> = Promise.resolve();
  const connect = (clusterId: string) =>
    act(() => {
      done = hook.result.current.handleConnect(clusterId);
    });
  return { user, connect, finished: () => act(() => done), cancel: (id: string) => act(() => hook.result.current.handleCancelConnect(id)) };
}

const passwordField = () => screen.getByLabelText("Password") as HTMLInputElement;
const promptOpen = () => screen.queryByRole("dialog") !== null;

describe("connecting a SASL cluster without a stored password", () => {
  it("asks for the password, sends it with this connect only and keeps it nowhere", async () => {
    const backend = startFakeBackend();
    savedClusters(aSaslCluster("prod", { name: "Production" }));
    const { user, connect, finished } = connectWithPrompt();

    await connect("prod");
    expect(await screen.findByText('Password for "Production"')).toBeTruthy();
    expect(screen.getByText(/alice is used for this connection only and is not stored/)).toBeTruthy();
    expect(backend.argsOf("kafka_connect")).toEqual([]);
    expect(screen.getByRole("button", { name: "Connect" }).hasAttribute("disabled")).toBe(true);
    await user.type(passwordField(), "s3cret{Enter}");
    await finished();

    expect(backend.argsOf("kafka_connect")).toEqual([{ clusterId: "prod", password: "s3cret" }]);
    expect(connectionStateOf("prod")?.status).toBe("connected");
    await waitFor(() => expect(promptOpen()).toBe(false));
    expect(backend.commandNames()).not.toContain("store_credential");
    expect(backend.secrets.size).toBe(0);
    expect(JSON.stringify(logged())).not.toContain("s3cret");

    // The next connect asks again: the typed password was for that one connection.
    await connect("prod");
    expect(await screen.findByText('Password for "Production"')).toBeTruthy();
    expect(passwordField().value).toBe("");
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await finished();
  });

  it("asks also when the stored password the cluster was marked with is gone", async () => {
    const backend = startFakeBackend();
    savedClusters(aSaslCluster("prod", { hasStoredCredential: true }));
    const { user, connect, finished } = connectWithPrompt();
    await connect("prod");
    await user.type(await screen.findByLabelText("Password"), "typed{Enter}");
    await finished();
    expect(backend.argsOf("kafka_connect")).toEqual([{ clusterId: "prod", password: "typed" }]);
  });

  it.each([
    ["the prompt's Cancel", async (t: ReturnType<typeof connectWithPrompt>) => t.user.click(screen.getByRole("button", { name: "Cancel" }))],
    ["cancelling the connect in the navigator", async (t: ReturnType<typeof connectWithPrompt>) => t.cancel("prod")],
  ])("ends the connect without calling the backend after %s", async (_, cancel) => {
    const backend = startFakeBackend();
    savedClusters(aSaslCluster("prod", { name: "Production" }));
    const prompt = connectWithPrompt();
    await prompt.connect("prod");
    await screen.findByText('Password for "Production"');
    await cancel(prompt);
    await prompt.finished();
    await waitFor(() => expect(promptOpen()).toBe(false));
    expect(backend.argsOf("kafka_connect")).toEqual([]);
    expect(connectionStateOf("prod")?.status).toBe("disconnected");
    expect(loggedMessages().filter((text) => text.includes("cancelled"))).toEqual(['warning: Connection to cluster "Production" cancelled']);
  });
});
