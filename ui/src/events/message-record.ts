import type { KafkaMessage, MessageFormat, MessageHeader, TimestampType } from "@/backend";

const NO_HEADERS: readonly MessageHeader[] = Object.freeze([]);

/**
 * A message as the page keeps it. The web view lays out every record one constructor makes alike, in a fifth of the
 * room it gives the object a JSON parse makes; the texts are the parsed ones, not copies. Optional fields are set only
 * when present, so a record reads, spreads and serialises as the parsed object did.
 */
class MessageRecord implements KafkaMessage {
  declare readonly topic: string;
  declare readonly partition: number;
  declare readonly offset: number;
  declare readonly timestamp: string;
  declare readonly timestampType: TimestampType;
  declare readonly key?: string;
  declare readonly keyFormat: MessageFormat;
  declare readonly value: string;
  declare readonly valueFormat: MessageFormat;
  declare readonly headers: readonly MessageHeader[];
  declare readonly valueTruncated?: boolean;
  declare readonly valueOriginalSize?: number;
  declare readonly isTombstone?: boolean;

  constructor(parsed: KafkaMessage) {
    const self = this as { -readonly [K in keyof KafkaMessage]: KafkaMessage[K] };
    self.topic = parsed.topic;
    self.partition = parsed.partition;
    self.offset = parsed.offset;
    self.timestamp = parsed.timestamp;
    self.timestampType = parsed.timestampType;
    if (parsed.key !== undefined) self.key = parsed.key;
    self.keyFormat = parsed.keyFormat;
    self.value = parsed.value;
    self.valueFormat = parsed.valueFormat;
    self.headers = Array.isArray(parsed.headers) && parsed.headers.length > 0 ? parsed.headers : NO_HEADERS;
    if (parsed.valueTruncated !== undefined) self.valueTruncated = parsed.valueTruncated;
    if (parsed.valueOriginalSize !== undefined) self.valueOriginalSize = parsed.valueOriginalSize;
    if (parsed.isTombstone !== undefined) self.isTombstone = parsed.isTombstone;
  }
}

/** The record the page keeps for a message parsed from the backend's event. */
export function messageRecord(parsed: KafkaMessage): KafkaMessage {
  return new MessageRecord(parsed);
}
