import { useMemo } from "react";
import { useStoreState } from "@/state/store";
import { visibleRows, type VisibleRow } from "@/tree";
import type { TreeNode } from "./tree-node";
import { navigatorTree, type NavigatorTreeState } from "./tree-state";

const noChildren: readonly TreeNode[] = [];

/** The navigator's rows in display order, from one snapshot of the expanded flags and the loaded children. */
export function navigatorRows(
  roots: readonly TreeNode[],
  state: Pick<NavigatorTreeState, "expanded" | "children">,
): VisibleRow<TreeNode>[] {
  return visibleRows(roots, {
    isExpanded: (id) => state.expanded.get(id) === true,
    getChildren: (id) => state.children.get(id) ?? noChildren,
  });
}

/**
 * The rows, derived once for the whole tree and again only when a flag or a child list changes:
 * selecting, focusing and loading marks leave them as they are.
 */
export function useNavigatorRows(roots: readonly TreeNode[]): VisibleRow<TreeNode>[] {
  const expanded = useStoreState(navigatorTree, (state) => state.expanded);
  const children = useStoreState(navigatorTree, (state) => state.children);
  return useMemo(() => navigatorRows(roots, { expanded, children }), [roots, expanded, children]);
}

/** The focused node's id, which the rows keep in view. */
export function useFocusedId(): string | null {
  return useStoreState(navigatorTree, (state) => state.focused);
}
