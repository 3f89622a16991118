import { memo, type MouseEvent, type ReactNode } from "react";
import { ChevronDown, ChevronRight } from "lucide-react";
import type { KafkaMessage } from "@/backend";
import { Badge } from "@/components";
import { virtualCellValue, type ColumnEntry } from "./columns";
import { cut, formatTime, parsesAsJson } from "./format";
import { MessageDetails } from "./MessageDetails";

/** Column titles; the badges column shows none, and names itself only to assistive technology. */
export const columnTitles: Record<string, string> = { timestamp: "Time", offset: "Offset", partition: "Part", key: "Key", value: "Value", badges: "" };
export const badgesColumnName = "Badges";

// Every column but the value has a fixed width, the same in the header and in every row, so a row's
// badges never move the columns after them.
const widths: Record<string, string> = {
  timestamp: "w-[85px] shrink-0",
  offset: "w-20 shrink-0",
  partition: "w-10 shrink-0",
  key: "w-[120px] shrink-0",
  badges: "w-[150px] shrink-0",
  value: "min-w-0 flex-1",
};

/** A column's identity in the header and in the rows: the builtin id or the user column's id. */
export const columnKey = (entry: ColumnEntry) => (entry.kind === "builtin" ? entry.columnId : entry.column.id);

export const columnClass = (entry: ColumnEntry) => (entry.kind === "builtin" ? widths[entry.columnId] : "w-[120px] shrink-0");

// Small enough that the widest set (JSON, TRUNCATED and a header count) fits the column; a set that does not wraps.
const badgeSize = "h-4 rounded-sm px-1 py-0 text-[10px] leading-none";

function Badges({ message, compacted }: { message: KafkaMessage; compacted: boolean }) {
  return (
    <span className="flex flex-wrap gap-1">
      {parsesAsJson(message) && (
        <Badge variant="secondary" className={badgeSize}>
          JSON
        </Badge>
      )}
      {message.valueTruncated && (
        <Badge variant="outline" className={badgeSize} title={`Original size: ${message.valueOriginalSize ?? "?"} bytes`}>
          TRUNCATED
        </Badge>
      )}
      {message.headers.length > 0 && (
        <Badge variant="outline" className={badgeSize}>
          H:{message.headers.length}
        </Badge>
      )}
      {message.isTombstone && compacted && (
        <Badge variant="destructive" className={badgeSize}>
          TOMBSTONE
        </Badge>
      )}
    </span>
  );
}

// Each cell is one element: its column's place and its own look together, as a row is drawn again for every
// frame of arriving messages.
function Cell({ entry, message, compacted }: { entry: ColumnEntry; message: KafkaMessage; compacted: boolean }) {
  const place = columnClass(entry);
  const cell = (look: string, content: ReactNode, title?: string) => (
    <div className={`${place} ${look}`} data-column={columnKey(entry)} title={title}>
      {content}
    </div>
  );
  if (entry.kind === "virtual") {
    const text = virtualCellValue(entry.column, message);
    return cell("truncate text-muted-foreground", text || "-", text || undefined);
  }
  switch (entry.columnId) {
    case "timestamp":
      return cell("text-muted-foreground", formatTime(message.timestamp));
    case "offset":
      return cell("text-muted-foreground", `@${message.offset}`);
    case "partition":
      return cell("text-cyan-600 dark:text-cyan-400", `P${message.partition}`);
    case "key":
      return message.key === undefined ? cell("", null) : cell("truncate text-amber-600 dark:text-amber-400", message.key, message.key);
    case "badges":
      return cell("", <Badges message={message} compacted={compacted} />);
    case "value":
      return message.isTombstone
        ? cell("italic text-muted-foreground", "(empty)")
        : cell("truncate whitespace-pre", cut(message.value, 120, "..."));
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
          <Cell key={columnKey(entry)} entry={entry} message={message} compacted={compacted} />
        ))}
      </div>
      {/* Keyed by the message: a row in the same place can show another message, the details' state is its own. */}
      {expanded && <MessageDetails key={`${message.partition}-${message.offset}`} message={message} compacted={compacted} />}
    </div>
  );
});
