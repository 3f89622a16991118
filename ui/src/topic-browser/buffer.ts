import type { KafkaMessage } from "@/backend";
import { MessageMemos } from "@/lib/message-memo";
import { SlidingList } from "@/lib/sliding-list";
import { matchesFilters, type MessageFilter } from "./filters";

/**
 * A tab's received messages, read newest first (`fromNewest`), with their memory estimates summed as they come and
 * go; a frame costs in proportion to its own messages, not to the buffer.
 */
export type MessageBuffer = SlidingList<KafkaMessage>;

export const emptyBuffer = (): MessageBuffer => SlidingList.empty(estimateMessageBytes);

/** One frame's messages (oldest first) put newest first in front of the buffer, which keeps at most `maxMessages`. */
export function prependToBuffer(buffer: MessageBuffer, messages: readonly KafkaMessage[], maxMessages: number): MessageBuffer {
  return messages.length === 0 ? buffer : buffer.withAdded(messages, maxMessages);
}

interface CacheEntry {
  readonly prevRaw: MessageBuffer;
  readonly prevFilters: readonly MessageFilter[];
  readonly result: MessageBuffer;
}

/**
 * The filtered views of the tabs, computed incrementally: a frame that adds messages in front tests only those, and
 * the matches of messages cut from the end leave the view. Change is detected by identity of the immutable lists
 * and records, never by content.
 */
export class FilteredViewCache {
  private readonly entries = new Map<string, CacheEntry>();
  private readonly memos = new Map<string, MessageMemos>();

  drop(tabId: string): void {
    this.entries.delete(tabId);
    this.memos.delete(tabId);
  }

  view(tabId: string, buffer: MessageBuffer, filters: readonly MessageFilter[]): MessageBuffer {
    const memos = this.memosOf(tabId, filters);
    const enabled = filters.filter((filter) => filter.enabled);
    if (enabled.length === 0) {
      this.entries.delete(tabId);
      return buffer;
    }
    const matches = (message: KafkaMessage) => matchesFilters(message, enabled, memos);
    const entry = this.entries.get(tabId);
    if (!entry || entry.prevFilters !== filters || buffer.length === 0) return this.keep(tabId, buffer, filters, buffer.filter(matches));
    if (entry.prevRaw === buffer) return entry.result;
    const result = buffer.filteredSince(entry.prevRaw, entry.result, matches) ?? buffer.filter(matches);
    return this.keep(tabId, buffer, filters, result);
  }

  // What JSON Path filters parsed is kept while the tab has one, switched on or off, and dropped with the last.
  private memosOf(tabId: string, filters: readonly MessageFilter[]): MessageMemos | undefined {
    if (!filters.some((filter) => filter.type === "jsonPath")) {
      this.memos.delete(tabId);
      return undefined;
    }
    let memos = this.memos.get(tabId);
    if (memos === undefined) this.memos.set(tabId, (memos = new MessageMemos()));
    return memos;
  }

  private keep(tabId: string, buffer: MessageBuffer, filters: readonly MessageFilter[], result: MessageBuffer): MessageBuffer {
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

export function browserStats(buffer: MessageBuffer, filtered: MessageBuffer, totalReceived: number): BrowserStats {
  return { filtered: filtered.length, buffered: buffer.length, total: totalReceived, memoryBytes: buffer.weight };
}
