import { describe, expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { appActivityLog, useActivityLog } from "@/activity-log";
import { loggedMessages } from "@/clusters/test-backend";
import { topicDetailSaveLog, topicManagementSaveLog } from "./activity";
import { startTopicBackend } from "./test-topics";
import { usePublish } from "./use-publish";
import { useTopicManagement } from "./use-topic-management";

const change = { key: "retention.ms", oldValue: "1", newValue: "bogus" };

async function createTopic(text: string) {
  startTopicBackend().rejectWith("kafka_create_topic", { code: "TOPIC_ERROR", message: text });
  const { result } = renderHook(() => useTopicManagement("c1", false));
  await act(() => result.current.create({ name: "orders", partitions: "1", replication: "1" }));
}

async function deleteTopic(text: string) {
  startTopicBackend().rejectWith("kafka_delete_topic", { code: "TOPIC_ERROR", message: text });
  const { result } = renderHook(() => useTopicManagement("c1", false));
  await act(() => result.current.remove("orders"));
}

async function saveWith(saveLog: typeof topicDetailSaveLog, text: string) {
  startTopicBackend();
  const { result } = renderHook(() => saveLog(useActivityLog(appActivityLog)));
  act(() => result.current.failed("orders", change, text));
}

const saveInDetail = (text: string) => saveWith(topicDetailSaveLog, text);
const saveInManagement = (text: string) => saveWith(topicManagementSaveLog, text);

async function publishWith(answer: () => unknown) {
  startTopicBackend().reply("kafka_publish_message", answer);
  const { result } = renderHook(() => usePublish("c1", "orders"));
  act(() => result.current.change({ value: "hello" }));
  await act(() => result.current.publish());
}

const publishRejected = (text: string) => publishWith(() => Promise.reject({ code: "TOPIC_ERROR", message: text }));
const publishAnswered = (text: string) => publishWith(() => ({ success: false, partition: 0, offset: 0, error: text }));

// Each failing operation with the backend's rejection text as the command writes it, and the entry
// the activity log then holds: the prefix once, whatever the backend put in front.
const cases: [string, string, (text: string) => Promise<void>, string][] = [
  ["creating a topic", "Failed to create topic: Broker: Topic already exists", createTopic, "error: Failed to create topic: Broker: Topic already exists"],
  ["creating a topic on a read-only cluster", "Cluster is in read-only mode: c1", createTopic, "error: Failed to create topic: Cluster is in read-only mode: c1"],
  ["deleting a topic", "Failed to delete topic: Broker: Unknown topic or partition", deleteTopic, "error: Failed to delete topic: Broker: Unknown topic or partition"],
  ["deleting a topic without a connection", "Cluster not connected: c1", deleteTopic, "error: Failed to delete topic: Cluster not connected: c1"],
  ["saving a setting in the topic view", "Failed to update config: Broker: Invalid config", saveInDetail, "error: Failed to update config: Broker: Invalid config"],
  ["saving a setting in topic management", "Failed to update config: Broker: Invalid config", saveInManagement, "error: Failed to update topic config: Broker: Invalid config"],
  ["publishing", "Failed to send message: Broker: Unknown topic or partition", publishRejected, "error: Publish error: Broker: Unknown topic or partition"],
  ["publishing with an answer that failed", "Failed to send message: Local: Message timed out", publishAnswered, "error: Failed to publish: Local: Message timed out"],
  ["publishing with an answer that gives no reason", "", publishAnswered, "error: Failed to publish message"],
];

describe("failure entries in the activity log", () => {
  it.each(cases)("after %s carry their prefix once", async (_case, text, fail, entry) => {
    await fail(text);
    expect(loggedMessages().at(-1)).toBe(entry);
  });
});
