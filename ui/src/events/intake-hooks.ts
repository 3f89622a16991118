import type { KafkaMessage } from "@/backend";

/** What the intake needs of the topic-browser tabs. */
export interface TopicBrowserSink {
  /** Consumer id to the open topic-browser tab that runs it. */
  consumerTabIndex(): ReadonlyMap<string, string>;
  /** One frame's messages of the tab's consumer, oldest first. */
  prependMessages(tabId: string, messages: readonly KafkaMessage[]): void;
  setPaused(tabId: string, paused: boolean): void;
}

/** A triggered alert just recorded, as its notification needs it. */
export interface RecordedAlert {
  /** The triggered alert's id; the notification's tag. */
  readonly id: string;
  readonly alertId: string;
  readonly alertName: string;
}

/** Matches one message against every enabled alert of every cluster, records each match, returns what it recorded. */
export type AlertCheck = (message: KafkaMessage, triggeredAt: string) => readonly RecordedAlert[];

const noTopicBrowser: TopicBrowserSink = {
  consumerTabIndex: () => new Map(),
  prependMessages: () => {},
  setPaused: () => {},
};

const noAlerts: AlertCheck = () => [];

let topicBrowser: TopicBrowserSink = noTopicBrowser;
let alertCheck: AlertCheck = noAlerts;

/** The topic browser registers itself here; returns the function that takes it out again. */
export function setTopicBrowserSink(sink: TopicBrowserSink): () => void {
  topicBrowser = sink;
  return () => {
    if (topicBrowser === sink) topicBrowser = noTopicBrowser;
  };
}

/** The alerts register their check here; returns the function that takes it out again. */
export function setAlertCheck(check: AlertCheck): () => void {
  alertCheck = check;
  return () => {
    if (alertCheck === check) alertCheck = noAlerts;
  };
}

export function currentTopicBrowser(): TopicBrowserSink {
  return topicBrowser;
}

export function currentAlertCheck(): AlertCheck {
  return alertCheck;
}
