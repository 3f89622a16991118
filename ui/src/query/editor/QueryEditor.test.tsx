import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startFakeBackend } from "@/clusters/test-backend";
import { alertStore } from "@/alerts/alert-store";
import { addActiveConsumer, addMessages, consumerRegistries, initConsumerResults } from "@/consumers/registries";
import { kafkaMessage } from "@/alerts/test-alerts";
import { queryFileStore } from "@/query/files/query-file-store";
import { queryEditorStates } from "./editor-state";
import { QueryEditor } from "./QueryEditor";

function openFile(content: string) {
  queryFileStore.store.setState({ files: new Map() });
  const file = queryFileStore.createFile("c1", "orders")!;
  queryFileStore.updateFile({ ...file, content });
  return file.id;
}

beforeEach(() => {
  localStorage.clear();
  queryEditorStates.setState(new Map(), true);
  alertStore.store.setState({ alerts: new Map(), triggeredAlerts: new Map(), alertDefinitions: new Map() });
});

describe("the query editor", () => {
  it("runs a statement from its lens without a buffer limit and shows Stop while it runs", async () => {
    const user = userEvent.setup();
    const backend = startFakeBackend().reply("kafka_start_consuming", () => ({ success: true, consumerId: "consumer-1" }));
    const fileId = openFile("FROM topic('orders') OFFSET earliest WHERE value.status = 'error'");
    render(<QueryEditor clusterId="c1" fileId={fileId} isConnected />);
    await user.click(screen.getByRole("button", { name: /▶ Run/ }));
    await waitFor(() => expect(screen.getByRole("button", { name: /■ Stop/ })).toBeTruthy());
    expect(backend.argsOf("kafka_start_consuming")).toEqual([{ clusterId: "c1", topicName: "orders", startFrom: { type: "beginning" } }]);
    expect(consumerRegistries.getState().activeConsumers.get("consumer-1")).toMatchObject({ topic: "orders", source: "manual" });
    expect(screen.getByTestId("inline-result").textContent).toContain("LIVE");

    await user.click(screen.getByRole("button", { name: /■ Stop/ }));
    await waitFor(() => expect(consumerRegistries.getState().activeConsumers.size).toBe(0));
    expect(backend.argsOf("kafka_stop_consuming")).toEqual([{ clusterId: "c1", consumerId: "consumer-1" }]);
  });

  it("shows a failed start in a red bar and offers no start while the text is invalid", async () => {
    const user = userEvent.setup();
    startFakeBackend().reply("kafka_start_consuming", () => ({ success: false, consumerId: "", error: "Topic not found" }));
    const fileId = openFile("FROM topic('missing')");
    render(<QueryEditor clusterId="c1" fileId={fileId} isConnected />);
    await user.click(screen.getByRole("button", { name: /▶ Run/ }));
    expect((await screen.findByRole("alert")).textContent).toBe("Topic not found");
    fireEvent.change(screen.getByLabelText("Query text"), { target: { value: "FROM topic('missing') OFFSET nope" } });
    expect((screen.getByRole("button", { name: /Run All/ }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByLabelText("1 errors")).toBeTruthy();
  });

  it("saves half a second after the last edit and keeps the file's alerts in step", async () => {
    vi.useFakeTimers();
    try {
      startFakeBackend();
      const fileId = openFile("FROM topic('orders')");
      render(<QueryEditor clusterId="c1" fileId={fileId} isConnected={false} />);
      fireEvent.change(screen.getByLabelText("Query text"), { target: { value: "ALERT 'big' FROM topic('orders') WHERE value.total > 100" } });
      act(() => vi.advanceTimersByTime(499));
      expect(queryFileStore.getFile("c1", fileId)!.content).toBe("FROM topic('orders')");
      act(() => vi.advanceTimersByTime(1));
      expect(queryFileStore.getFile("c1", fileId)!.content).toContain("ALERT 'big'");
      expect(alertStore.getAlertDefinitionsForFile("c1", fileId)).toMatchObject([{ name: "big", topicName: "orders", enabled: true }]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("warns when an edit touches the line of a running query, and keeps the consumer", async () => {
    const user = userEvent.setup();
    startFakeBackend().reply("kafka_start_consuming", () => ({ success: true, consumerId: "consumer-1" }));
    const fileId = openFile("-- top\nFROM topic('orders')\nFROM topic('logs')");
    render(<QueryEditor clusterId="c1" fileId={fileId} isConnected />);
    await user.click(screen.getAllByRole("button", { name: /▶ Run/ })[0]);
    await waitFor(() => expect(screen.getByRole("button", { name: /■ Stop/ })).toBeTruthy());
    fireEvent.change(screen.getByLabelText("Query text"), { target: { value: "-- top\nFROM topic('orders')\nFROM topic('logs2')" } });
    expect(screen.queryByRole("status")).toBeNull();
    fireEvent.change(screen.getByLabelText("Query text"), { target: { value: "-- top\nFROM topic('orders') WHERE key = 'k'\nFROM topic('logs2')" } });
    expect(screen.getByRole("status").textContent).toBe('Query for topic "orders" is running - consumer will continue with original query');
    expect(consumerRegistries.getState().activeConsumers.has("consumer-1")).toBe(true);
  });

  it("stops the selected statement with Ctrl+Enter while it runs and starts it again, and Escape stops all", async () => {
    const user = userEvent.setup();
    let n = 0;
    const backend = startFakeBackend().reply("kafka_start_consuming", () => ({ success: true, consumerId: `consumer-${++n}` }));
    const fileId = openFile("FROM topic('orders')");
    render(<QueryEditor clusterId="c1" fileId={fileId} isConnected />);
    fireEvent.keyDown(window, { key: "Enter", ctrlKey: true });
    await waitFor(() => expect(consumerRegistries.getState().activeConsumers.has("consumer-1")).toBe(true));
    await waitFor(() => expect(screen.getByRole("button", { name: /■ Stop/ })).toBeTruthy());
    fireEvent.keyDown(window, { key: "Enter", metaKey: true });
    await waitFor(() => expect(consumerRegistries.getState().activeConsumers.size).toBe(0));
    await user.click(screen.getByRole("button", { name: /Run All/ }));
    await waitFor(() => expect(consumerRegistries.getState().activeConsumers.has("consumer-2")).toBe(true));
    fireEvent.keyDown(window, { key: "Escape" });
    await waitFor(() => expect(consumerRegistries.getState().activeConsumers.size).toBe(0));
    expect(backend.argsOf("kafka_stop_consuming")).toHaveLength(2);
  });

  it("shows and stops only the consumers it started, not a topic browser's on the same topic", async () => {
    const user = userEvent.setup();
    const backend = startFakeBackend().reply("kafka_start_consuming", () => ({ success: true, consumerId: "file-consumer" }));
    consumerRegistries.setState({ activeConsumers: new Map(), consumerResults: new Map() }, true);
    // A topic browser reads the same topic, and another stopped one left its results.
    addActiveConsumer({ id: "browser", clusterId: "c1", topic: "orders", source: "manual" });
    initConsumerResults("browser", "orders");
    initConsumerResults("old-browser", "logs");
    addMessages([{ consumerId: "browser", messages: [kafkaMessage({ topic: "orders" })] }, { consumerId: "old-browser", messages: [kafkaMessage({ topic: "logs" })] }]);
    const fileId = openFile("-- orders\nFROM topic('orders')\nFROM topic('logs')");
    render(<QueryEditor clusterId="c1" fileId={fileId} isConnected />);
    expect(screen.queryByTestId("inline-result")).toBeNull();
    expect(screen.queryByRole("button", { name: /Stop All/ })).toBeNull();
    expect(screen.getAllByRole("button", { name: /▶ Run/ })).toHaveLength(2);

    await user.click(screen.getAllByRole("button", { name: /▶ Run/ })[0]);
    await waitFor(() => expect(screen.getAllByTestId("inline-result")).toHaveLength(1));
    await user.click(screen.getByRole("button", { name: /Stop All/ }));
    await waitFor(() => expect(consumerRegistries.getState().activeConsumers.has("file-consumer")).toBe(false));
    expect(backend.argsOf("kafka_stop_consuming")).toEqual([{ clusterId: "c1", consumerId: "file-consumer" }]);
    expect(consumerRegistries.getState().activeConsumers.has("browser")).toBe(true);
  });

  it("says so when the file does not exist", () => {
    render(<QueryEditor clusterId="c1" fileId="qf-gone" isConnected />);
    expect(screen.getByText("Query file not found")).toBeTruthy();
  });
});
