import { DEFAULT_LEVELS, type ActivityLogEntry, type ActivityLogFilter } from "./entry";
import type { ActivityLogEntries } from "./store";

/** What an entry must pass to be shown; null when every entry is shown. */
function visibilityTest(filter: ActivityLogFilter, searchQuery: string): ((entry: ActivityLogEntry) => boolean) | null {
  const levels = filter.levels.length > 0 ? new Set<string>(filter.levels) : null;
  const categories = filter.categories.length > 0 ? new Set(filter.categories) : null;
  // Compared as typed: only a blank search is no search, surrounding spaces take part otherwise.
  const needle = searchQuery.trim() === "" ? null : searchQuery.toLowerCase();
  if (!levels && !categories && !needle) return null;
  return (entry) =>
    (!levels || levels.has(entry.level)) &&
    (!categories || categories.has(entry.category ?? "")) &&
    (!needle || entry.message.toLowerCase().includes(needle) || (entry.details?.toLowerCase().includes(needle) ?? false));
}

/** The entries the list shows, oldest first. */
export function visibleEntries(entries: ActivityLogEntries, filter: ActivityLogFilter, searchQuery: string): ActivityLogEntries {
  const test = visibilityTest(filter, searchQuery);
  return test ? entries.filter(test) : entries;
}

/**
 * The visible entries kept up to date as entries come and go: while the filter and the search stay, only the
 * added entries are tested, so an entry costs the same however many are kept.
 */
export class VisibleEntries {
  private last: {
    readonly entries: ActivityLogEntries;
    readonly filter: ActivityLogFilter;
    readonly searchQuery: string;
    readonly visible: ActivityLogEntries;
  } | null = null;

  of(entries: ActivityLogEntries, filter: ActivityLogFilter, searchQuery: string): ActivityLogEntries {
    const last = this.last;
    let visible: ActivityLogEntries | null = null;
    if (last && last.filter === filter && last.searchQuery === searchQuery) {
      const test = visibilityTest(filter, searchQuery);
      visible = test ? entries.filteredSince(last.entries, last.visible, test) : entries;
    }
    visible ??= visibleEntries(entries, filter, searchQuery);
    this.last = { entries, filter, searchQuery, visible };
    return visible;
  }
}

export function isDefaultFilter(filter: ActivityLogFilter, searchQuery: string): boolean {
  const levels = new Set(filter.levels);
  const defaultLevels = levels.size === DEFAULT_LEVELS.length && DEFAULT_LEVELS.every((level) => levels.has(level));
  return defaultLevels && filter.categories.length === 0 && searchQuery.trim() === "";
}

/** The toolbar's count: "visible / total" only while a non-default filter hides some entries. */
export function countText(visible: number, total: number, filter: ActivityLogFilter, searchQuery: string): string {
  if (!isDefaultFilter(filter, searchQuery) && visible !== total) return `${visible} / ${total}`;
  return String(total);
}
