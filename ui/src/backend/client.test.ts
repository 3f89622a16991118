import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakePlatform } from "@/platform/fake-platform";
import { backend, type BackendClient } from "./client";

let fake: FakePlatform;
let restore: () => void;
beforeEach(() => {
  fake = new FakePlatform();
  restore = fake.install();
});
afterEach(() => restore());

type Case = [description: string, send: (client: BackendClient) => Promise<unknown>, command: string, sent: object];

const saslSave = {
  name: "prod",
  bootstrapServers: ["b1:9092", "b2:9092"],
  authMethod: "SASL_PLAIN",
  authConfig: { type: "Sasl", username: "alice" },
  readOnly: false,
} as const;

const cases: Case[] = [
  ["listing clusters sends no arguments", (c) => c.listClusters(), "kafka_list_clusters", {}],
  ["saving a new cluster leaves out its id, colour and group", (c) => c.saveCluster(saslSave), "kafka_save_cluster", saslSave],
  [
    "saving an edited cluster sends its id, colour and group",
    (c) => c.saveCluster({ ...saslSave, id: "c1", color: "#3B82F6", group: "Production" }),
    "kafka_save_cluster",
    { ...saslSave, id: "c1", color: "#3B82F6", group: "Production" },
  ],
  [
    "saving with \"No color\" sends the empty colour the editor chose",
    (c) => c.saveCluster({ ...saslSave, id: "c1", color: "" }),
    "kafka_save_cluster",
    { ...saslSave, id: "c1", color: "" },
  ],
  ["connecting without a password sends only the cluster id", (c) => c.connect({ clusterId: "c1" }), "kafka_connect", { clusterId: "c1" }],
  [
    "connecting with an undefined password leaves it out rather than sending null",
    (c) => c.connect({ clusterId: "c1", password: undefined, keyPassword: undefined }),
    "kafka_connect",
    { clusterId: "c1" },
  ],
  [
    "connecting with an empty password still sends it, as an empty password is a given one",
    (c) => c.connect({ clusterId: "c1", password: "" }),
    "kafka_connect",
    { clusterId: "c1", password: "" },
  ],
  [
    "connecting with a null key password, as an untyped caller may pass, leaves it out",
    (c) => c.connect({ clusterId: "c1", keyPassword: null as unknown as string }),
    "kafka_connect",
    { clusterId: "c1" },
  ],
  [
    "testing a connection without a password leaves the password out",
    (c) => c.testConnection({ bootstrapServers: ["b1:9092"], authMethod: "NONE", authConfig: { type: "None" } }),
    "kafka_test_connection",
    { bootstrapServers: ["b1:9092"], authMethod: "NONE", authConfig: { type: "None" } },
  ],
  [
    "creating a topic without settings leaves out its configs",
    (c) => c.createTopic({ clusterId: "c1", topicName: "orders", numPartitions: 3, replicationFactor: 1 }),
    "kafka_create_topic",
    { clusterId: "c1", topicName: "orders", numPartitions: 3, replicationFactor: 1 },
  ],
  [
    "starting a consumer on all partitions without limit or group leaves those three out",
    (c) => c.startConsuming({ clusterId: "c1", topicName: "orders", startFrom: { type: "end" }, groupId: "" }),
    "kafka_start_consuming",
    { clusterId: "c1", topicName: "orders", startFrom: { type: "end" } },
  ],
  [
    "starting a consumer on chosen partitions sends them with its limit and group",
    (c) =>
      c.startConsuming({
        clusterId: "c1",
        topicName: "orders",
        startFrom: { type: "offset", partition: 0, offset: 42 },
        partitions: [0, 2],
        bufferLimit: 50000,
        groupId: "ovrel-browser",
      }),
    "kafka_start_consuming",
    {
      clusterId: "c1",
      topicName: "orders",
      startFrom: { type: "offset", partition: 0, offset: 42 },
      partitions: [0, 2],
      bufferLimit: 50000,
      groupId: "ovrel-browser",
    },
  ],
  [
    "publishing without key or partition leaves both out of the request but keeps its empty headers",
    (c) =>
      c.publishMessage({
        clusterId: "c1",
        request: { topicName: "orders", value: "{}", headers: [], key: undefined, partition: undefined },
      }),
    "kafka_publish_message",
    { clusterId: "c1", request: { topicName: "orders", value: "{}", headers: [] } },
  ],
  [
    "reading a broker's version sends the broker id",
    (c) => c.getBrokerVersion({ clusterId: "c1", brokerId: 2 }),
    "kafka_get_broker_version",
    { clusterId: "c1", brokerId: 2 },
  ],
  [
    "writing an export file sends its path and content",
    (c) => c.writeFile({ path: "/home/dev/orders.csv", content: "a,b\n" }),
    "kafka_write_file",
    { path: "/home/dev/orders.csv", content: "a,b\n" },
  ],
];

describe("the backend client", () => {
  it.each(cases)("%s", async (_description, send, command, sent) => {
    fake.reply(command, () => ({ success: true }));
    await send(backend);
    // Strict: an undefined key counts as sent, which a plain equality check would overlook.
    expect(fake.calls).toStrictEqual([{ name: command, args: sent }]);
  });

  it("calls every backend command the user interface uses under its own name", async () => {
    const clusterId = "c1";
    const topic = { clusterId, topicName: "orders" };
    const consumer = { clusterId, consumerId: "k1" };
    const calls: [string, (c: BackendClient) => Promise<unknown>][] = [
      ["kafka_delete_cluster", (c) => c.deleteCluster({ clusterId })],
      ["kafka_disconnect", (c) => c.disconnect({ clusterId })],
      ["kafka_health_check", (c) => c.healthCheck({ clusterId })],
      ["kafka_list_topics", (c) => c.listTopics({ clusterId })],
      ["kafka_get_topic_details", (c) => c.getTopicDetails(topic)],
      ["kafka_delete_topic", (c) => c.deleteTopic(topic)],
      ["kafka_get_topic_config", (c) => c.getTopicConfig(topic)],
      ["kafka_update_topic_config", (c) => c.updateTopicConfig({ ...topic, configKey: "retention.ms", configValue: "1" })],
      ["kafka_list_brokers", (c) => c.listBrokers({ clusterId })],
      ["kafka_get_cluster_info", (c) => c.getClusterInfo({ clusterId })],
      ["kafka_get_broker_config", (c) => c.getBrokerConfig({ clusterId, brokerId: 1 })],
      ["kafka_list_consumer_groups", (c) => c.listConsumerGroups({ clusterId })],
      ["kafka_get_consumer_group_details", (c) => c.getConsumerGroupDetails({ clusterId, groupId: "billing" })],
      ["kafka_stop_consuming", (c) => c.stopConsuming(consumer)],
      ["kafka_resume_consuming", (c) => c.resumeConsuming(consumer)],
    ];
    for (const [command, send] of calls) {
      fake.reply(command, () => ({ success: true }));
      await send(backend);
    }
    expect(fake.calls.map((call) => call.name)).toEqual(calls.map(([command]) => command));
    expect(fake.argsOf("kafka_get_consumer_group_details")).toEqual([{ clusterId, groupId: "billing" }]);
  });

  it("resolves with the command's result as the backend answered it", async () => {
    const answer = { topics: [{ name: "orders", partitionCount: 3, replicationFactor: 1, isInternal: false }] };
    fake.reply("kafka_list_topics", () => answer);
    await expect(backend.listTopics({ clusterId: "c1" })).resolves.toEqual(answer);
  });

  it.each([
    ["the backend's object", { code: "NOT_CONNECTED", message: "Cluster not connected: c1" }],
    ["the shell's plain text", "invalid args `clusterId` for command `kafka_list_topics`"],
  ])("rejects with %s unchanged", async (_form, rejection) => {
    fake.rejectWith("kafka_list_topics", rejection);
    await expect(backend.listTopics({ clusterId: "c1" })).rejects.toBe(rejection);
  });
});
