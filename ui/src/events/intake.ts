import type { KafkaMessage } from "@/backend";
import type { NewLogEntry } from "@/activity-log/entry";
import type { ConsumerBatch } from "@/consumers/registries";
import type { Unlisten } from "@/platform";
import type { AlertCheck, RecordedAlert, TopicBrowserSink } from "./intake-hooks";
import { NotificationLimiter } from "./notification-limiter";
import { readBackendLog, readBatch, readBufferFull } from "./payloads";

export const MESSAGES_BATCH = "kafka-messages-batch";
export const CONSUMER_BUFFER_FULL = "kafka-consumer-buffer-full";
export const BACKEND_LOG = "kafka-backend-log";

/** How often the queue is drained while the page gets no display frames (hidden or minimised). */
export const FRAMELESS_DRAIN_MS = 250;

/** The web view's services the intake uses; tests give fakes. */
export interface IntakeEnvironment {
  listen(event: string, handler: (payload: unknown) => void): Unlisten;
  requestFrame(callback: () => void): number;
  cancelFrame(handle: number): void;
  startTimer(callback: () => void, intervalMs: number): () => void;
  now(): number;
  /** Shows a desktop notification when the web view offers them and their permission is already granted. */
  notifications: {
    granted(): boolean;
    show(title: string, options: { body: string; tag: string }): void;
  };
}

/** Where the intake's work goes; the two hooks are read at every drain, so late registrations take part. */
export interface IntakeTargets {
  addMessages(batches: readonly ConsumerBatch[]): void;
  setActiveConsumerPaused(consumerId: string, paused: boolean): void;
  topicBrowser(): TopicBrowserSink;
  alertCheck(): AlertCheck;
  clusterName(clusterId: string): string | undefined;
  addLogEntry(entry: NewLogEntry): void;
}

function guarded(what: string, work: () => void): void {
  try {
    work();
  } catch (error) {
    console.error(`Live-event intake: ${what} failed:`, error);
  }
}

/** Starts taking in the backend's events; returns the function that stops it and drops what is queued. */
export function startIntake(env: IntakeEnvironment, targets: IntakeTargets, limiter = new NotificationLimiter()): () => void {
  let running = true;
  let queue: ConsumerBatch[] = [];
  let frameSeen = false;

  const notify = (alert: RecordedAlert, topic: string) => {
    if (!env.notifications.granted() || !limiter.mayNotify(alert.alertId, env.now())) return;
    env.notifications.show(`Alert: ${alert.alertName}`, { body: `Message matched in topic ${topic}`, tag: alert.id });
  };

  // One guard per batch, not a closure and a try per message: a message whose check throws is reported and the
  // check goes on from the message after it.
  const checkAlerts = (batches: readonly ConsumerBatch[]) => {
    const check = targets.alertCheck();
    const triggeredAt = new Date(env.now()).toISOString();
    for (const { consumerId, messages } of batches) {
      let next = 0;
      while (next < messages.length) {
        try {
          for (; next < messages.length; next++) {
            const message = messages[next];
            const recorded = check(message, triggeredAt);
            for (let k = 0; k < recorded.length; k++) notify(recorded[k], message.topic);
          }
        } catch (error) {
          console.error(`Live-event intake: the alert check of consumer ${consumerId} failed:`, error);
          next++;
        }
      }
    }
  };

  const feedTabs = (batches: readonly ConsumerBatch[]) => {
    const sink = targets.topicBrowser();
    const tabOf = sink.consumerTabIndex();
    const groups = new Map<string, KafkaMessage[]>();
    for (const batch of batches) {
      const tabId = tabOf.get(batch.consumerId);
      if (tabId === undefined) continue;
      let group = groups.get(tabId);
      if (!group) groups.set(tabId, (group = []));
      for (const message of batch.messages) group.push(message);
    }
    for (const [tabId, messages] of groups) guarded(`the topic-browser tab ${tabId}`, () => sink.prependMessages(tabId, messages));
  };

  const drain = () => {
    if (queue.length === 0) return;
    const batches = queue;
    queue = [];
    guarded("the consumer results", () => targets.addMessages(batches));
    guarded("the topic-browser tabs", () => feedTabs(batches));
    guarded("the alert check", () => checkAlerts(batches));
  };

  // The next frame is asked for before the work, so a failing drain can never end the loop.
  let frameHandle = 0;
  const onFrame = () => {
    if (!running) return;
    frameHandle = env.requestFrame(onFrame);
    frameSeen = true;
    drain();
  };
  frameHandle = env.requestFrame(onFrame);

  // Without display frames (a hidden or minimised window) live data and alerts still have to flow.
  const stopTimer = env.startTimer(() => {
    if (running && !frameSeen) drain();
    frameSeen = false;
  }, FRAMELESS_DRAIN_MS);

  const subscriptions: Unlisten[] = [
    env.listen(MESSAGES_BATCH, (payload) => {
      if (!running) return;
      const batch = readBatch(payload);
      if (batch) queue.push(batch);
    }),
    env.listen(CONSUMER_BUFFER_FULL, (payload) => {
      if (!running) return;
      const consumerId = readBufferFull(payload);
      if (consumerId === null) return;
      targets.setActiveConsumerPaused(consumerId, true);
      const sink = targets.topicBrowser();
      const tabId = sink.consumerTabIndex().get(consumerId);
      if (tabId !== undefined) sink.setPaused(tabId, true);
    }),
    env.listen(BACKEND_LOG, (payload) => {
      if (!running) return;
      const entry = readBackendLog(payload, targets.clusterName);
      if (entry) targets.addLogEntry(entry);
    }),
  ];

  return () => {
    running = false;
    queue = [];
    env.cancelFrame(frameHandle);
    stopTimer();
    for (const unlisten of subscriptions) unlisten();
  };
}
