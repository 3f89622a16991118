import { memo, useCallback, useEffect, useMemo, useRef, useState, type MouseEvent, type RefObject } from "react";
import { Virtuoso } from "react-virtuoso";
import { Settings2 } from "lucide-react";
import { IconButton } from "@/components";
import type { KafkaMessage } from "@/backend";
import type { MessageBuffer } from "./buffer";
import type { ColumnEntry } from "./columns";
import { rowKey } from "./format";
import { freshAnchor, leavesFollowMode, nextAnchor } from "./list-anchor";
import { badgesColumnName, columnClass, columnKey, columnTitles, MessageRow } from "./MessageRow";
import { RowContextMenu, type ContextMenuAt } from "./RowContextMenu";

export interface MessageListProps {
  readonly tabId: string;
  readonly messages: MessageBuffer;
  readonly columns: readonly ColumnEntry[];
  readonly compacted: boolean;
  readonly expanded: ReadonlySet<string>;
  /** Stable across renders, so rows that did not change are not drawn again. */
  readonly onToggleRow: (key: string) => void;
  readonly following: boolean;
  readonly onFollowingChange: (following: boolean) => void;
  readonly scrollerRef: RefObject<HTMLElement | null>;
  readonly onConfigureColumns: () => void;
}

function useFirstItemIndex(count: number, following: boolean): number {
  const anchor = useRef(freshAnchor);
  anchor.current = nextAnchor(anchor.current, count, following);
  return anchor.current.firstItemIndex;
}

/** The column titles; drawn again only when the columns change, not with every frame of messages. */
const ListHeader = memo(function ListHeader({ columns, onConfigureColumns }: { columns: readonly ColumnEntry[]; onConfigureColumns: () => void }) {
  return (
    <div className="flex items-center gap-2 border-b bg-muted/30 px-2 py-1 text-xs font-medium text-muted-foreground">
      <span className="w-3 shrink-0" />
      {columns.map((entry) => (
        <div key={columnKey(entry)} className={`${columnClass(entry)} truncate`} data-column={columnKey(entry)}>
          {entry.kind === "builtin" ? columnTitles[entry.columnId] : entry.column.label}
          {entry.kind === "builtin" && entry.columnId === "badges" && <span className="sr-only">{badgesColumnName}</span>}
        </div>
      ))}
      <IconButton label="Configure columns" className="ml-auto size-6" onClick={onConfigureColumns}>
        <Settings2 />
      </IconButton>
    </div>
  );
});

export function MessageList(props: MessageListProps) {
  const { tabId, messages, columns, compacted, expanded, onToggleRow, following, onFollowingChange, scrollerRef } = props;
  const [menu, setMenu] = useState<ContextMenuAt | null>(null);
  const firstItemIndex = useFirstItemIndex(messages.length, following);
  // The list reads only the rows it shows, straight from the view.
  const rows = useMemo(() => messages.asArray("newestFirst"), [messages]);
  const followingRef = useRef(following);
  followingRef.current = following;
  const toggle = useCallback((message: KafkaMessage) => onToggleRow(rowKey(tabId, message)), [tabId, onToggleRow]);
  const openMenu = useCallback((event: MouseEvent, message: KafkaMessage) => setMenu({ x: event.clientX, y: event.clientY, message }), []);

  // Only a change of length scrolls; turning follow mode on scrolls by itself (smoothly, from the Follow button).
  useEffect(() => {
    if (!followingRef.current || messages.length === 0) return;
    const frame = requestAnimationFrame(() => scrollerRef.current?.scrollTo({ top: 0 }));
    return () => cancelAnimationFrame(frame);
  }, [messages.length, scrollerRef]);

  // The list's props keep their identity across renders: a new scroller callback makes the list measure its
  // scroller again in the commit, forcing style and layout on every frame of messages.
  const attachScroller = useCallback(
    (element: HTMLElement | Window | null) => {
      const scroller = element instanceof HTMLElement ? element : null;
      if (scrollerRef.current === scroller) return;
      scrollerRef.current = scroller;
      scroller?.addEventListener("scroll", () => {
        if (followingRef.current && leavesFollowMode(scroller.scrollTop)) onFollowingChange(false);
      });
    },
    [scrollerRef, onFollowingChange],
  );
  const followAtTop = useCallback((atTop: boolean) => atTop && onFollowingChange(true), [onFollowingChange]);
  // Rows are keyed by their place (the list's default). While following, a frame's messages then update the
  // rows in view instead of replacing them; otherwise the first item index moves with the rows added above, so
  // each message keeps its key and its row.
  const rowContent = useCallback(
    (_: number, message: KafkaMessage) => (
      <MessageRow
        message={message}
        columns={columns}
        compacted={compacted}
        expanded={expanded.has(rowKey(tabId, message))}
        onToggle={toggle}
        onContextMenu={openMenu}
      />
    ),
    [columns, compacted, expanded, tabId, toggle, openMenu],
  );

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <ListHeader columns={columns} onConfigureColumns={props.onConfigureColumns} />
      <Virtuoso
        className="min-h-0 flex-1"
        data={rows as KafkaMessage[]}
        firstItemIndex={firstItemIndex}
        initialTopMostItemIndex={0}
        scrollerRef={attachScroller}
        atTopStateChange={followAtTop}
        itemContent={rowContent}
      />
      {menu && <RowContextMenu tabId={tabId} menu={menu} onClose={() => setMenu(null)} />}
    </div>
  );
}
