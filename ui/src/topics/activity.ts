// The activity-log texts of the two configuration hosts; everything else about saving is shared.
import type { ActivityLog } from "@/activity-log";
import { failureEntry } from "@/backend";
import type { ConfigChange } from "./config-edits";

export interface ConfigSaveLog {
  started(topic: string, count: number): void;
  applied(topic: string, change: ConfigChange): void;
  failed(topic: string, change: ConfigChange, errorText: string): void;
}

const startText = (topic: string, count: number) => `Saving ${count} config change(s) for ${topic}`;

/** What the backend puts in front of a refused configuration change. */
const updateFailure = "Failed to update config: ";

export function topicDetailSaveLog(log: ActivityLog): ConfigSaveLog {
  return {
    started: (topic, count) => log.info(startText(topic, count), { category: "config" }),
    applied: (_topic, change) =>
      log.info(`Updated topic config: ${change.key}`, { category: "config", details: `New value: ${change.newValue}` }),
    failed: (_topic, _change, errorText) => log.error(failureEntry("Failed to update config: ", errorText, updateFailure), { category: "config" }),
  };
}

export function topicManagementSaveLog(log: ActivityLog): ConfigSaveLog {
  return {
    started: (topic, count) => log.info(startText(topic, count), { category: "topic" }),
    applied: (topic, change) => log.info(`Topic config updated: ${topic}.${change.key}`, { category: "topic" }),
    failed: (topic, change, errorText) =>
      log.error(failureEntry("Failed to update topic config: ", errorText, updateFailure), {
        category: "topic",
        details: [`Topic: ${topic}`, `Config: ${change.key} = ${change.newValue}`, `Error: ${errorText}`].join("\n"),
      }),
  };
}

/** Milliseconds since `start`, whole, on the monotonic clock. */
export function elapsedSince(start: number): number {
  return Math.floor(performance.now() - start);
}
