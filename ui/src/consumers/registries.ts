import type { KafkaMessage } from "@/backend";
import { createStore, useStoreState } from "@/state/store";

export type ConsumerSource = "manual" | "alert";

/** A consumer the user interface started and has not stopped yet. */
export interface ActiveConsumerEntry {
  readonly id: string;
  readonly clusterId: string;
  readonly topic: string;
  readonly source: ConsumerSource;
  readonly messageCount: number;
  readonly startedAt: string;
  readonly isPaused: boolean;
}

/** The messages one consumer delivered, newest first; it outlives the consumer until removed. */
export interface ConsumerResults {
  readonly topic: string;
  readonly messages: readonly KafkaMessage[];
  readonly totalCount: number;
  /**
   * Set while no start answer has claimed the consumer. Its tab may hold far more than the cap, and the backend
   * polls before it answers, so until then every message is kept (the backend's buffer limit bounds them).
   */
  readonly awaitingStart?: true;
}

export type StartedConsumer = Pick<ActiveConsumerEntry, "id" | "clusterId" | "topic" | "source">;

export type NewActiveConsumer = StartedConsumer & Partial<Pick<ActiveConsumerEntry, "messageCount" | "startedAt" | "isPaused">>;

/** Messages one consumer delivered, oldest first. */
export interface ConsumerBatch {
  readonly consumerId: string;
  readonly messages: readonly KafkaMessage[];
}

export interface ConsumerRegistries {
  readonly activeConsumers: ReadonlyMap<string, ActiveConsumerEntry>;
  readonly consumerResults: ReadonlyMap<string, ConsumerResults>;
  /**
   * Consumers that were stopped or given up. A stopping consumer may still send a batch; without results of its own
   * it would read as one whose start is not yet answered, whose messages are all kept, and stay for the page's life.
   */
  readonly endedConsumers?: ReadonlySet<string>;
}

export const MAX_CONSUMER_RESULTS = 1000;

export const emptyRegistries: ConsumerRegistries = { activeConsumers: new Map(), consumerResults: new Map() };

// Pure operations --------------------------------------------------------------------------------

export function withActiveConsumer(state: ConsumerRegistries, entry: NewActiveConsumer, now: Date): ConsumerRegistries {
  const complete: ActiveConsumerEntry = {
    ...entry,
    messageCount: entry.messageCount ?? 0,
    startedAt: entry.startedAt ?? now.toISOString(),
    isPaused: entry.isPaused ?? false,
  };
  const activeConsumers = new Map(state.activeConsumers).set(entry.id, complete);
  const results = state.consumerResults.get(entry.id);
  if (!results?.awaitingStart) return { ...state, activeConsumers };
  const claimed = { topic: results.topic, messages: results.messages.slice(0, MAX_CONSUMER_RESULTS), totalCount: results.totalCount };
  return { ...state, activeConsumers, consumerResults: new Map(state.consumerResults).set(entry.id, claimed) };
}

/** The entry of a consumer whose start was just answered; the backend polls before it answers, so what already arrived counts. */
export function withStartedConsumer(state: ConsumerRegistries, entry: StartedConsumer, now: Date): ConsumerRegistries {
  return withActiveConsumer(state, { ...entry, messageCount: state.consumerResults.get(entry.id)?.totalCount ?? 0 }, now);
}

const withEnded = (state: ConsumerRegistries, consumerId: string): ReadonlySet<string> =>
  state.endedConsumers?.has(consumerId) ? state.endedConsumers : new Set(state.endedConsumers).add(consumerId);

export function withoutActiveConsumer(state: ConsumerRegistries, consumerId: string): ConsumerRegistries {
  if (!state.activeConsumers.has(consumerId)) return state;
  const activeConsumers = new Map(state.activeConsumers);
  activeConsumers.delete(consumerId);
  return { ...state, activeConsumers, endedConsumers: withEnded(state, consumerId) };
}

export function withActiveConsumerPaused(state: ConsumerRegistries, consumerId: string, paused: boolean): ConsumerRegistries {
  const entry = state.activeConsumers.get(consumerId);
  if (!entry || entry.isPaused === paused) return state;
  return { ...state, activeConsumers: new Map(state.activeConsumers).set(consumerId, { ...entry, isPaused: paused }) };
}

/** The newest `cap` messages of a consumer's batches (oldest batch first), newest first. */
function newestFirst(batches: readonly (readonly KafkaMessage[])[], cap: number): KafkaMessage[] {
  const taken: KafkaMessage[] = [];
  for (let b = batches.length - 1; b >= 0 && taken.length < cap; b--) {
    const messages = batches[b];
    for (let i = messages.length - 1; i >= 0 && taken.length < cap; i--) taken.push(messages[i]);
  }
  return taken;
}

/** Applies batches in arrival order; each consumer's newest message ends up first. */
export function withMessages(state: ConsumerRegistries, batches: readonly ConsumerBatch[]): ConsumerRegistries {
  // Each consumer's batches as they came: a tab reading from the start brings tens of thousands of messages a frame,
  // of which only the newest thousand are kept, so only those are copied.
  const byConsumer = new Map<string, (readonly KafkaMessage[])[]>();
  for (const { consumerId, messages } of batches) {
    if (messages.length === 0) continue;
    const lists = byConsumer.get(consumerId);
    if (!lists) byConsumer.set(consumerId, [messages]);
    else lists.push(messages);
  }
  if (byConsumer.size === 0) return state;

  const consumerResults = new Map(state.consumerResults);
  // Copied only when a known consumer's count changes, so views of the entries redraw only then.
  let activeConsumers: Map<string, ActiveConsumerEntry> | null = null;
  for (const [consumerId, arrived] of byConsumer) {
    const earlier = consumerResults.get(consumerId);
    const entry = state.activeConsumers.get(consumerId);
    // An ended consumer's last batch goes only to results still kept.
    if (!earlier && !entry && state.endedConsumers?.has(consumerId)) continue;
    let arrivedCount = 0;
    for (const messages of arrived) arrivedCount += messages.length;
    const last = arrived[arrived.length - 1];
    const awaitingStart = earlier ? earlier.awaitingStart === true : entry === undefined;
    const cap = awaitingStart ? Infinity : MAX_CONSUMER_RESULTS;
    const newest = newestFirst(arrived, cap);
    const room = cap - newest.length;
    const kept = room > 0 && earlier ? earlier.messages.slice(0, room) : [];
    consumerResults.set(consumerId, {
      topic: last[last.length - 1].topic,
      messages: kept.length > 0 ? newest.concat(kept) : newest,
      totalCount: (earlier?.totalCount ?? 0) + arrivedCount,
      ...(awaitingStart && { awaitingStart: true as const }),
    });

    if (entry) {
      activeConsumers ??= new Map(state.activeConsumers);
      activeConsumers.set(consumerId, { ...entry, messageCount: entry.messageCount + arrivedCount });
    }
  }
  return { ...state, activeConsumers: activeConsumers ?? state.activeConsumers, consumerResults };
}

export function withConsumerResultsInitialised(state: ConsumerRegistries, consumerId: string, topic: string): ConsumerRegistries {
  return {
    ...state,
    consumerResults: new Map(state.consumerResults).set(consumerId, { topic, messages: [], totalCount: 0 }),
  };
}

/** Results removed from a consumer that no longer runs end it: nothing it still sends is kept. */
export function withoutConsumerResults(state: ConsumerRegistries, consumerId: string): ConsumerRegistries {
  const ends = !state.activeConsumers.has(consumerId) && !state.endedConsumers?.has(consumerId);
  if (!state.consumerResults.has(consumerId) && !ends) return state;
  const consumerResults = new Map(state.consumerResults);
  consumerResults.delete(consumerId);
  return { ...state, consumerResults, ...(ends && { endedConsumers: withEnded(state, consumerId) }) };
}

// The application-wide registries ----------------------------------------------------------------

export const consumerRegistries = createStore<ConsumerRegistries>(() => emptyRegistries);

function update(change: (state: ConsumerRegistries) => ConsumerRegistries): void {
  const before = consumerRegistries.getState();
  const after = change(before);
  if (after !== before) consumerRegistries.setState(after, true);
}

export function addActiveConsumer(entry: NewActiveConsumer): void {
  update((state) => withActiveConsumer(state, entry, new Date()));
}

export function addStartedConsumer(entry: StartedConsumer): void {
  update((state) => withStartedConsumer(state, entry, new Date()));
}

export function removeActiveConsumer(consumerId: string): void {
  update((state) => withoutActiveConsumer(state, consumerId));
}

export function setActiveConsumerPaused(consumerId: string, paused: boolean): void {
  update((state) => withActiveConsumerPaused(state, consumerId, paused));
}

export function addMessages(batches: readonly ConsumerBatch[]): void {
  update((state) => withMessages(state, batches));
}

export function initConsumerResults(consumerId: string, topic: string): void {
  update((state) => withConsumerResultsInitialised(state, consumerId, topic));
}

export function removeConsumerResults(consumerId: string): void {
  update((state) => withoutConsumerResults(state, consumerId));
}

/** What the consumer delivered since its results were created or cleared; none before its first message. */
export function consumerResultsOf(consumerId: string): ConsumerResults | undefined {
  return consumerRegistries.getState().consumerResults.get(consumerId);
}

export function useActiveConsumers(): ReadonlyMap<string, ActiveConsumerEntry> {
  return useStoreState(consumerRegistries, (state) => state.activeConsumers);
}

export function useConsumerResults(consumerId: string): ConsumerResults | undefined {
  return useStoreState(consumerRegistries, (state) => state.consumerResults.get(consumerId));
}
