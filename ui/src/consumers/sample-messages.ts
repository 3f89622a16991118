import type { KafkaMessage } from "@/backend";

/** A consumed message as the backend sends it, for tests; the offset tells messages apart. */
export function kafkaMessage(topic: string, offset: number, value = `value ${offset}`): KafkaMessage {
  return {
    topic,
    partition: 0,
    offset,
    timestamp: "2026-01-05T10:00:00.000+00:00",
    timestampType: "CREATE_TIME",
    keyFormat: "text",
    value,
    valueFormat: "text",
    headers: [],
  };
}

export function kafkaMessages(topic: string, firstOffset: number, count: number): KafkaMessage[] {
  return Array.from({ length: count }, (_, index) => kafkaMessage(topic, firstOffset + index));
}
