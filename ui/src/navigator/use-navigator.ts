import { useCallback, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { useConnectionStates } from "@/clusters/cluster-store";
import type { PendingConfirm } from "@/clusters/connection-actions";
import { useClusterConnection } from "@/clusters/use-cluster-connection";
import { useOutsidePress } from "@/lib/use-outside-press";
import { useTreeNavigation, type ContextMenuItem, type TreeRowCallbacks } from "@/tree";
import { useNavigatorMenus, type NavigatorMenuInputs } from "./menus";
import { activateNode, selectNode, type RenameRequest } from "./node-actions";
import { navigatorIcons } from "./navigator-icons";
import { getIconSize, getNodeClassName, renderBadge, renderIcon, renderMeta, shouldHideChevron } from "./row-decorations";
import { clusterNode, type TreeNode } from "./tree-node";
import { treeAccessors, treeActions } from "./tree-state";
import { useChildLoader } from "./use-child-loader";

export interface OpenMenu {
  readonly x: number;
  readonly y: number;
  readonly items: readonly ContextMenuItem[];
}

/** Wires the navigator's state, loader, connection operations, menus and dialogs together. */
export function useNavigator(onEditCluster: (clusterId: string) => void) {
  const loader = useChildLoader();
  const connection = useClusterConnection({
    setExpanded: treeActions.setExpanded,
    clearClusterData: (clusterId) => {
      loader.forget(clusterId);
      treeActions.clearClusterData(clusterId);
    },
    loadClusterCategories: loader.loadClusterCategories,
  });
  const states = useConnectionStates();
  const roots = useMemo(() => connection.clusters.map((cluster) => clusterNode(cluster, states.get(cluster.id))), [connection.clusters, states]);

  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [confirm, setConfirm] = useState<PendingConfirm | null>(null);
  const [rename, setRename] = useState<RenameRequest | null>(null);
  const closeMenu = useCallback(() => setMenu(null), []);

  const inputs: NavigatorMenuInputs = {
    handleConnect: connection.handleConnect,
    handleDisconnect: connection.handleDisconnect,
    handleCancelConnect: connection.handleCancelConnect,
    handleRemoveCluster: connection.handleRemoveCluster,
    loadChildren: loader.loadChildren,
    loadClusterCategories: loader.loadClusterCategories,
    onEditCluster,
    closeMenu,
    openConfirm: setConfirm,
    openRename: setRename,
  };
  const latest = useRef(inputs);
  useLayoutEffect(() => {
    latest.current = inputs;
  });
  const getInputs = useCallback(() => latest.current, []);
  const { getContextMenuItems } = useNavigatorMenus(inputs);

  // Kept stable, so a row redraws only when its own node or state changes. The rows are drawn flat
  // (see navigator-rows), so no row draws its children.
  const rowCallbacks = useMemo<TreeRowCallbacks<TreeNode>>(
    () => ({
      iconMap: navigatorIcons,
      onSelect: (node) => void selectNode(node, getInputs()),
      onExpand: treeActions.toggleExpanded,
      onDoubleClick: (node) => activateNode(node, getInputs()),
      onContextMenu: (event: MouseEvent, node) => {
        const items = getContextMenuItems(node);
        setMenu(items.length > 0 ? { x: event.clientX, y: event.clientY, items } : null);
      },
      loadChildren: loader.loadChildren,
      renderIcon,
      renderBadge,
      renderMeta,
      getNodeClassName,
      shouldHideChevron,
      getIconSize,
    }),
    [getInputs, getContextMenuItems, loader],
  );

  const body = useRef<HTMLDivElement | null>(null);
  const { containerRef, body: scrollParent } = useTreeNavigation({
    nodes: roots,
    stateAccessors: treeAccessors,
    onSelect: rowCallbacks.onSelect,
    onExpand: rowCallbacks.onExpand,
    onDoubleClick: rowCallbacks.onDoubleClick,
    loadChildren: loader.loadChildren,
    setFocused: treeActions.focus,
  });
  const bodyRef = useCallback(
    (element: HTMLDivElement | null) => {
      body.current = element;
      containerRef(element);
    },
    [containerRef],
  );

  // A press outside the tree body (menus and dialogs lie outside it) clears the selection and the focus.
  useOutsidePress(body, treeActions.clearSelection);

  return { roots, rowCallbacks, bodyRef, scrollParent, loader, connection, getInputs, menu, closeMenu, confirm, setConfirm, rename, setRename };
}
