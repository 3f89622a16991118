import type { KafkaMessage } from "@/backend";
import type { AlertCheck, RecordedAlert } from "@/events";
import type { AlertStore } from "./alert-store";
import { definitionMatches, legacyAlertMatches } from "./matching";

const NONE_RECORDED: readonly RecordedAlert[] = Object.freeze([]);

/** The intake's per-message test over every enabled alert of every cluster; records each match. */
export function createAlertCheck(alerts: AlertStore): AlertCheck {
  // Called for every message that arrives: the list of what was recorded is made only for a match.
  return (message: KafkaMessage, triggeredAt: string) => {
    const { alerts: legacy, alertDefinitions } = alerts.getState();
    let recorded: RecordedAlert[] | null = null;
    const record = (clusterId: string, alertId: string, alertName: string) => {
      const id = alerts.newTriggeredId();
      alerts.addTriggeredAlert({ id, alertId, alertName, clusterId, topicName: message.topic, message, triggeredAt, isRead: false });
      (recorded ??= []).push({ id, alertId, alertName });
    };
    for (const [clusterId, list] of legacy) {
      for (const alert of list) {
        if (alert.enabled && alert.topicName === message.topic && legacyAlertMatches(message, alert.query)) record(clusterId, alert.id, alert.name);
      }
    }
    for (const [clusterId, list] of alertDefinitions) {
      for (const definition of list) {
        if (definition.enabled && definition.topicName === message.topic && definitionMatches(message, definition)) {
          record(clusterId, definition.id, definition.name);
        }
      }
    }
    return recorded ?? NONE_RECORDED;
  };
}
