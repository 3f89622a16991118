import type { KafkaMessage } from "@/backend";
import type { AlertCheck, RecordedAlert } from "@/events";
import type { AlertStore, AlertStoreState } from "./alert-store";
import { definitionMatches, legacyAlertMatches } from "./matching";

const NONE_RECORDED: readonly RecordedAlert[] = Object.freeze([]);

/** An enabled alert with its cluster and its test, as the check runs it. */
interface EnabledAlert {
  readonly clusterId: string;
  readonly alertId: string;
  readonly alertName: string;
  matches(message: KafkaMessage): boolean;
}

/** The enabled alerts by the topic they watch: the legacy ones first, each list in its cluster's order. */
function enabledByTopic(legacy: AlertStoreState["alerts"], definitions: AlertStoreState["alertDefinitions"]): ReadonlyMap<string, readonly EnabledAlert[]> {
  const byTopic = new Map<string, EnabledAlert[]>();
  const add = (topic: string, alert: EnabledAlert) => {
    const list = byTopic.get(topic);
    if (list) list.push(alert);
    else byTopic.set(topic, [alert]);
  };
  for (const [clusterId, list] of legacy) {
    for (const alert of list) {
      if (alert.enabled) add(alert.topicName, { clusterId, alertId: alert.id, alertName: alert.name, matches: (message) => legacyAlertMatches(message, alert.query) });
    }
  }
  for (const [clusterId, list] of definitions) {
    for (const definition of list) {
      if (definition.enabled) add(definition.topicName, { clusterId, alertId: definition.id, alertName: definition.name, matches: (message) => definitionMatches(message, definition) });
    }
  }
  return byTopic;
}

/** The intake's per-message test over every enabled alert of every cluster; records each match. */
export function createAlertCheck(alerts: AlertStore): AlertCheck {
  // Called for every message that arrives: the alerts are sorted by topic once for each change of the lists, so a
  // message of a topic no alert watches costs one look-up.
  let legacySeen: AlertStoreState["alerts"] | null = null;
  let definitionsSeen: AlertStoreState["alertDefinitions"] | null = null;
  let byTopic: ReadonlyMap<string, readonly EnabledAlert[]> = new Map();
  return (message: KafkaMessage, triggeredAt: string) => {
    const { alerts: legacy, alertDefinitions } = alerts.getState();
    if (legacy !== legacySeen || alertDefinitions !== definitionsSeen) {
      byTopic = enabledByTopic(legacy, alertDefinitions);
      legacySeen = legacy;
      definitionsSeen = alertDefinitions;
    }
    const watching = byTopic.get(message.topic);
    if (!watching) return NONE_RECORDED;
    let recorded: RecordedAlert[] | null = null;
    for (const { clusterId, alertId, alertName, matches } of watching) {
      if (!matches(message)) continue;
      const id = alerts.newTriggeredId();
      alerts.addTriggeredAlert({ id, alertId, alertName, clusterId, topicName: message.topic, message, triggeredAt, isRead: false });
      (recorded ??= []).push({ id, alertId, alertName });
    }
    return recorded ?? NONE_RECORDED;
  };
}
