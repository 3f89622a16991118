import { useEffect, useLayoutEffect, useRef, type ReactNode } from "react";
import { Virtuoso, type VirtuosoHandle } from "react-virtuoso";

/** Pixels drawn beyond each edge of the view, so a fast scroll or a key press shows no empty rows. */
export const TREE_OVERSCAN_PX = 320;
/** The height of a plain row (32 px and the 1 px gap above it), the estimate before a row is measured. */
export const TREE_ROW_HEIGHT_PX = 33;

export interface WindowedRowsProps<R> {
  readonly rows: readonly R[];
  readonly rowKey: (row: R) => string;
  readonly renderRow: (row: R, index: number) => ReactNode;
  /** The scrolling element the rows live in: the tree's body. Nothing is drawn until it exists. */
  readonly scrollParent: HTMLElement | null;
  /**
   * The key of the row to bring into view (the focused row), or null. Only a change of the key scrolls,
   * so rows rebuilt around it never pull the view back from where the user scrolled.
   */
  readonly keepInView: string | null;
}

/**
 * The rows of a flat, ordered list of which only those in view and a small margin around them exist in
 * the page; the rest are represented by the scroll height alone.
 */
export function WindowedRows<R>({ rows, rowKey, renderRow, scrollParent, keepInView }: WindowedRowsProps<R>) {
  const list = useRef<VirtuosoHandle>(null);
  const latest = useRef({ rows, rowKey });
  useLayoutEffect(() => {
    latest.current = { rows, rowKey };
  });
  useEffect(() => {
    if (keepInView === null) return;
    const { rows, rowKey } = latest.current;
    const index = rows.findIndex((row) => rowKey(row) === keepInView);
    if (index >= 0) list.current?.scrollIntoView({ index, behavior: "auto" });
  }, [keepInView, scrollParent]);
  if (!scrollParent) return null;
  return (
    <Virtuoso
      ref={list}
      customScrollParent={scrollParent}
      data={rows}
      computeItemKey={(_, row) => rowKey(row)}
      itemContent={(index, row) => renderRow(row, index)}
      defaultItemHeight={TREE_ROW_HEIGHT_PX}
      increaseViewportBy={TREE_OVERSCAN_PX}
    />
  );
}
