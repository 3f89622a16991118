import { memo, type MouseEvent } from "react";
import { ChevronDown, ChevronRight } from "lucide-react";
import type { KafkaMessage } from "@/backend";
import { Badge } from "@/components";
import { virtualCellValue, type ColumnEntry } from "./columns";
import { cut, formatTime, parsesAsJson } from "./format";
import { MessageDetails } from "./MessageDetails";

export const columnTitles: Record<string, string> = { timestamp: "Time", offset: "Offset", partition: "Part", key: "Key", value: "Value", badges: "" };

const widths: Record<string, string> = {
  timestamp: "w-[85px] shrink-0",
  offset: "w-20 shrink-0",
  partition: "w-10 shrink-0",
  key: "w-[120px] shrink-0",
  badges: "shrink-0",
  value: "min-w-0 flex-1",
};

export const columnClass = (entry: ColumnEntry) => (entry.kind === "builtin" ? widths[entry.columnId] : "w-[120px] shrink-0");

function Badges({ message, compacted }: { message: KafkaMessage; compacted: boolean }) {
  return (
    <span className="flex gap-1">
      {parsesAsJson(message) && <Badge variant="secondary">JSON</Badge>}
      {message.valueTruncated && (
        <Badge variant="outline" title={`Original size: ${message.valueOriginalSize ?? "?"} bytes`}>
          TRUNCATED
        </Badge>
      )}
      {message.headers.length > 0 && <Badge variant="outline">H:{message.headers.length}</Badge>}
      {message.isTombstone && compacted && <Badge variant="destructive">TOMBSTONE</Badge>}
    </span>
  );
}

function Cell({ entry, message, compacted }: { entry: ColumnEntry; message: KafkaMessage; compacted: boolean }) {
  if (entry.kind === "virtual") {
    const text = virtualCellValue(entry.column, message);
    return (
      <span className="truncate text-muted-foreground" title={text || undefined}>
        {text || "-"}
      </span>
    );
  }
  switch (entry.columnId) {
    case "timestamp":
      return <span className="text-muted-foreground">{formatTime(message.timestamp)}</span>;
    case "offset":
      return <span className="text-muted-foreground">@{message.offset}</span>;
    case "partition":
      return <span className="text-cyan-600 dark:text-cyan-400">P{message.partition}</span>;
    case "key":
      return message.key === undefined ? null : (
        <span className="block truncate text-amber-600 dark:text-amber-400" title={message.key}>
          {message.key}
        </span>
      );
    case "badges":
      return <Badges message={message} compacted={compacted} />;
    case "value":
      return message.isTombstone ? (
        <span className="italic text-muted-foreground">(empty)</span>
      ) : (
        <span className="block truncate whitespace-pre">{cut(message.value, 120, "...")}</span>
      );
  }
}

export interface MessageRowProps {
  readonly message: KafkaMessage;
  readonly columns: readonly ColumnEntry[];
  readonly expanded: boolean;
  readonly compacted: boolean;
  readonly onToggle: (message: KafkaMessage) => void;
  readonly onContextMenu: (event: MouseEvent, message: KafkaMessage) => void;
}

/** Redraws only when its own props change, so rows that stay in view cost nothing when others arrive. */
export const MessageRow = memo(function MessageRow({ message, columns, expanded, compacted, onToggle, onContextMenu }: MessageRowProps) {
  return (
    <div className="border-b font-mono text-xs" data-testid="message-row">
      <div
        className="flex cursor-pointer items-center gap-2 px-2 py-1 hover:bg-accent/50 focus-visible:bg-accent/50 focus-visible:outline-none"
        role="button"
        tabIndex={0}
        aria-expanded={expanded}
        onClick={() => onToggle(message)}
        onKeyDown={(event) => {
          if (event.key !== "Enter" && event.key !== " ") return;
          event.preventDefault();
          onToggle(message);
        }}
        onContextMenu={(event) => {
          event.preventDefault();
          onContextMenu(event, message);
        }}
      >
        <span className="w-3 shrink-0 text-muted-foreground">{expanded ? <ChevronDown className="size-3" /> : <ChevronRight className="size-3" />}</span>
        {columns.map((entry) => (
          <div key={entry.kind === "builtin" ? entry.columnId : entry.column.id} className={columnClass(entry)}>
            <Cell entry={entry} message={message} compacted={compacted} />
          </div>
        ))}
      </div>
      {/* Keyed by the message: a row in the same place can show another message, the details' state is its own. */}
      {expanded && <MessageDetails key={`${message.partition}-${message.offset}`} message={message} compacted={compacted} />}
    </div>
  );
});
