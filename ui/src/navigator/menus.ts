import { useCallback, useLayoutEffect, useRef } from "react";
import { tabStore } from "@/app-shell/tabs/tab-store";
import type { ClusterConnection } from "@/clusters/use-cluster-connection";
import { queryFilesSource } from "@/clusters/query-files-and-alerts";
import type { ContextMenuItem } from "@/tree";
import {
  deleteAlert,
  deleteQueryFile,
  nameOfCluster,
  newQuery,
  renameQueryFile,
  showTopic,
  stopConsumer,
  toggleAlert,
  type NodeActionInputs,
} from "./node-actions";
import type { TreeNode } from "./tree-node";

export interface NavigatorMenuInputs
  extends NodeActionInputs,
    Pick<ClusterConnection, "handleConnect" | "handleDisconnect" | "handleCancelConnect" | "handleRemoveCluster"> {
  readonly onEditCluster: (clusterId: string) => void;
  readonly closeMenu: () => void;
}

/** The actions of a cluster row, shared by its context menu and its menu button. */
export function clusterActions(node: TreeNode, inputs: NavigatorMenuInputs) {
  const { clusterId, isConnected = false } = node.metadata;
  const tabs = () => tabStore.getState();
  return {
    connect: () => void inputs.handleConnect(clusterId),
    disconnect: () => void inputs.handleDisconnect(clusterId),
    cancel: () => inputs.handleCancelConnect(clusterId),
    dashboard: () => tabs().openDashboard(clusterId, nameOfCluster(clusterId)),
    manage: () => tabs().openManage(clusterId, nameOfCluster(clusterId)),
    alerts: () => tabs().openAlerts(clusterId, nameOfCluster(clusterId)),
    refresh: () => void inputs.loadClusterCategories(clusterId),
    edit: () => inputs.onEditCluster(clusterId),
    remove: () => inputs.handleRemoveCluster(clusterId, nameOfCluster(clusterId), isConnected),
  };
}

type Entry = Omit<ContextMenuItem, "onClick"> & { readonly run: () => void };

function clusterEntries(node: TreeNode, inputs: NavigatorMenuInputs): Entry[] {
  const { isConnected = false, isConnecting = false } = node.metadata;
  const act = clusterActions(node, inputs);
  const connection: Entry = isConnecting
    ? { id: "cancel", label: "Cancel", run: act.cancel }
    : isConnected
      ? { id: "disconnect", label: "Disconnect", run: act.disconnect }
      : { id: "connect", label: "Connect", run: act.connect };
  const connectedOnly: Entry[] = isConnected
    ? [
        { id: "dashboard", label: "Dashboard", run: act.dashboard },
        { id: "manage", label: "Manage Topics", run: act.manage },
        { id: "alerts", label: "Alerts", run: act.alerts },
        { id: "refresh", label: "Refresh", run: act.refresh },
      ]
    : [];
  return [
    connection,
    ...connectedOnly,
    { id: "edit", label: "Edit Cluster", run: act.edit, disabled: isConnecting },
    { id: "remove", label: "Remove Cluster", run: act.remove, danger: true, disabled: isConnecting },
  ];
}

function categoryEntries(node: TreeNode, inputs: NavigatorMenuInputs): Entry[] {
  const { clusterId, categoryType } = node.metadata;
  const name = nameOfCluster(clusterId);
  const entries: Entry[] = [{ id: "refresh", label: "Refresh", run: () => void inputs.loadChildren(node) }];
  if (categoryType === "topics") entries.push({ id: "manage", label: "Manage Topics", run: () => tabStore.getState().openManage(clusterId, name) });
  if (categoryType === "queryEditor") {
    const canCreate = queryFilesSource().canCreateFile(clusterId);
    entries.push({
      id: "new-query",
      label: canCreate ? "New Query" : "New Query (limit reached)",
      disabled: !canCreate,
      run: () => void newQuery(clusterId, inputs),
    });
  }
  if (categoryType === "alerts") {
    entries.push({ id: "create-alert", label: "Create Alert", run: () => tabStore.getState().openAlerts(clusterId, name, { showBuilder: "true" }) });
  }
  return entries;
}

function alertEntries(node: TreeNode, inputs: NavigatorMenuInputs): Entry[] {
  const { clusterId, enabled, sourceQueryFileId, isLegacy } = node.metadata;
  // Legacy alerts are only read, never changed, so they offer nothing to do.
  if (isLegacy) return [];
  const source = sourceQueryFileId === undefined ? undefined : queryFilesSource().filesFor(clusterId).find((file) => file.id === sourceQueryFileId);
  return [
    { id: "toggle", label: enabled ? "Disable Alert" : "Enable Alert", run: () => toggleAlert(node, inputs) },
    ...(source ? [{ id: "edit-source", label: "Edit Source", run: () => tabStore.getState().openQueryFile(clusterId, source.id, source.name) }] : []),
    { id: "delete", label: "Delete Alert", danger: true, run: () => deleteAlert(node, inputs) },
  ];
}

function entriesOf(node: TreeNode, inputs: NavigatorMenuInputs): Entry[] {
  const { clusterId, topicName, tabId, fileId, isInternal, source } = node.metadata;
  const tabs = () => tabStore.getState();
  switch (node.type) {
    case "cluster":
      return clusterEntries(node, inputs);
    case "category":
      return categoryEntries(node, inputs);
    case "topic":
      if (topicName === undefined) return [];
      return [
        { id: "browse", label: "Browse Topic", run: () => tabs().openTopicBrowser(clusterId, topicName) },
        { id: "open", label: "Open Details", run: () => tabs().openTab(node) },
        ...(isInternal ? [] : [{ id: "manage", label: "Manage Topic", run: () => tabs().openManage(clusterId, nameOfCluster(clusterId)) }]),
      ];
    case "openTab":
      if (tabId === undefined) return [];
      return [
        { id: "activate", label: "Activate Tab", run: () => tabs().setActiveTab(tabId) },
        { id: "close", label: "Close Tab", danger: true, run: () => tabs().closeTab(tabId) },
      ];
    case "alert":
      return alertEntries(node, inputs);
    case "queryFile":
      if (fileId === undefined) return [];
      return [
        { id: "open", label: "Open", run: () => tabs().openQueryFile(clusterId, fileId, node.name) },
        { id: "rename", label: "Rename", run: () => renameQueryFile(node, inputs) },
        { id: "delete", label: "Delete", danger: true, run: () => deleteQueryFile(node, inputs) },
      ];
    case "activeConsumer":
      return [
        source === "alert"
          ? { id: "stop", label: "Stop Consumer (Warning: Alert will stop)", danger: true, run: () => stopConsumer(node, inputs) }
          : { id: "stop", label: "Stop Consumer", run: () => stopConsumer(node, inputs) },
        { id: "show-topic", label: "Show Topic", run: () => showTopic(node) },
      ];
    case "consumerGroup":
    case "broker":
      return [{ id: "open", label: "Open", run: () => tabs().openTab(node) }];
    default:
      return [];
  }
}

/** The context menu of a node; a node without a cluster, and the action button, have none. */
export function contextMenuItems(node: TreeNode, inputs: NavigatorMenuInputs): ContextMenuItem[] {
  if (node.metadata.clusterId === undefined || node.metadata.clusterId === "") return [];
  return entriesOf(node, inputs).map(({ run, ...item }) => ({
    ...item,
    onClick: () => {
      run();
      inputs.closeMenu();
    },
  }));
}

/** `getContextMenuItems` keeps its identity and always acts with the latest inputs. */
export function useNavigatorMenus(inputs: NavigatorMenuInputs) {
  const latest = useRef(inputs);
  useLayoutEffect(() => {
    latest.current = inputs;
  });
  const getContextMenuItems = useCallback((node: TreeNode) => contextMenuItems(node, latest.current), []);
  return { getContextMenuItems };
}
