import { useCallback } from "react";
import { Virtuoso } from "react-virtuoso";
import type { ActivityLogEntry } from "./entry";
import { ActivityLogRow } from "./ActivityLogRow";

interface ListProps {
  entries: readonly ActivityLogEntry[];
  total: number;
  selectedEntryId: string | null;
  onSelect(entryId: string | null): void;
}

export function ActivityLogList({ entries, total, selectedEntryId, onSelect }: ListProps) {
  const onToggle = useCallback(
    (entryId: string) => onSelect(entryId === selectedEntryId ? null : entryId),
    [onSelect, selectedEntryId],
  );
  if (entries.length === 0) {
    return (
      <div className="activity-log-panel__empty">
        {total === 0 ? "Keine Log-Einträge vorhanden" : "Keine Einträge entsprechen dem Filter"}
      </div>
    );
  }
  return (
    <Virtuoso
      style={{ height: "100%" }}
      data={entries as ActivityLogEntry[]}
      computeItemKey={(_, entry) => entry.id}
      followOutput={(atBottom) => (atBottom ? "smooth" : false)}
      initialTopMostItemIndex={entries.length - 1}
      itemContent={(_, entry) => (
        <ActivityLogRow entry={entry} selected={entry.id === selectedEntryId} onToggle={onToggle} />
      )}
    />
  );
}
