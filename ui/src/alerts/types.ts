import type { KafkaMessage } from "@/backend";
import type { DslCondition, DslOffset } from "@/query/language";
import type { MessageFilter } from "@/topic-browser/filters";

export interface AlertDefinition {
  readonly id: string;
  readonly clusterId: string;
  readonly name: string;
  readonly topicName: string;
  /** Present on alerts made in the builder; all must match. */
  readonly conditions?: readonly MessageFilter[];
  /** Present on alerts taken from a query file whose statement has a WHERE part. */
  readonly whereCondition?: DslCondition;
  readonly sourceQueryFileId?: string;
  readonly enabled: boolean;
  readonly offset: DslOffset;
  readonly createdAt: string;
  readonly updatedAt: string;
}

export interface TriggeredAlert {
  readonly id: string;
  readonly alertId: string;
  readonly alertName: string;
  readonly clusterId: string;
  readonly topicName: string;
  readonly message: KafkaMessage;
  readonly triggeredAt: string;
  readonly isRead: boolean;
}

export interface LegacyAlert {
  readonly id: string;
  readonly name: string;
  readonly topicName: string;
  readonly query: string;
  readonly enabled: boolean;
}

export const MAX_TRIGGERED_ALERTS = 100;
