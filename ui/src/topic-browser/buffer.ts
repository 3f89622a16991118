import type { KafkaMessage } from "@/backend";
import { matchesFilters, type MessageFilter } from "./filters";

/** One frame's messages (oldest first) put newest first in front of the buffer, which keeps at most `maxMessages`. */
export function prependToBuffer(
  buffer: readonly KafkaMessage[],
  messages: readonly KafkaMessage[],
  maxMessages: number,
): readonly KafkaMessage[] {
  if (messages.length === 0) return buffer;
  const next = [...messages].reverse();
  for (const message of buffer) {
    if (next.length >= maxMessages) break;
    next.push(message);
  }
  return next.length > maxMessages ? next.slice(0, maxMessages) : next;
}

interface CacheEntry {
  readonly prevRaw: readonly KafkaMessage[];
  readonly prevFilters: readonly MessageFilter[];
  readonly result: readonly KafkaMessage[];
}

/**
 * The filtered views of the tabs, computed incrementally: a frame that only adds messages in front tests only
 * those. Change is detected by identity of the immutable lists and records, never by content.
 */
export class FilteredViewCache {
  private readonly entries = new Map<string, CacheEntry>();

  drop(tabId: string): void {
    this.entries.delete(tabId);
  }

  view(tabId: string, buffer: readonly KafkaMessage[], filters: readonly MessageFilter[]): readonly KafkaMessage[] {
    const enabled = filters.filter((filter) => filter.enabled);
    if (enabled.length === 0) {
      this.entries.delete(tabId);
      return buffer;
    }
    const entry = this.entries.get(tabId);
    const whole = () => this.keep(tabId, buffer, filters, buffer.filter((message) => matchesFilters(message, enabled)));
    if (!entry || entry.prevFilters !== filters || buffer.length === 0) return whole();
    if (entry.prevRaw === buffer) return entry.result;
    const formerHead = entry.prevRaw[0];
    const found = formerHead === undefined ? -1 : buffer.indexOf(formerHead);
    if (found === -1) return whole();
    if (found === 0) return this.keep(tabId, buffer, filters, entry.result);

    const added = buffer.slice(0, found).filter((message) => matchesFilters(message, enabled));
    const oldStillBuffered = buffer.length - found;
    const fellOff = entry.prevRaw.length - oldStillBuffered;
    let remaining = entry.result;
    if (fellOff > 0 && remaining.length > 0) {
      const gone = new Set(entry.prevRaw.slice(entry.prevRaw.length - fellOff));
      remaining = remaining.filter((message) => !gone.has(message));
    }
    return this.keep(tabId, buffer, filters, added.length === 0 ? remaining : [...added, ...remaining]);
  }

  private keep(
    tabId: string,
    buffer: readonly KafkaMessage[],
    filters: readonly MessageFilter[],
    result: readonly KafkaMessage[],
  ): readonly KafkaMessage[] {
    this.entries.set(tabId, { prevRaw: buffer, prevFilters: filters, result });
    return result;
  }
}

export function estimateMessageBytes(message: KafkaMessage): number {
  const text = message.value.length + (message.key?.length ?? 0) + message.topic.length + message.timestamp.length;
  const headers = message.headers.reduce((sum, header) => sum + 2 * (header.key.length + header.value.length), 0);
  return 2 * text + headers + 80;
}

export interface BrowserStats {
  readonly filtered: number;
  readonly buffered: number;
  readonly total: number;
  readonly memoryBytes: number;
}

export function browserStats(
  buffer: readonly KafkaMessage[],
  filtered: readonly KafkaMessage[],
  totalReceived: number,
): BrowserStats {
  return {
    filtered: filtered.length,
    buffered: buffer.length,
    total: totalReceived,
    memoryBytes: buffer.reduce((sum, message) => sum + estimateMessageBytes(message), 0),
  };
}
