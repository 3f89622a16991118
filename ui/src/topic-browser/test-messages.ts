import type { KafkaMessage } from "@/backend";
import { emptyBuffer, type MessageBuffer } from "./buffer";

/** A consumed message as the backend sends it, with whatever the test cares about changed. */
export function message(changes: Partial<KafkaMessage> = {}): KafkaMessage {
  return {
    topic: "orders",
    partition: 0,
    offset: 0,
    timestamp: "2026-01-05T10:00:00.000+00:00",
    timestampType: "CREATE_TIME",
    keyFormat: "text",
    value: "",
    valueFormat: "text",
    headers: [],
    ...changes,
  };
}

export const jsonMessage = (value: string, changes: Partial<KafkaMessage> = {}) => message({ value, valueFormat: "json", ...changes });

/** A buffer holding the messages, given newest first as the view reads them. */
export const bufferOf = (newestFirst: readonly KafkaMessage[]): MessageBuffer => emptyBuffer().withAdded([...newestFirst].reverse());
