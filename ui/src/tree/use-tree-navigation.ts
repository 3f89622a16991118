import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import type { TreeNodeBase, TreeStateAccessors } from "./types";
import { isExpandable, visibleRows } from "./visible-rows";

export interface TreeNavigationInputs<N extends TreeNodeBase> {
  /** The root nodes in display order. */
  readonly nodes: readonly N[];
  readonly stateAccessors: TreeStateAccessors<N>;
  readonly onSelect: (node: N) => void;
  /** Toggles the node's expanded flag. */
  readonly onExpand: (id: string) => void;
  readonly onDoubleClick?: (node: N) => void;
  readonly loadChildren?: (node: N) => Promise<void>;
  readonly setFocused: (id: string) => void;
}

/** Keys typed into a field inside the tree belong to that field. */
function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.tagName === "SELECT";
}

/**
 * Handles one key press for the tree's focused node. Moving the focus only changes the focused node id;
 * the browser's keyboard focus stays on the panel body.
 */
export async function handleTreeKey<N extends TreeNodeBase>(event: KeyboardEvent, inputs: TreeNavigationInputs<N>) {
  const { nodes, stateAccessors: state, onSelect, onExpand, onDoubleClick, loadChildren, setFocused } = inputs;
  const rows = visibleRows(nodes, state);
  if (rows.length === 0) return;
  const index = rows.findIndex((row) => state.isFocused(row.node.id));
  const last = rows.length - 1;
  const focusRow = (at: number) => setFocused(rows[at]!.node.id);

  switch (event.key) {
    case "ArrowDown":
      event.preventDefault();
      focusRow(index < 0 || index === last ? 0 : index + 1);
      return;
    case "ArrowUp":
      event.preventDefault();
      focusRow(index <= 0 ? last : index - 1);
      return;
    case "Home":
      event.preventDefault();
      focusRow(0);
      return;
    case "End":
      event.preventDefault();
      focusRow(last);
      return;
  }

  if (index < 0) return;
  const node = rows[index]!.node;
  const expandable = isExpandable(node, state);
  const expanded = expandable && state.isExpanded(node.id);

  switch (event.key) {
    case "ArrowRight": {
      event.preventDefault();
      if (!expandable) return;
      if (expanded) {
        const first = state.getChildren(node.id)[0];
        if (first) setFocused(first.id);
        return;
      }
      if (!state.hasLoadedChildren(node.id) && loadChildren) await loadChildren(node);
      onExpand(node.id);
      return;
    }
    case "ArrowLeft":
      event.preventDefault();
      // The row above, not the parent: this tree moves by visible rows.
      if (expanded) onExpand(node.id);
      else if (index > 0) focusRow(index - 1);
      return;
    case "Enter":
      event.preventDefault();
      if (onDoubleClick) onDoubleClick(node);
      else onSelect(node);
      return;
    case " ":
      event.preventDefault();
      onSelect(node);
      return;
  }
}

/** Keyboard navigation of a tree; attach the returned ref to the panel body. */
export function useTreeNavigation<N extends TreeNodeBase>(inputs: TreeNavigationInputs<N>) {
  const [body, setBody] = useState<HTMLElement | null>(null);
  const latest = useRef(inputs);
  useLayoutEffect(() => {
    latest.current = inputs;
  });

  useEffect(() => {
    if (!body) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (isEditable(event.target)) return;
      void handleTreeKey(event, latest.current);
    };
    // A row a pointer focused may leave the page when the rows scroll out of view, taking the keyboard
    // focus with it; the body keeps it instead, so the keys go on working wherever the rows are.
    const onFocusIn = (event: FocusEvent) => {
      if (event.target instanceof HTMLElement && event.target.getAttribute("role") === "treeitem") body.focus({ preventScroll: true });
    };
    body.addEventListener("keydown", onKeyDown);
    body.addEventListener("focusin", onFocusIn);
    return () => {
      body.removeEventListener("keydown", onKeyDown);
      body.removeEventListener("focusin", onFocusIn);
    };
  }, [body]);

  const containerRef = useCallback((element: HTMLElement | null) => setBody(element), []);
  /** The attached body, for rows drawn inside it as their scrolling parent. */
  return { containerRef, body };
}
