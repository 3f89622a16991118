import { memo, type KeyboardEvent } from "react";
import { Clock } from "lucide-react";
import type { ActivityLogEntry } from "./entry";
import { formatDuration, listTime } from "./format";
import { LevelIcon } from "./level-icon";

interface RowProps {
  entry: ActivityLogEntry;
  selected: boolean;
  onToggle(entryId: string): void;
}

/** One list line; every text in it is broker or backend text, so it is rendered only as text. */
export const ActivityLogRow = memo(function ActivityLogRow({ entry, selected, onToggle }: RowProps) {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    onToggle(entry.id);
  };
  const modifiers = [
    `activity-log-entry--${entry.level}`,
    selected && "activity-log-entry--selected",
    entry.details && "activity-log-entry--has-details",
  ].filter(Boolean);
  return (
    <div
      role="button"
      tabIndex={0}
      aria-pressed={selected}
      className={["activity-log-entry", ...modifiers].join(" ")}
      onClick={() => onToggle(entry.id)}
      onKeyDown={onKeyDown}
    >
      <LevelIcon level={entry.level} className="activity-log-entry__icon" />
      <span className="activity-log-entry__time">{listTime(entry.timestamp)}</span>
      <span className="activity-log-entry__message" title={entry.message}>
        {entry.message}
      </span>
      {entry.category && <span className="activity-log-entry__category">{entry.category}</span>}
      {entry.durationMs !== undefined && (
        <span className="activity-log-entry__duration">
          <Clock aria-hidden="true" />
          {formatDuration(entry.durationMs)}
        </span>
      )}
      {entry.details && (
        <span className="activity-log-entry__has-details" aria-label="Has details">
          ...
        </span>
      )}
    </div>
  );
});
