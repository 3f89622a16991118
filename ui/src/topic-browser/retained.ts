import type { KafkaMessage } from "@/backend";
import { consumerRegistries } from "@/consumers/registries";
import { sampledArrivals } from "./arrival-sample";
import { filteredViewCache, heldBuffers } from "./store";

export interface RetainedMessages {
  /** Messages each holder keeps alive; one message may be kept by several. */
  readonly byHolder: Readonly<Record<string, number>>;
  /** Distinct messages kept alive by any of them. */
  readonly total: number;
  /** Of a sample of the messages taken in, those not yet collected, whether reachable or not. */
  readonly sampledAlive: number;
}

/**
 * The messages the page's state keeps reachable, counted by holder: the tabs' buffers (with what their storage keeps
 * past their ends), the views' copy of them, the filtered views and the consumers' results.
 */
export function retainedMessages(): RetainedMessages {
  const all = new Set<KafkaMessage>();
  const byHolder: Record<string, number> = {};
  const count = (holder: string, lists: Iterable<readonly KafkaMessage[]>) => {
    const mine = new Set<KafkaMessage>();
    for (const list of lists) for (const message of list) mine.add(message);
    for (const message of mine) all.add(message);
    byHolder[holder] = mine.size;
  };
  const { model, drawn } = heldBuffers();
  count("topic-browser tabs", model.map((buffer) => buffer.retained()));
  count("drawn copy of the tabs", drawn.map((buffer) => buffer.retained()));
  count("filtered views", [...filteredViewCache.held().values()].flatMap((buffers) => buffers.map((buffer) => buffer.retained())));
  count("consumer results", [...consumerRegistries.getState().consumerResults.values()].map((results) => results.messages));
  return { byHolder, total: all.size, sampledAlive: sampledArrivals().alive };
}

/** What the open tabs' buffers hold, by the estimate each tab shows, in bytes: a sum, so cheap to read while streaming. */
export function bufferedBytes(): number {
  return heldBuffers().model.reduce((sum, buffer) => sum + buffer.weight, 0);
}

// Read through the window by the page benchmark and the end-to-end tests; they hand out counts only, never messages.
const hooks = globalThis as { __ovrelRetainedMessages?: () => RetainedMessages; __ovrelBufferedBytes?: () => number };
hooks.__ovrelRetainedMessages = retainedMessages;
hooks.__ovrelBufferedBytes = bufferedBytes;
