import { DEFAULT_LEVELS, type ActivityLogEntry, type ActivityLogFilter } from "./entry";

/** The entries the list shows, oldest first. */
export function visibleEntries(
  entries: readonly ActivityLogEntry[],
  filter: ActivityLogFilter,
  searchQuery: string,
): readonly ActivityLogEntry[] {
  const levels = filter.levels.length > 0 ? new Set<string>(filter.levels) : null;
  const categories = filter.categories.length > 0 ? new Set(filter.categories) : null;
  // Compared as typed: only a blank search is no search, surrounding spaces take part otherwise.
  const needle = searchQuery.trim() === "" ? null : searchQuery.toLowerCase();
  if (!levels && !categories && !needle) return entries;
  return entries.filter(
    (entry) =>
      (!levels || levels.has(entry.level)) &&
      (!categories || categories.has(entry.category ?? "")) &&
      (!needle ||
        entry.message.toLowerCase().includes(needle) ||
        (entry.details?.toLowerCase().includes(needle) ?? false)),
  );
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
