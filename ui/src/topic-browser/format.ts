import type { KafkaMessage } from "@/backend";
import { headerObjectJson } from "./export";
import type { BrowserStats } from "./buffer";

const two = (n: number) => String(n).padStart(2, "0");

/** HH:MM:SS,mmm in local time; the text itself when it is no valid time. */
export function formatTime(timestamp: string): string {
  const time = new Date(timestamp);
  if (Number.isNaN(time.getTime())) return timestamp;
  return `${two(time.getHours())}:${two(time.getMinutes())}:${two(time.getSeconds())},${String(time.getMilliseconds()).padStart(3, "0")}`;
}

export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

/** The first `length` characters and the mark when the text is longer. */
export function cut(text: string, length: number, mark: string): string {
  return text.length > length ? text.slice(0, length) + mark : text;
}

/** A "json" value that parses, pretty-printed; null for every other value. */
export function prettyJson(message: KafkaMessage): string | null {
  if (message.valueFormat !== "json") return null;
  try {
    return JSON.stringify(JSON.parse(message.value), null, 2);
  } catch {
    return null;
  }
}

// The answer per message: a row shown again (scrolled back, or drawn anew as messages arrive) would parse its
// value again, up to a whole value's worth of objects for the collector each time.
const parsedAsJson = new WeakMap<KafkaMessage, boolean>();

/** Whether the value is "json" and parses; cheaper than `prettyJson` where only the answer is needed. */
export function parsesAsJson(message: KafkaMessage): boolean {
  if (message.valueFormat !== "json") return false;
  let parses = parsedAsJson.get(message);
  if (parses === undefined) {
    try {
      JSON.parse(message.value);
      parses = true;
    } catch {
      parses = false;
    }
    parsedAsJson.set(message, parses);
  }
  return parses;
}

/** The whole message as the clipboard gets it: pretty JSON with its members in a fixed order. */
export function wholeMessageText(message: KafkaMessage): string {
  let value: unknown = message.value;
  if (message.valueFormat === "json") {
    try {
      value = JSON.parse(message.value);
    } catch {
      // Shown as the text it is.
    }
  }
  const copy: Record<string, unknown> = {
    topic: message.topic,
    partition: message.partition,
    offset: message.offset,
    timestamp: message.timestamp,
  };
  if (message.key !== undefined) copy.key = message.key;
  copy.value = value;
  if (message.headers.length > 0) copy.headers = JSON.parse(headerObjectJson(message.headers));
  return JSON.stringify(copy, null, 2);
}

export function countsText(stats: BrowserStats, locale?: string): string {
  const counts = stats.filtered === stats.buffered ? `${stats.buffered} messages` : `Showing ${stats.filtered} of ${stats.buffered} buffered`;
  if (stats.total <= stats.buffered) return counts;
  return `${counts} (${stats.total.toLocaleString(locale)} total received)`;
}

export const rowKey = (tabId: string, message: KafkaMessage) => `${tabId}-${message.partition}-${message.offset}`;
