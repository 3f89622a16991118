export { TreeView, type TreeViewProps } from "./TreeView";
export { ROW_MENU_TRIGGER, TreeRow, type TreeNodeProps, type TreeRowCallbacks, type TreeRowProps } from "./TreeRow";
export { menuPosition, TreeContextMenu, type TreeContextMenuProps } from "./TreeContextMenu";
export { handleTreeKey, useTreeNavigation, type TreeNavigationInputs } from "./use-tree-navigation";
export { isExpandable, visibleRows, type VisibleRow } from "./visible-rows";
export type { ContextMenuItem, TreeIcon, TreeIconMap, TreeNodeBase, TreeNodeState, TreeStateAccessors } from "./types";
export { TREE_OVERSCAN_PX, TREE_ROW_HEIGHT_PX, WindowedRows, type WindowedRowsProps } from "./WindowedRows";
