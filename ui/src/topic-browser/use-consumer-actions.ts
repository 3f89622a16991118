import { useMemo, useRef, useState } from "react";
import { backend, rejectionText } from "@/backend";
import { tabStore } from "@/app-shell/tabs/tab-store";
import {
  addStartedConsumer,
  consumerResultsOf,
  initConsumerResults,
  removeActiveConsumer,
  removeConsumerResults,
  setActiveConsumerPaused,
} from "@/consumers/registries";
import { tabExists } from "./closing";
import { forgetConsumerEnd, listenForConsumerEnds, takeEarlyEnd, useConsumerEndText } from "./consumer-ends";
import { clearMessages, prependMessages, setConsumerId, setPaused, tabState } from "./store";

export interface ConsumerActions {
  readonly starting: boolean;
  readonly error: string | null;
  start(): Promise<void>;
  stop(): Promise<void>;
  resume(): Promise<void>;
  clear(): void;
}

/** Start, stop, resume and clear of one tab's consumer; `onFreshList` runs whenever the list starts over. */
export function useConsumerActions(tabId: string, clusterId: string, topicName: string, onFreshList: () => void): ConsumerActions {
  const [starting, setStarting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const endText = useConsumerEndText(tabId);

  const start = async () => {
    setStarting(true);
    setError(null);
    listenForConsumerEnds();
    forgetConsumerEnd(tabId);
    const { settings } = tabState(tabId);
    try {
      const answer = await backend.startConsuming({
        clusterId,
        topicName,
        startFrom: settings.startFrom,
        partitions: settings.partitions === "all" ? undefined : settings.partitions,
        bufferLimit: settings.maxMessages,
        groupId: settings.groupId,
      });
      if (!answer.success) {
        setError(answer.error || "Failed to start consumer");
      } else if (!tabExists(tabId)) {
        // The tab closed while the start was under way: nothing would ever stop this consumer.
        backend.stopConsuming({ clusterId, consumerId: answer.consumerId }).catch(() => {});
        removeConsumerResults(answer.consumerId);
      } else {
        clearMessages(tabId);
        onFreshList();
        setConsumerId(tabId, answer.consumerId);
        // The backend polls before it answers: batches filed before now found no tab to take them, and are
        // all kept until the start below claims the consumer and cuts its results to their usual size.
        const arrived = consumerResultsOf(answer.consumerId);
        addStartedConsumer({ id: answer.consumerId, clusterId, topic: topicName, source: "manual" });
        if (arrived) prependMessages(tabId, [...arrived.messages].reverse());
        else initConsumerResults(answer.consumerId, topicName);
        tabStore.getState().setHasActiveConsumer(tabId, true);
        // A consumer the brokers refused at once may have ended before its start was answered.
        const ended = takeEarlyEnd(answer.consumerId);
        if (ended) {
          removeActiveConsumer(answer.consumerId);
          setError(ended.message);
        }
      }
    } catch (failure) {
      setError(rejectionText(failure));
    } finally {
      setStarting(false);
    }
  };

  const stop = async () => {
    const { consumerId } = tabState(tabId);
    if (!consumerId) return;
    try {
      await backend.stopConsuming({ clusterId, consumerId });
    } catch (failure) {
      console.error("Failed to stop consumer:", failure);
    }
    setConsumerId(tabId, null);
    removeActiveConsumer(consumerId);
    tabStore.getState().setHasActiveConsumer(tabId, false);
  };

  const resume = async () => {
    const { consumerId } = tabState(tabId);
    if (!consumerId) return;
    try {
      await backend.resumeConsuming({ clusterId, consumerId });
      setPaused(tabId, false);
      setActiveConsumerPaused(consumerId, false);
    } catch (failure) {
      console.error("Failed to resume consumer:", failure);
      setError(rejectionText(failure));
    }
  };

  const clear = () => {
    clearMessages(tabId);
    onFreshList();
    const { consumerId } = tabState(tabId);
    if (consumerId) {
      removeConsumerResults(consumerId);
      initConsumerResults(consumerId, topicName);
    }
  };

  // The functions stay the same across renders and run the latest ones, so the controls they are given to
  // need not redraw with every frame of messages.
  const latest = useRef({ start, stop, resume, clear });
  latest.current = { start, stop, resume, clear };
  const stable = useMemo(
    () => ({
      start: () => latest.current.start(),
      stop: () => latest.current.stop(),
      resume: () => latest.current.resume(),
      clear: () => latest.current.clear(),
    }),
    [],
  );
  return { starting, error: error ?? endText, ...stable };
}
