import type { ReactNode, Ref } from "react";
import { Plus, RefreshCw } from "lucide-react";
import { Button } from "@/components/button";
import { IconButton } from "@/components/icon-button";

export interface TreeViewProps {
  readonly title: string;
  readonly isEmpty: boolean;
  readonly emptyMessage?: string;
  readonly emptyActionLabel?: string;
  readonly onAdd?: () => void;
  /** Tooltip of the add button. */
  readonly addTitle?: string;
  readonly onRefresh?: () => void;
  /** Receives the scrolling body, on which the keyboard navigation listens. */
  readonly containerRef?: Ref<HTMLDivElement>;
  /** The rows. */
  readonly children?: ReactNode;
  /** Drawn after the body. */
  readonly contextMenu?: ReactNode;
}

/** The sidebar panel around a tree: a titled header, the rows, or an empty state. */
export function TreeView({
  title,
  isEmpty,
  emptyMessage = "No items configured",
  emptyActionLabel = "Add your first item",
  onAdd,
  addTitle = "Add",
  onRefresh,
  containerRef,
  children,
  contextMenu,
}: TreeViewProps) {
  return (
    <div className="flex h-full w-80 shrink-0 flex-col border-r bg-card text-card-foreground">
      <div className="flex h-10 shrink-0 items-center justify-between gap-2 px-3">
        <span className="truncate text-sm font-bold">{title}</span>
        <div className="flex items-center gap-0.5">
          {onRefresh && !isEmpty && (
            <IconButton label="Refresh" onClick={onRefresh}>
              <RefreshCw />
            </IconButton>
          )}
          {onAdd && (
            <IconButton label={addTitle} onClick={onAdd}>
              <Plus />
            </IconButton>
          )}
        </div>
      </div>
      {isEmpty ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-3 p-4 text-center">
          <p className="text-sm text-muted-foreground">{emptyMessage}</p>
          {onAdd && (
            <Button variant="secondary" size="sm" onClick={onAdd}>
              {emptyActionLabel}
            </Button>
          )}
        </div>
      ) : (
        <>
          <div
            ref={containerRef}
            role="tree"
            aria-label={title}
            tabIndex={0}
            // Contained, so the rows that come and go while it scrolls never lay out or repaint the rest of the window.
            className="min-h-0 flex-1 overflow-y-auto py-1 contain-strict outline-none focus-visible:ring-2 focus-visible:ring-ring/50 focus-visible:ring-inset"
          >
            {children}
          </div>
          {contextMenu}
        </>
      )}
    </div>
  );
}
