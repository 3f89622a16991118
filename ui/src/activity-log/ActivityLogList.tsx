import { useCallback } from "react";
import { Virtuoso } from "react-virtuoso";
import { ActivityLogRow } from "./ActivityLogRow";
import type { ActivityLogEntries } from "./store";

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
      totalCount={entries.length}
      computeItemKey={(index) => entries.at(index)!.id}
      followOutput={(atBottom) => (atBottom ? "smooth" : false)}
      initialTopMostItemIndex={entries.length - 1}
      itemContent={(index) => {
        const entry = entries.at(index)!;
        return <ActivityLogRow entry={entry} selected={entry.id === selectedEntryId} onToggle={onToggle} />;
      }}
    />
  );
}
