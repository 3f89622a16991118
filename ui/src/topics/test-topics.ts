// A fake backend for the topic views, answering in the backend's topic commands.
import type { ConfigEntry, Topic, TopicDetails } from "@/backend";
import { onTestFinished } from "vitest";
import { aCluster, savedClusters, startFakeBackend, type FakeBackend } from "@/clusters/test-backend";
import { resetNavigatorTree } from "@/navigator/tree-state";

export const entry = (name: string, value: string, isDefault = true): ConfigEntry => ({ name, value, isDefault });

export function aTopic(name: string, fields: Partial<Topic> = {}): Topic {
  return { name, partitionCount: 3, replicationFactor: 1, isInternal: false, ...fields };
}

export interface TopicBackend extends FakeBackend {
  /** The entries as the backend holds them now; updates change them. */
  configs: Map<string, ConfigEntry[]>;
}

/** A cluster "c1" whose topics answer details and configuration, and whose config updates apply. */
export function startTopicBackend(options: { readOnly?: boolean; topics?: Topic[]; configs?: Record<string, ConfigEntry[]> } = {}): TopicBackend {
  const backend = startFakeBackend() as TopicBackend;
  savedClusters(aCluster("c1", { readOnly: options.readOnly ?? false }));
  const topics = [...(options.topics ?? [aTopic("orders")])];
  resetNavigatorTree();
  onTestFinished(resetNavigatorTree);
  backend.configs = new Map(Object.entries(options.configs ?? {}));
  backend.listsTopics(topics);
  // A fresh list at every call, as the backend answers.
  backend.reply("kafka_list_topics", () => ({ topics: [...topics] }));
  backend.reply("kafka_create_topic", ({ topicName, numPartitions, replicationFactor }) => {
    topics.push(aTopic(String(topicName), { partitionCount: Number(numPartitions), replicationFactor: Number(replicationFactor) }));
    return { success: true };
  });
  backend.reply("kafka_delete_topic", ({ topicName }) => {
    topics.splice(topics.findIndex((t) => t.name === topicName), 1);
    return { success: true };
  });
  backend.reply("kafka_get_topic_details", ({ topicName }): TopicDetails => {
    const topic = topics.find((t) => t.name === topicName);
    if (!topic) throw { code: "TOPIC_ERROR", message: `Topic not found: ${String(topicName)}` };
    return { ...topic, config: {}, partitions: [], offlinePartitions: 0, underReplicatedPartitions: 0 };
  });
  backend.reply("kafka_get_topic_config", ({ topicName }) => ({ configs: backend.configs.get(String(topicName)) ?? [] }));
  backend.reply("kafka_update_topic_config", ({ topicName, configKey, configValue }) => {
    const entries = backend.configs.get(String(topicName)) ?? [];
    backend.configs.set(
      String(topicName),
      entries.map((e) => (e.name === configKey ? { name: e.name, value: String(configValue), isDefault: false } : e)),
    );
    return { success: true };
  });
  return backend;
}
