import { useCallback, useEffect, useState } from "react";
import { appActivityLog, useActivityLog } from "@/activity-log";
import { backend, failureEntry, rejectionText, type Topic } from "@/backend";
import { elapsedSince } from "./activity";
import { refreshNavigatorTopics } from "./navigator-refresh";
import { countFromField } from "./topic-list";

export interface NewTopic {
  readonly name: string;
  readonly partitions: string;
  readonly replication: string;
}

/** A failed create carries its error text, for the dialog the user is in. */
export type CreateOutcome = { readonly created: true } | { readonly created: false; readonly error: string };

/** The topic list with its create and delete; they share one busy flag with the loading. */
export function useTopicManagement(clusterId: string, isConnected: boolean) {
  const log = useActivityLog(appActivityLog);
  const [topics, setTopics] = useState<readonly Topic[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);

  const load = useCallback(async () => {
    setBusy(true);
    setError(null);
    try {
      setTopics((await backend.listTopics({ clusterId })).topics);
    } catch (rejection) {
      setError(rejectionText(rejection, "Failed to load topics"));
    } finally {
      setBusy(false);
    }
  }, [clusterId]);

  useEffect(() => {
    if (isConnected) void load();
  }, [isConnected, load]);

  const create = async ({ name, partitions: partitionsText, replication }: NewTopic): Promise<CreateOutcome> => {
    const partitions = countFromField(partitionsText, 3);
    const factor = countFromField(replication, 1);
    setBusy(true);
    setError(null);
    log.info(`Creating topic: ${name} (partitions: ${partitions}, replication: ${factor})`, { category: "topic" });
    const start = performance.now();
    try {
      await backend.createTopic({ clusterId, topicName: name, numPartitions: partitions, replicationFactor: factor });
      log.info(`Topic created: ${name}`, { category: "topic", durationMs: elapsedSince(start) });
      setSuccess(`Topic "${name}" created successfully`);
      void load();
      void refreshNavigatorTopics(clusterId);
      return { created: true };
    } catch (rejection) {
      const text = rejectionText(rejection);
      log.error(failureEntry("Failed to create topic: ", text, "Failed to create topic: "), {
        category: "topic",
        durationMs: elapsedSince(start),
        details: [`Topic: ${name}`, `Partitions: ${partitions}`, `Replication: ${factor}`, `Error: ${text}`].join("\n"),
      });
      setBusy(false);
      return { created: false, error: text };
    }
  };

  const remove = async (name: string): Promise<boolean> => {
    setBusy(true);
    setError(null);
    log.warning(`Deleting topic: ${name}`, { category: "topic" });
    const start = performance.now();
    try {
      await backend.deleteTopic({ clusterId, topicName: name });
      log.info(`Topic deleted: ${name}`, { category: "topic", durationMs: elapsedSince(start) });
      setSuccess(`Topic "${name}" deleted successfully`);
      void load();
      void refreshNavigatorTopics(clusterId);
      return true;
    } catch (rejection) {
      const text = rejectionText(rejection);
      log.error(failureEntry("Failed to delete topic: ", text, "Failed to delete topic: "), {
        category: "topic",
        durationMs: elapsedSince(start),
        details: `Topic: ${name}\nError: ${text}`,
      });
      setError(text);
      setBusy(false);
      return false;
    }
  };

  return { topics, busy, error, success, setError, setSuccess, load, create, remove };
}
