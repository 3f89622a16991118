import { useCallback, useMemo, useRef } from "react";
import { Virtuoso, type VirtuosoHandle } from "react-virtuoso";
import { ActivityLogRow } from "./ActivityLogRow";
import type { ActivityLogEntry } from "./entry";
import type { ActivityLogEntries } from "./store";
import { useFollowEnd } from "./use-follow-end";

interface ListProps {
  entries: ActivityLogEntries;
  total: number;
  selectedEntryId: string | null;
  onSelect(entryId: string | null): void;
}

export function ActivityLogList({ entries, total, selectedEntryId, onSelect }: ListProps) {
  const onToggle = useCallback(
    (entryId: string) => onSelect(entryId === selectedEntryId ? null : entryId),
    [onSelect, selectedEntryId],
  );
  const list = useRef<VirtuosoHandle>(null);
  // The list reads only the rows it shows, straight from the entries.
  const rows = useMemo(() => entries.asArray("oldestFirst"), [entries]);
  const follow = useFollowEnd(list, entries, entries.length);
  if (entries.length === 0) {
    return (
      <div className="activity-log-panel__empty">
        {total === 0 ? "Keine Log-Einträge vorhanden" : "Keine Einträge entsprechen dem Filter"}
      </div>
    );
  }
  return (
    <Virtuoso
      ref={list}
      style={{ height: "100%" }}
      scrollerRef={follow.attachScroller}
      data={rows as ActivityLogEntry[]}
      computeItemKey={(_, entry) => entry.id}
      followOutput={follow.followOutput}
      initialTopMostItemIndex={entries.length - 1}
      itemContent={(_, entry) => <ActivityLogRow entry={entry} selected={entry.id === selectedEntryId} onToggle={onToggle} />}
    />
  );
}
