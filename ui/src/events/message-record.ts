import type { KafkaMessage, MessageFormat, MessageHeader, TimestampType } from "@/backend";

const NO_HEADERS: readonly MessageHeader[] = Object.freeze([]);

// The texts that repeat from message to message are kept as one string each, not as the copy every parse makes: a
// sixth of a 1 KiB message's room. The literals below are those strings; the topic is the last one seen.
const TIMESTAMP_TYPES: readonly TimestampType[] = ["CREATE_TIME", "LOG_APPEND_TIME"];
const FORMATS: readonly MessageFormat[] = ["json", "text", "binary"];
let lastTopic = "";
// The headers too, as a list equal to the last message's: producers mostly send the same ones with every message,
// and each list of its own holds an array, an object a header and their texts.
let lastHeaders: readonly MessageHeader[] = NO_HEADERS;

function shared<T extends string>(text: T, known: readonly T[]): T {
  for (const one of known) if (one === text) return one;
  return text;
}

function sharedTopic(topic: string): string {
  if (topic !== lastTopic) lastTopic = topic;
  return lastTopic;
}

const sameHeader = (a: MessageHeader | null, b: MessageHeader | null) =>
  typeof a === "object" && a !== null && typeof b === "object" && b !== null && a.key === b.key && a.value === b.value;

function sameHeaders(a: readonly MessageHeader[], b: readonly MessageHeader[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (!sameHeader(a[i]!, b[i]!)) return false;
  return true;
}

function sharedHeaders(headers: unknown): readonly MessageHeader[] {
  if (!Array.isArray(headers) || headers.length === 0) return NO_HEADERS;
  if (!sameHeaders(headers as readonly MessageHeader[], lastHeaders)) lastHeaders = headers as readonly MessageHeader[];
  return lastHeaders;
}

/**
 * A message as the page keeps it: its own texts as parsed, the repeating ones shared. Optional fields are set only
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
    self.topic = sharedTopic(parsed.topic);
    self.partition = parsed.partition;
    self.offset = parsed.offset;
    self.timestamp = parsed.timestamp;
    self.timestampType = shared(parsed.timestampType, TIMESTAMP_TYPES);
    if (parsed.key !== undefined) self.key = parsed.key;
    self.keyFormat = shared(parsed.keyFormat, FORMATS);
    self.value = parsed.value;
    self.valueFormat = shared(parsed.valueFormat, FORMATS);
    self.headers = sharedHeaders(parsed.headers);
    if (parsed.valueTruncated !== undefined) self.valueTruncated = parsed.valueTruncated;
    if (parsed.valueOriginalSize !== undefined) self.valueOriginalSize = parsed.valueOriginalSize;
    if (parsed.isTombstone !== undefined) self.isTombstone = parsed.isTombstone;
  }
}

/** The record the page keeps for a message parsed from the backend's event. */
export function messageRecord(parsed: KafkaMessage): KafkaMessage {
  return new MessageRecord(parsed);
}
