import { SlidingList } from "@/lib/sliding-list";
import { createStore, type Store } from "@/state/store";
import { exportText } from "./export";
import { defaultFilter, type ActivityLogEntry, type ActivityLogFilter, type NewLogEntry } from "./entry";

export const DEFAULT_MAX_ENTRIES = 5000;

export interface ActivityLogState {
  readonly toolId: string;
  /** Oldest first. */
  readonly entries: ActivityLogEntries;
  readonly maxEntries: number;
  readonly isPanelOpen: boolean;
  readonly filter: ActivityLogFilter;
  readonly searchQuery: string;
  readonly selectedEntryId: string | null;

  addEntry(entry: NewLogEntry): void;
  clearEntries(): void;
  setFilter(filter: Partial<ActivityLogFilter>): void;
  setSearchQuery(query: string): void;
  selectEntry(entryId: string | null): void;
  togglePanel(): void;
  setPanelOpen(open: boolean): void;
  exportLogs(): string;
}

export type ActivityLogStore = Store<ActivityLogState>;

/** Adding an entry and dropping the oldest cost the same however many entries are kept. */
export type ActivityLogEntries = SlidingList<ActivityLogEntry>;

export interface EntryStamp {
  readonly id: string;
  readonly timestamp: string;
}

/** Appends one entry and drops the oldest beyond the maximum; a dropped selection is cleared. */
export function withEntry(
  state: Pick<ActivityLogState, "toolId" | "entries" | "maxEntries" | "selectedEntryId">,
  entry: NewLogEntry,
  stamp: EntryStamp,
): Pick<ActivityLogState, "entries" | "selectedEntryId"> {
  const added: ActivityLogEntry = {
    id: stamp.id,
    timestamp: stamp.timestamp,
    source: state.toolId,
    level: entry.level,
    message: entry.message,
    ...(entry.details !== undefined && { details: entry.details }),
    ...(entry.category !== undefined && { category: entry.category }),
    ...(entry.durationMs !== undefined && { durationMs: entry.durationMs }),
  };
  const entries = state.entries.withAdded([added], state.maxEntries);
  const overflow = state.entries.length + 1 - entries.length;
  let selectionDropped = false;
  for (let i = 0; i < overflow && state.selectedEntryId !== null; i++) selectionDropped ||= state.entries.at(i)?.id === state.selectedEntryId;
  return { entries, selectedEntryId: selectionDropped ? null : state.selectedEntryId };
}

export interface ActivityLogStoreOptions {
  readonly maxEntries?: number;
  readonly now?: () => Date;
  readonly newId?: () => string;
}

export function createActivityLogStore(toolId: string, options: ActivityLogStoreOptions = {}): ActivityLogStore {
  const now = options.now ?? (() => new Date());
  const newId = options.newId ?? (() => crypto.randomUUID());
  return createStore<ActivityLogState>((set, get) => ({
    toolId,
    entries: SlidingList.empty(),
    maxEntries: Math.max(1, options.maxEntries ?? DEFAULT_MAX_ENTRIES),
    isPanelOpen: false,
    filter: defaultFilter,
    searchQuery: "",
    selectedEntryId: null,

    addEntry: (entry) => set((state) => withEntry(state, entry, { id: newId(), timestamp: now().toISOString() })),
    clearEntries: () => set({ entries: SlidingList.empty(), selectedEntryId: null }),
    setFilter: (filter) => set((state) => ({ filter: { ...state.filter, ...filter } })),
    setSearchQuery: (searchQuery) => set({ searchQuery }),
    selectEntry: (selectedEntryId) => set({ selectedEntryId }),
    togglePanel: () => set((state) => ({ isPanelOpen: !state.isPanelOpen })),
    setPanelOpen: (isPanelOpen) => set({ isPanelOpen }),
    exportLogs: () => exportText(toolId, get().entries, now()),
  }));
}
