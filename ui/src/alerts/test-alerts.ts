import type { KafkaMessage } from "@/backend";
import type { AlertDefinition } from "./types";

export function kafkaMessage(overrides: Partial<KafkaMessage> = {}): KafkaMessage {
  return {
    topic: "orders", partition: 0, offset: 1, timestamp: "2024-05-01T10:00:00.000+00:00", timestampType: "CreateTime",
    keyFormat: "string", value: "", valueFormat: "string", headers: [], ...overrides,
  } as KafkaMessage;
}

export function builderAlert(overrides: Partial<AlertDefinition> = {}): AlertDefinition {
  return {
    id: "alert-1", clusterId: "c1", name: "Errors", topicName: "orders", conditions: [], enabled: true, offset: "latest",
    createdAt: "2024-01-01T00:00:00.000Z", updatedAt: "2024-01-01T00:00:00.000Z", ...overrides,
  };
}
