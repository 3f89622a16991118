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

type MutableMessage = { -readonly [K in keyof KafkaMessage]: KafkaMessage[K] };

/**
 * The record the page keeps for a message parsed from the backend's event: the parsed object itself, its repeating
 * texts swapped for the shared ones. Made in place, as a copy would cost an allocation for every message that
 * arrives and leave the parsed object behind for the collector; the backend sends only the message's fields, so it
 * reads, spreads and serialises as it was parsed.
 */
export function messageRecord(parsed: KafkaMessage): KafkaMessage {
  const record = parsed as MutableMessage;
  record.topic = sharedTopic(parsed.topic);
  record.timestampType = shared(parsed.timestampType, TIMESTAMP_TYPES);
  record.keyFormat = shared(parsed.keyFormat, FORMATS);
  record.valueFormat = shared(parsed.valueFormat, FORMATS);
  record.headers = sharedHeaders(parsed.headers);
  return record;
}
