import { describe, expect, it, onTestFinished } from "vitest";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { noQueryFiles, provideQueryFiles } from "@/clusters/query-files-and-alerts";
import type { AlertStore } from "@/alerts/alert-store";
import { createQueryFileStore } from "@/query/files/query-file-store";
import { queryFilesSourceOf } from "@/query/files/register";
import { parseDsl } from "@/query/language";
import { starterQuery } from "./open-in-query-editor";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { logged, loggedMessages } from "@/clusters/test-backend";
import { aTopic, entry, startTopicBackend } from "./test-topics";
import { TopicDetail } from "./TopicDetail";

function showTopic(topicName = "orders", isConnected = true) {
  const user = userEvent.setup();
  render(<TopicDetail clusterId="c1" topicName={topicName} isConnected={isConnected} />);
  return user;
}

const button = (name: string | RegExp) => screen.getByRole("button", { name });
const field = (name: string) => screen.getByRole("textbox", { name }) as HTMLInputElement;

describe("the topic detail view", () => {
  it("asks to connect when the cluster is not connected, and calls nothing", () => {
    const backend = startTopicBackend();
    showTopic("orders", false);
    expect(screen.getByText("Connect to cluster to view topic details")).toBeTruthy();
    expect(backend.argsOf("kafka_get_topic_details")).toEqual([]);
  });

  it("shows the counts in the header and opens on Publish for a writable cluster", async () => {
    startTopicBackend();
    showTopic();
    expect(await screen.findByText("3 partitions")).toBeTruthy();
    expect(screen.getByText("1 replicas")).toBeTruthy();
    expect(screen.getByRole("tab", { name: "Publish", selected: true })).toBeTruthy();
  });

  it("counts messages of the partitions it could read, marks a partial count, and shows offline and under-replicated partitions", async () => {
    const backend = startTopicBackend();
    const partition = (partitionId: number, leader: number, earliestOffset: number | null, latestOffset: number | null) => ({
      partitionId,
      leader,
      replicas: [1, 2, 3],
      isr: leader < 0 ? [] : [1, 2],
      earliestOffset,
      latestOffset,
    });
    const details = (partitions: ReturnType<typeof partition>[], offlinePartitions: number, messagesComplete?: boolean) => ({
      name: "orders",
      partitionCount: partitions.length,
      replicationFactor: 3,
      isInternal: false,
      config: {},
      partitions,
      offlinePartitions,
      underReplicatedPartitions: partitions.length,
      ...(messagesComplete === false && { messagesComplete }),
    });
    backend.reply("kafka_get_topic_details", () => details([partition(0, 1, 5, 1005), partition(1, -1, null, null), partition(2, 2, 0, 7197)], 1, false));
    showTopic();
    const count = await screen.findByText("8,197+ messages");
    expect(count.getAttribute("title")).toBe("Count of some partitions is unknown");
    expect(screen.getByText("1 offline")).toBeTruthy();
    expect(screen.getByText("3 under-replicated")).toBeTruthy();
    expect(screen.queryByText(/^0 messages/)).toBeNull();
  });

  it("shows the message count as unknown when no partition could be read", async () => {
    const backend = startTopicBackend();
    backend.reply("kafka_get_topic_details", () => ({
      name: "orders",
      partitionCount: 1,
      replicationFactor: 1,
      isInternal: false,
      config: {},
      partitions: [{ partitionId: 0, leader: -1, replicas: [3], isr: [], earliestOffset: null, latestOffset: null }],
      offlinePartitions: 1,
      underReplicatedPartitions: 1,
      messagesComplete: false,
    }));
    showTopic();
    expect(await screen.findByText("Unknown messages")).toBeTruthy();
    expect(screen.getByText("1 offline")).toBeTruthy();
  });

  it("shows a failed load with Retry, which loads again", async () => {
    const backend = startTopicBackend();
    backend.rejectWith("kafka_get_topic_details", { code: "KAFKA_ERROR", message: "Broker unreachable" });
    const user = showTopic();
    expect(await screen.findByText("Broker unreachable")).toBeTruthy();
    backend.reply("kafka_get_topic_details", () => ({ name: "orders", partitionCount: 6, replicationFactor: 2, isInternal: false, config: {}, partitions: [] }));
    await user.click(button("Retry"));
    expect(await screen.findByText("6 partitions")).toBeTruthy();
  });

  it("shows a topic the cluster does not have as not found, with no publish form", async () => {
    startTopicBackend({ topics: [] });
    showTopic("deleted-orders");
    expect(await screen.findByText("Topic not found: deleted-orders")).toBeTruthy();
    expect(screen.queryByRole("tab", { name: "Publish" })).toBeNull();
    expect(screen.queryByRole("button", { name: /send/i })).toBeNull();
    expect(screen.queryAllByRole("textbox")).toEqual([]);
  });

  it("opens an internal topic on Config, without a Publish tab or form", async () => {
    startTopicBackend({ topics: [aTopic("__consumer_offsets", { isInternal: true })], configs: { __consumer_offsets: [entry("cleanup.policy", "compact")] } });
    showTopic("__consumer_offsets");
    expect(await screen.findByText("Internal")).toBeTruthy();
    expect(screen.queryByRole("tab", { name: "Publish" })).toBeNull();
    expect(screen.getByRole("tab", { name: "Config", selected: true })).toBeTruthy();
    expect(await screen.findByRole("textbox", { name: "cleanup.policy" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: /send/i })).toBeNull();
  });

  it("opens a read-only cluster on Config, without a Publish tab, fields or save controls", async () => {
    startTopicBackend({ readOnly: true, configs: { orders: [entry("retention.ms", "604800000")] } });
    showTopic();
    expect(await screen.findByRole("textbox", { name: "retention.ms" })).toBeTruthy();
    expect(screen.queryByRole("tab", { name: "Publish" })).toBeNull();
    expect(field("retention.ms").disabled).toBe(true);
    expect(screen.getByText("7d")).toBeTruthy();
  });
});

describe("editing a topic's configuration", () => {
  const configs = () => ({
    orders: [entry("retention.ms", "604800000"), entry("cleanup.policy", "delete"), entry("x.custom", "a", false), entry("segment.ms", "1")],
  });

  async function openConfig() {
    const user = showTopic();
    await user.click(await screen.findByRole("tab", { name: "Config" }));
    await screen.findByRole("textbox", { name: "retention.ms" });
    return user;
  }

  async function retype(user: ReturnType<typeof userEvent.setup>, name: string, text: string) {
    await user.clear(field(name));
    if (text) await user.type(field(name), text);
  }

  it("counts an edit typed back to the current value as no change", async () => {
    startTopicBackend({ configs: configs() });
    const user = await openConfig();
    await retype(user, "cleanup.policy", "compact");
    expect(screen.getByText("1 changed")).toBeTruthy();
    expect(button("Review (1)")).toBeTruthy();
    await retype(user, "cleanup.policy", "delete");
    expect(screen.queryByText("1 changed")).toBeNull();
    expect(screen.queryByRole("button", { name: /Review/ })).toBeNull();
  });

  it("reviews old and new values with their readable forms, and revert drops an edit", async () => {
    startTopicBackend({ configs: configs() });
    const user = await openConfig();
    await retype(user, "retention.ms", "86400000");
    await user.click(button("Review (1)"));
    const review = screen.getByText("Changes to apply:").parentElement!;
    expect(within(review).getByText("604800000 (7d)")).toBeTruthy();
    expect(within(review).getByText("86400000 (1d)")).toBeTruthy();
    expect(button("Confirm Save (1)")).toBeTruthy();
    await user.click(button("Revert to current value"));
    expect(field("retention.ms").value).toBe("604800000");
    expect(screen.queryByText("Changes to apply:")).toBeNull();
  });

  it("applies three changes one at a time, keeps the failed one pending, lists its error and reloads", async () => {
    const backend = startTopicBackend({ configs: configs() });
    const user = await openConfig();
    await retype(user, "retention.ms", "1000");
    await retype(user, "cleanup.policy", "bogus");
    await retype(user, "segment.ms", "2000");
    const updated = backend.configs;
    backend.reply("kafka_update_topic_config", ({ configKey, configValue }) => {
      if (configKey === "cleanup.policy") throw { code: "KAFKA_ERROR", message: "Invalid value bogus" };
      updated.set("orders", updated.get("orders")!.map((e) => (e.name === configKey ? { ...e, value: String(configValue) } : e)));
      return { success: true };
    });
    await user.click(button("Review (3)"));
    await user.click(button("Confirm Save (3)"));

    expect(await screen.findByText("cleanup.policy: Invalid value bogus")).toBeTruthy();
    expect(backend.argsOf("kafka_update_topic_config")).toEqual([
      { clusterId: "c1", topicName: "orders", configKey: "retention.ms", configValue: "1000" },
      { clusterId: "c1", topicName: "orders", configKey: "cleanup.policy", configValue: "bogus" },
      { clusterId: "c1", topicName: "orders", configKey: "segment.ms", configValue: "2000" },
    ]);
    expect(backend.argsOf("kafka_get_topic_config")).toHaveLength(2);
    await waitFor(() => expect(field("retention.ms").value).toBe("1000"));
    expect(field("cleanup.policy").value).toBe("bogus");
    expect(button("Review (1)")).toBeTruthy();
    expect(loggedMessages()).toEqual([
      "info: Saving 3 config change(s) for orders",
      "info: Updated topic config: retention.ms",
      "error: Failed to update config: Invalid value bogus",
      "info: Updated topic config: segment.ms",
    ]);
    expect(logged()[1]).toMatchObject({ category: "config", details: "New value: 1000" });
  });

  it("groups a topic's settings by category with Other last", async () => {
    startTopicBackend({ configs: configs() });
    await openConfig();
    const heads = screen.getAllByRole("button", { expanded: true }).map((head) => head.textContent);
    expect(heads).toEqual(["Retention & Cleanup(2)", "Segments(1)", "Other(1)"]);
    expect(screen.getByText("CUSTOM")).toBeTruthy();
  });
});

describe("opening a topic in the query editor", () => {
  function provideFiles(limit: number) {
    const contents = new Map<string, string>();
    let made = 0;
    const stop = provideQueryFiles({
      ...noQueryFiles,
      createFile: () => (made < limit ? { id: `qf-${++made}`, name: `Query ${made}`, hasAlerts: false } : undefined),
      setFileContent: (_clusterId, fileId, content) => contents.set(fileId, content),
    });
    onTestFinished(stop);
    return contents;
  }

  it("creates a query file with a starter query the language reads, opens it and logs it", async () => {
    startTopicBackend();
    const contents = provideFiles(10);
    const user = showTopic();
    await user.click(await screen.findByRole("button", { name: "Open in Query Editor" }));
    const text = contents.get("qf-1")!;
    expect(parseDsl(text).statements).toMatchObject([{ type: "query", topicName: "orders" }]);
    expect(tabStore.getState().tabs).toMatchObject([{ type: "queryEditor", title: "Query 1", metadata: { fileId: "qf-1" } }]);
    expect(logged().at(-1)).toMatchObject({ message: 'Created query file for topic "orders"', category: "query" });
  });

  it("gives a file of the query file store the starter query", async () => {
    startTopicBackend();
    const files = createQueryFileStore();
    onTestFinished(provideQueryFiles(queryFilesSourceOf(files, {} as AlertStore)));
    const user = showTopic();
    await user.click(await screen.findByRole("button", { name: "Open in Query Editor" }));
    expect(files.getFilesForCluster("c1").map((file) => [file.name, file.content])).toEqual([["query-1", starterQuery("orders")]]);
  });

  it("does nothing when the store refuses another file", async () => {
    startTopicBackend();
    provideFiles(0);
    const user = showTopic();
    await user.click(await screen.findByRole("button", { name: "Open in Query Editor" }));
    expect(tabStore.getState().tabs).toEqual([]);
    expect(logged()).toEqual([]);
  });
});
