import type { ComponentType } from "react";

/** What the tree needs of a node; the caller's records may carry more. */
export interface TreeNodeBase {
  readonly id: string;
  readonly type: string;
  readonly name: string;
  /** The node may have children before they are loaded. */
  readonly hasChildren: boolean;
  readonly icon: string;
}

/** One node's state, held by the caller. */
export interface TreeNodeState<N extends TreeNodeBase = TreeNodeBase> {
  readonly isExpanded: boolean;
  readonly isSelected: boolean;
  readonly isFocused: boolean;
  readonly isLoading: boolean;
  readonly error: string | null;
  readonly children: readonly N[];
  /** True once children were stored for the node, even an empty list. */
  readonly hasLoadedChildren: boolean;
}

export interface TreeStateAccessors<N extends TreeNodeBase = TreeNodeBase> {
  isExpanded(id: string): boolean;
  isSelected(id: string): boolean;
  isFocused(id: string): boolean;
  isLoading(id: string): boolean;
  getError(id: string): string | null;
  getChildren(id: string): readonly N[];
  hasLoadedChildren(id: string): boolean;
}

export interface ContextMenuItem {
  readonly id: string;
  readonly label: string;
  readonly onClick: () => void;
  readonly disabled?: boolean;
  readonly danger?: boolean;
}

export type TreeIcon = ComponentType<{ className?: string; size?: number }>;

export type TreeIconMap = Readonly<Record<string, TreeIcon>>;
