import type { TreeNodeBase, TreeStateAccessors } from "./types";

export interface VisibleRow<N extends TreeNodeBase> {
  readonly node: N;
  readonly level: number;
}

type ChildrenState<N extends TreeNodeBase> = Pick<TreeStateAccessors<N>, "getChildren">;

/** The one rule for chevrons, expanded styling, drawn children and keys: children promised or present. */
export function isExpandable<N extends TreeNodeBase>(node: N, children: readonly N[]): boolean;
export function isExpandable<N extends TreeNodeBase>(node: N, accessors: ChildrenState<N>): boolean;
export function isExpandable<N extends TreeNodeBase>(node: N, source: readonly N[] | ChildrenState<N>): boolean {
  if (node.hasChildren) return true;
  const children = Array.isArray(source) ? source : (source as ChildrenState<N>).getChildren(node.id);
  return children.length > 0;
}

/** The rows in display order: roots depth first, each open node followed by its loaded children. */
export function visibleRows<N extends TreeNodeBase>(
  roots: readonly N[],
  accessors: Pick<TreeStateAccessors<N>, "getChildren" | "isExpanded">,
): VisibleRow<N>[] {
  const rows: VisibleRow<N>[] = [];
  const visit = (nodes: readonly N[], level: number) => {
    for (const node of nodes) {
      rows.push({ node, level });
      if (accessors.isExpanded(node.id) && isExpandable(node, accessors)) {
        visit(accessors.getChildren(node.id), level + 1);
      }
    }
  };
  visit(roots, 0);
  return rows;
}
