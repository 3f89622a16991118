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
  /** The enabled filters the result was made with. */
  readonly enabled: readonly MessageFilter[];
  readonly signature: string;
  readonly result: MessageBuffer;
}

// What a filter tests, without its id, label or switch: two filters of the same signature match the same messages.
const signatureOf = (filter: MessageFilter) =>
  JSON.stringify([filter.type, filter.value, filter.operator, filter.partition, filter.boolValue, filter.headerKey, filter.headerValue]);
const signatureOfAll = (filters: readonly MessageFilter[]) => filters.map(signatureOf).join("\n");

// Whether every message `narrower` matches is one `wider` matches: the same test, or a text searched for that holds
// the other (both lower-cased, as the search compares them).
function narrows(narrower: MessageFilter, wider: MessageFilter): boolean {
  if (signatureOf(narrower) === signatureOf(wider)) return true;
  // A text filter with nothing typed yet lets every message through.
  if ((wider.type === "text" || wider.type === "key") && !wider.value) return true;
  const contains = (filter: MessageFilter) => (filter.type === "text" || filter.type === "key") && (filter.operator ?? "contains") === "contains";
  if (narrower.type !== wider.type || !contains(narrower) || !contains(wider) || !wider.value || !narrower.value) return false;
  return narrower.value.toLowerCase().includes(wider.value.toLowerCase());
}

// Whether the filters `now` let through only messages `before` let through: each earlier filter has one of its own
// among them, equal or narrower.
function narrowsAll(now: readonly MessageFilter[], before: readonly MessageFilter[]): boolean {
  const unused = [...now];
  for (const wider of before) {
    const k = unused.findIndex((filter) => narrows(filter, wider));
    if (k < 0) return false;
    unused.splice(k, 1);
  }
  return true;
}

/**
 * The filtered views of the tabs, computed incrementally: a frame that adds messages in front tests only those, and
 * the matches of messages cut from the end leave the view. A filter switched off and on again over the same buffer
 * costs nothing, and one made narrower (a longer text typed) tests only the earlier matches. Change is detected by
 * identity of the immutable lists and records, and by what the filters test, never by the messages' content.
 */
export class FilteredViewCache {
  private readonly entries = new Map<string, CacheEntry>();
  private readonly memos = new Map<string, MessageMemos>();

  drop(tabId: string): void {
    this.entries.delete(tabId);
    this.memos.delete(tabId);
  }

  /** The buffers and views the cache holds on to, by tab. */
  held(): ReadonlyMap<string, readonly MessageBuffer[]> {
    return new Map([...this.entries].map(([tabId, entry]) => [tabId, [entry.prevRaw, entry.result]]));
  }

  view(tabId: string, buffer: MessageBuffer, filters: readonly MessageFilter[]): MessageBuffer {
    const memos = this.memosOf(tabId, filters);
    const enabled = filters.filter((filter) => filter.enabled);
    const entry = this.entries.get(tabId);
    if (enabled.length === 0) {
      // Kept only while the buffer stands still: an old buffer held on would keep the messages gone from it.
      if (entry && entry.prevRaw !== buffer) this.entries.delete(tabId);
      return buffer;
    }
    const signature = signatureOfAll(enabled);
    const matches = (message: KafkaMessage) => matchesFilters(message, enabled, memos);
    if (entry && buffer.length > 0) {
      if (entry.signature === signature) {
        const result = entry.prevRaw === buffer ? entry.result : buffer.filteredSince(entry.prevRaw, entry.result, matches);
        if (result) return this.keep(tabId, buffer, enabled, signature, result);
      } else if (narrowsAll(enabled, entry.enabled)) {
        const earlier = (message: KafkaMessage) => matchesFilters(message, entry.enabled, memos);
        const candidates = entry.prevRaw === buffer ? entry.result : buffer.filteredSince(entry.prevRaw, entry.result, earlier);
        if (candidates) return this.keep(tabId, buffer, enabled, signature, candidates.filter(matches));
      }
    }
    return this.keep(tabId, buffer, enabled, signature, buffer.filter(matches));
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

  private keep(tabId: string, buffer: MessageBuffer, enabled: readonly MessageFilter[], signature: string, result: MessageBuffer): MessageBuffer {
    this.entries.set(tabId, { prevRaw: buffer, enabled, signature, result });
    return result;
  }
}

export function estimateMessageBytes(message: KafkaMessage): number {
  const text = message.value.length + (message.key?.length ?? 0) + message.topic.length + message.timestamp.length;
  let headers = 0;
  for (const header of message.headers) headers += 2 * (header.key.length + header.value.length);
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
