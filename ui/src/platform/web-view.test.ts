import { describe, expect, it, vi } from "vitest";
import { createWebViewPlatform, NOT_IN_WEB_VIEW, type BridgeWindow, type CallMessage } from "./web-view";

function webView() {
  const posted: CallMessage[] = [];
  const win: BridgeWindow = {
    webkit: { messageHandlers: { ovrel: { postMessage: (text: string) => posted.push(JSON.parse(text)) } } },
  };
  const platform = createWebViewPlatform(win);
  const receive = (message: unknown) => win.__ovrelBridge!.receive(message);
  return { platform, posted, receive };
}

describe("the web-view bridge", () => {
  it("posts each call as one JSON text with an id, the command name and its arguments", () => {
    const { platform, posted } = webView();
    void platform.invoke("kafka_list_topics", { clusterId: "c1" });
    void platform.invoke("kafka_list_clusters");
    expect(posted).toEqual([
      { id: 1, name: "kafka_list_topics", args: { clusterId: "c1" } },
      { id: 2, name: "kafka_list_clusters", args: {} },
    ]);
  });

  it("resolves each call with its own answer, whatever order the answers come in", async () => {
    const { platform, receive } = webView();
    const topics = platform.invoke("kafka_list_topics", { clusterId: "c1" });
    const clusters = platform.invoke("kafka_list_clusters");
    receive({ id: 2, ok: true, value: { clusters: [] } });
    receive(JSON.stringify({ id: 1, ok: true, value: { topics: [{ name: "orders" }] } }));
    await expect(clusters).resolves.toEqual({ clusters: [] });
    await expect(topics).resolves.toEqual({ topics: [{ name: "orders" }] });
  });

  it("resolves a command that answers nothing with null", async () => {
    const { platform, receive } = webView();
    const written = platform.invoke("kafka_write_file", { path: "/tmp/x", content: "" });
    receive({ id: 1, ok: true });
    await expect(written).resolves.toBeNull();
  });

  it.each([
    ["the backend's error object", { code: "NOT_CONNECTED", message: "Cluster not connected: c1" }],
    ["the shell's plain text", "Unknown command: kafka_nothing"],
  ])("rejects with %s unchanged", async (_form, error) => {
    const { platform, receive } = webView();
    const call = platform.invoke("kafka_list_topics", { clusterId: "c1" });
    receive({ id: 1, ok: false, error });
    await expect(call).rejects.toEqual(error);
  });

  it("hands a pushed event to every listener of that event until it unlistens", () => {
    const { platform, receive } = webView();
    const first = vi.fn();
    const second = vi.fn();
    const unlistenFirst = platform.listen("kafka-messages-batch", first);
    platform.listen("kafka-messages-batch", second);
    receive({ event: "kafka-messages-batch", payload: { consumerId: "k1", messages: [], batchSize: 0 } });
    unlistenFirst();
    receive({ event: "kafka-messages-batch", payload: { consumerId: "k2", messages: [], batchSize: 0 } });
    expect(first).toHaveBeenCalledTimes(1);
    expect(second.mock.calls.map(([payload]) => payload.consumerId)).toEqual(["k1", "k2"]);
  });

  it("keeps delivering an event to the other listeners when one listener throws", () => {
    const { platform, receive } = webView();
    vi.spyOn(console, "error").mockImplementation(() => {});
    const after = vi.fn();
    platform.listen("kafka-backend-log", () => {
      throw new Error("broken view");
    });
    platform.listen("kafka-backend-log", after);
    receive({ event: "kafka-backend-log", payload: {} });
    expect(after).toHaveBeenCalledOnce();
  });

  it("ignores answers to calls it never made and messages it cannot read", async () => {
    const { platform, receive } = webView();
    vi.spyOn(console, "error").mockImplementation(() => {});
    const call = platform.invoke("kafka_list_clusters");
    for (const stray of [{ id: 99, ok: true, value: 1 }, "not json", null, 42, { ok: true }]) receive(stray);
    receive({ id: 1, ok: true, value: "mine" });
    await expect(call).resolves.toBe("mine");
  });

  it("rejects every call with a clear text when the page runs outside the Ovrel window", async () => {
    const win: BridgeWindow = {};
    const platform = createWebViewPlatform(win);
    await expect(platform.invoke("kafka_list_clusters")).rejects.toBe(NOT_IN_WEB_VIEW);
    expect(typeof win.__ovrelBridge?.receive).toBe("function");
  });
});
