import type { KafkaMessage } from "@/backend";
import { removeConsumerResults } from "@/consumers/registries";
import { setTopicBrowserSink, type TopicBrowserSink } from "@/events";
import { releaseDroppedMessages } from "@/platform";
import { createStore, useStoreState } from "@/state/store";
import { sampleArrival } from "./arrival-sample";
import { emptyBuffer, FilteredViewCache, prependToBuffer, type MessageBuffer } from "./buffer";
import {
  defaultColumnLayout,
  forgetColumnLayout,
  readStoredColumnLayout,
  storeColumnLayout,
  withColumnMoved,
  withoutVirtualColumn,
  withVirtualColumn,
  withVirtualColumnUpdated,
  withVisibilityToggled,
  type ColumnLayout,
  type VirtualColumn,
} from "./columns";
import type { MessageFilter } from "./filters";

export type StartFrom = { readonly type: "end" } | { readonly type: "beginning" } | { readonly type: "timestamp"; readonly timestamp: string };

export interface ConsumerSettings {
  readonly startFrom: StartFrom;
  /** "all", or partition numbers in ascending order. */
  readonly partitions: "all" | readonly number[];
  readonly maxMessages: number;
  readonly groupId?: string;
}

export const defaultConsumerSettings: ConsumerSettings = { startFrom: { type: "end" }, partitions: "all", maxMessages: 50000 };

export interface TopicBrowserTabState {
  readonly settings: ConsumerSettings;
  readonly filters: readonly MessageFilter[];
  /** Newest first, at most `settings.maxMessages`. */
  readonly messages: MessageBuffer;
  readonly consumerId: string | null;
  readonly totalReceived: number;
  readonly paused: boolean;
  readonly columns: ColumnLayout;
}

export const defaultTabState: TopicBrowserTabState = {
  settings: defaultConsumerSettings,
  filters: [],
  messages: emptyBuffer(),
  consumerId: null,
  totalReceived: 0,
  paused: false,
  columns: defaultColumnLayout,
};

export interface TopicBrowserState {
  readonly tabs: ReadonlyMap<string, TopicBrowserTabState>;
  /** Tabs whose view has been mounted and not yet cleaned up. */
  readonly topicBrowserTabs: ReadonlySet<string>;
}

export const topicBrowserStore = createStore<TopicBrowserState>(() => ({ tabs: new Map(), topicBrowserTabs: new Set() }));

/** Beside the reactive state; a cache only. */
export const filteredViewCache = new FilteredViewCache();

export function tabState(tabId: string): TopicBrowserTabState {
  return topicBrowserStore.getState().tabs.get(tabId) ?? defaultTabState;
}

function change(tabId: string, update: (tab: TopicBrowserTabState) => TopicBrowserTabState): void {
  const before = tabState(tabId);
  const after = update(before);
  if (after === before) return;
  topicBrowserStore.setState((state) => ({ tabs: new Map(state.tabs).set(tabId, after) }));
}

const changeFilter = (tabId: string, filterId: string, update: (filter: MessageFilter) => MessageFilter) =>
  change(tabId, (tab) => ({ ...tab, filters: tab.filters.map((filter) => (filter.id === filterId ? update(filter) : filter)) }));

export function registerTopicBrowserTab(tabId: string): void {
  const { topicBrowserTabs } = topicBrowserStore.getState();
  if (!topicBrowserTabs.has(tabId)) topicBrowserStore.setState({ topicBrowserTabs: new Set(topicBrowserTabs).add(tabId) });
}

export function prependMessages(tabId: string, messages: readonly KafkaMessage[]): void {
  if (messages.length === 0) return;
  sampleArrival(messages);
  asArrival(messages.length, () =>
    change(tabId, (tab) => ({
      ...tab,
      messages: prependToBuffer(tab.messages, messages, tab.settings.maxMessages),
      totalReceived: tab.totalReceived + messages.length,
    })),
  );
  // The filtered view follows every arrival, also in a tab not shown: one shown again after its whole buffer turned
  // over would otherwise filter all of it before its first frame.
  const { messages: buffer, filters } = tabState(tabId);
  if (filters.some((filter) => filter.enabled)) filteredViewCache.view(tabId, buffer, filters);
}

export const addFilter = (tabId: string, filter: MessageFilter) => change(tabId, (tab) => ({ ...tab, filters: [...tab.filters, filter] }));
export const removeFilter = (tabId: string, filterId: string) =>
  change(tabId, (tab) => ({ ...tab, filters: tab.filters.filter((filter) => filter.id !== filterId) }));
export const toggleFilter = (tabId: string, filterId: string) =>
  changeFilter(tabId, filterId, (filter) => ({ ...filter, enabled: !filter.enabled }));
/** Merges the fields; a field given as undefined is removed. */
export const updateFilter = (tabId: string, filterId: string, updates: Partial<Omit<MessageFilter, "id">>) =>
  changeFilter(
    tabId,
    filterId,
    (filter) => Object.fromEntries(Object.entries({ ...filter, ...updates }).filter(([, value]) => value !== undefined)) as unknown as MessageFilter,
  );
export const clearFilters = (tabId: string) => change(tabId, (tab) => (tab.filters.length === 0 ? tab : { ...tab, filters: [] }));

export function clearMessages(tabId: string): void {
  releaseDroppedMessages(tabState(tabId).messages.length);
  filteredViewCache.drop(tabId);
  change(tabId, (tab) => ({ ...tab, messages: emptyBuffer(), totalReceived: 0 }));
}

export function updateSettings(tabId: string, updates: Partial<ConsumerSettings>): void {
  change(tabId, (tab) => {
    const settings: { -readonly [K in keyof ConsumerSettings]: ConsumerSettings[K] } = { ...tab.settings, ...updates };
    if (!settings.groupId) delete settings.groupId;
    return { ...tab, settings };
  });
}

// The consumer each tab's list last came from. Its results (the newest messages, kept for the result lists) outlive
// its stop; they go when the tab starts another consumer or closes, or they would stay for the life of the page.
const resultsConsumers = new Map<string, string>();

function forgetResultsConsumer(tabId: string): void {
  const consumerId = resultsConsumers.get(tabId);
  if (consumerId === undefined) return;
  resultsConsumers.delete(tabId);
  removeConsumerResults(consumerId);
}

export function setConsumerId(tabId: string, consumerId: string | null): void {
  if (consumerId !== null && resultsConsumers.get(tabId) !== consumerId) {
    forgetResultsConsumer(tabId);
    resultsConsumers.set(tabId, consumerId);
  }
  change(tabId, (tab) => ({ ...tab, consumerId, paused: false }));
}

export const setPaused = (tabId: string, paused: boolean) =>
  change(tabId, (tab) => (tab.paused === paused ? tab : { ...tab, paused }));

export function cleanupTab(tabId: string): void {
  releaseDroppedMessages(tabState(tabId).messages.length);
  filteredViewCache.drop(tabId);
  forgetResultsConsumer(tabId);
  change(tabId, (tab) => ({ ...tab, messages: emptyBuffer(), filters: [], consumerId: null, totalReceived: 0, paused: false }));
  const { topicBrowserTabs } = topicBrowserStore.getState();
  if (topicBrowserTabs.has(tabId)) {
    const remaining = new Set(topicBrowserTabs);
    remaining.delete(tabId);
    topicBrowserStore.setState({ topicBrowserTabs: remaining });
  }
}

export function loadColumnLayout(tabId: string, clusterId: string, topicName: string): void {
  const stored = readStoredColumnLayout(clusterId, topicName);
  if (stored) change(tabId, (tab) => ({ ...tab, columns: stored }));
}

function changeLayout(tabId: string, clusterId: string, topicName: string, update: (layout: ColumnLayout) => ColumnLayout): void {
  const before = tabState(tabId).columns;
  const after = update(before);
  if (after === before) return;
  change(tabId, (tab) => ({ ...tab, columns: after }));
  storeColumnLayout(clusterId, topicName, after);
}

export const toggleColumnVisibility = (tabId: string, clusterId: string, topicName: string, index: number) =>
  changeLayout(tabId, clusterId, topicName, (layout) => withVisibilityToggled(layout, index));
export const moveColumn = (tabId: string, clusterId: string, topicName: string, index: number, direction: "up" | "down") =>
  changeLayout(tabId, clusterId, topicName, (layout) => withColumnMoved(layout, index, direction));
export const addVirtualColumn = (tabId: string, clusterId: string, topicName: string, column: VirtualColumn) =>
  changeLayout(tabId, clusterId, topicName, (layout) => withVirtualColumn(layout, column));
export const updateVirtualColumn = (tabId: string, clusterId: string, topicName: string, id: string, label: string, expression: string) =>
  changeLayout(tabId, clusterId, topicName, (layout) => withVirtualColumnUpdated(layout, id, label, expression));
export const removeVirtualColumn = (tabId: string, clusterId: string, topicName: string, id: string) =>
  changeLayout(tabId, clusterId, topicName, (layout) => withoutVirtualColumn(layout, id));

export function resetColumnLayout(tabId: string, clusterId: string, topicName: string): void {
  change(tabId, (tab) => ({ ...tab, columns: defaultColumnLayout }));
  forgetColumnLayout(clusterId, topicName);
}

// Made again after any change: holding the state it was made from would keep a closed tab's messages.
let index: ReadonlyMap<string, string> | null = null;
topicBrowserStore.subscribe(() => {
  index = null;
});

/** Consumer id to the registered tab that runs it. */
export function consumerTabIndex(): ReadonlyMap<string, string> {
  if (index === null) {
    const state = topicBrowserStore.getState();
    const next = new Map<string, string>();
    for (const tabId of state.topicBrowserTabs) {
      const consumerId = state.tabs.get(tabId)?.consumerId;
      if (consumerId) next.set(consumerId, tabId);
    }
    index = next;
  }
  return index;
}

export const topicBrowserSink: TopicBrowserSink = { consumerTabIndex, prependMessages, setPaused };

// The intake reaches every topic-browser tab through this one sink for the life of the page.
setTopicBrowserSink(topicBrowserSink);

/**
 * The least time between two redraws of the views for message arrivals alone. A stream of thousands of messages a
 * second would otherwise have every frame paint the whole list anew; at this pace the list still reads as live, and
 * the frames in between stay free for scrolling, typing and the rest of the window.
 */
export const ARRIVAL_REDRAW_MS = 100;

/**
 * Messages a second, arriving into all tabs together, above which every redraw at ARRIVAL_REDRAW_MS brings more new
 * rows than a window shows, so no row stays in view long enough to be read (a busy topic followed live, a topic read
 * from its start): such a stream is redrawn every FLOOD_REDRAW_MS instead. A redraw of the rows in view takes longer
 * than a frame, and at this pace the window's other frames, its scrolling, typing and clicks, stay smooth.
 */
export const FLOOD_RATE = 1_000;
export const FLOOD_REDRAW_MS = 500;

// The views draw from a copy of the state. Every change reaches the copy at once, except arrivals of messages: the
// first after a quiet spell at once, then at most one redraw every ARRIVAL_REDRAW_MS, which takes whatever has
// arrived by then. Nothing is dropped, only drawn a little later; the model itself is always current.
const viewStore = createStore<TopicBrowserState>(() => topicBrowserStore.getState());
let arriving = false;
let arrivalTimer: ReturnType<typeof setTimeout> | null = null;
let lastArrivalShown = -Infinity;
let arrivedSinceShown = 0;
let arrivalRedrawMs = ARRIVAL_REDRAW_MS;

/** Runs a change of the model that only adds `count` arrived messages, so the views may draw it later. */
function asArrival(count: number, work: () => void): void {
  arrivedSinceShown += count;
  arriving = true;
  try {
    work();
  } finally {
    arriving = false;
  }
}

function show(): void {
  if (arrivalTimer !== null) clearTimeout(arrivalTimer);
  arrivalTimer = null;
  viewStore.setState(topicBrowserStore.getState(), true);
}

// The pace of the next redraw follows the rate since the last: a first arrival after a quiet spell counts over the
// whole spell, so a few messages after a pause do not start a flood's pace.
function showArrivals(): void {
  const now = performance.now();
  const seconds = Math.max(now - lastArrivalShown, ARRIVAL_REDRAW_MS) / 1000;
  arrivalRedrawMs = arrivedSinceShown / seconds > FLOOD_RATE ? FLOOD_REDRAW_MS : ARRIVAL_REDRAW_MS;
  arrivedSinceShown = 0;
  lastArrivalShown = now;
  show();
}

// A redraw that waited is made at the start of a frame, as the intake's own are: made from a timer between two
// frames, its rendering and the engine's style, layout and painting after it would stretch over two.
const showArrivalsInFrame = () => requestAnimationFrame(showArrivals);

topicBrowserStore.subscribe(() => {
  if (!arriving) return show();
  if (arrivalTimer !== null) return;
  const wait = lastArrivalShown + arrivalRedrawMs - performance.now();
  if (wait <= 0) showArrivals();
  else arrivalTimer = setTimeout(showArrivalsInFrame, wait);
});

/** The buffers the model and the views' copy of it hold, by tab (the copy lags by at most one redraw). */
export function heldBuffers(): { readonly model: readonly MessageBuffer[]; readonly drawn: readonly MessageBuffer[] } {
  const buffers = (state: TopicBrowserState) => [...state.tabs.values()].map((tab) => tab.messages);
  return { model: buffers(topicBrowserStore.getState()), drawn: buffers(viewStore.getState()) };
}

export function useTopicBrowserTab(tabId: string): TopicBrowserTabState {
  return useStoreState(viewStore, (state) => state.tabs.get(tabId) ?? defaultTabState);
}

/** Only the tab's filters: views of them alone do not redraw when messages arrive. */
export function useTabFilters(tabId: string): readonly MessageFilter[] {
  return useStoreState(viewStore, (state) => (state.tabs.get(tabId) ?? defaultTabState).filters);
}
