import type { KafkaMessage } from "@/backend";
import { isLogLevel, type NewLogEntry } from "@/activity-log/entry";
import type { ConsumerBatch } from "@/consumers/registries";
import { messageRecord } from "./message-record";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A batch event's consumer and messages; null for a payload that is not one, or holds no messages. */
export function readBatch(payload: unknown): ConsumerBatch | null {
  if (!isRecord(payload) || typeof payload.consumerId !== "string" || !Array.isArray(payload.messages)) return null;
  // A message without its topic could not be filed under a consumer or matched by an alert.
  const messages: KafkaMessage[] = [];
  for (const m of payload.messages) if (isRecord(m) && typeof m.topic === "string") messages.push(messageRecord(m as unknown as KafkaMessage));
  return messages.length > 0 ? { consumerId: payload.consumerId, messages } : null;
}

export function readBufferFull(payload: unknown): string | null {
  return isRecord(payload) && typeof payload.consumerId === "string" ? payload.consumerId : null;
}

/** The activity-log entry of a backend log event, its message prefixed with the cluster's name when known. */
export function readBackendLog(payload: unknown, clusterName: (clusterId: string) => string | undefined): NewLogEntry | null {
  if (!isRecord(payload)) return null;
  const name = typeof payload.clusterId === "string" ? clusterName(payload.clusterId) : undefined;
  const prefix = name !== undefined ? `[${name}] ` : "";
  const message = typeof payload.message === "string" ? payload.message : String(payload.message ?? "");
  const category = typeof payload.category === "string" && payload.category !== "" ? payload.category : "api";
  return {
    level: isLogLevel(payload.level) ? payload.level : "info",
    message: prefix + message,
    category,
    ...(typeof payload.details === "string" && { details: payload.details }),
    ...(typeof payload.durationMs === "number" && Number.isFinite(payload.durationMs) && { durationMs: payload.durationMs }),
  };
}
