import type { KeyboardEvent, ReactNode } from "react";
import { Clock, Copy, X } from "lucide-react";
import { levelNames, type ActivityLogEntry } from "./entry";
import { detailsTime, entryCopyText, formatDuration } from "./format";
import { LevelIcon } from "./level-icon";

interface DetailsProps {
  entry: ActivityLogEntry;
  onClose(): void;
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="activity-log-details__row">
      <div className="activity-log-details__label">{label}</div>
      <div className="activity-log-details__value">{children}</div>
    </div>
  );
}

export function ActivityLogDetails({ entry, onClose }: DetailsProps) {
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(entryCopyText(entry));
    } catch (error) {
      console.error("Failed to copy to clipboard:", error);
    }
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    event.stopPropagation();
    onClose();
  };
  return (
    <div
      role="dialog"
      aria-label="Log-Eintrag Details"
      className={`activity-log-details activity-log-details--${entry.level}`}
      onKeyDown={onKeyDown}
    >
      <div className="activity-log-details__header">
        <LevelIcon level={entry.level} className="activity-log-details__level-icon" />
        <span>{levelNames[entry.level]}</span>
        <div className="activity-log-details__actions">
          <button
            type="button"
            className="activity-log-toolbar__button"
            title="Details kopieren"
            aria-label="Details in Zwischenablage kopieren"
            onClick={() => void copy()}
          >
            <Copy aria-hidden="true" />
          </button>
          <button
            type="button"
            className="activity-log-toolbar__button"
            title="Schließen"
            aria-label="Details-Panel schließen"
            onClick={onClose}
          >
            <X aria-hidden="true" />
          </button>
        </div>
      </div>
      <div className="activity-log-details__body">
        <Row label="Zeit">{detailsTime(entry.timestamp)}</Row>
        <Row label="Nachricht">{entry.message}</Row>
        {entry.category && <Row label="Kategorie">{entry.category}</Row>}
        {entry.durationMs !== undefined && (
          <Row label="Dauer">
            <Clock aria-hidden="true" />
            {formatDuration(entry.durationMs)}
          </Row>
        )}
        {entry.details && (
          <div className="activity-log-details__row">
            <div className="activity-log-details__label">Details</div>
            <pre className="activity-log-details__pre">{entry.details}</pre>
          </div>
        )}
      </div>
    </div>
  );
}
