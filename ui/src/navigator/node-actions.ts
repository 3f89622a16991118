// What selecting, activating and the menu entries of a node do.
import { backend, rejectionText } from "@/backend";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { categoryLog } from "@/clusters/activity";
import { clusterName, connectionStateOf, isConnected } from "@/clusters/cluster-store";
import type { PendingConfirm } from "@/clusters/connection-actions";
import { alertsSource, queryFilesSource } from "@/clusters/query-files-and-alerts";
import { removeActiveConsumer } from "@/consumers/registries";
import { isExpandable } from "@/tree";
import { categoryNode } from "./child-loader";
import { categoryNodeId, topicNodeId, type TreeNode } from "./tree-node";
import { treeAccessors, treeActions } from "./tree-state";

export interface RenameRequest {
  readonly currentName: string;
  /** Tells whether the new name was taken. */
  readonly onRename: (newName: string) => boolean;
}

/** What the node actions need of the navigator's other parts. */
export interface NodeActionInputs {
  readonly loadChildren: (node: TreeNode) => Promise<void>;
  readonly loadClusterCategories: (clusterId: string) => Promise<void>;
  readonly handleConnect: (clusterId: string) => Promise<void>;
  readonly openConfirm: (confirm: PendingConfirm) => void;
  readonly openRename: (request: RenameRequest) => void;
}

const alertLog = categoryLog("alert");
const consumerLog = categoryLog("consumer");

/** Where the cluster record is gone, its id stands for its name. */
export const nameOfCluster = (clusterId: string) => clusterName(clusterId) ?? clusterId;

const tabs = () => tabStore.getState();

export async function newQuery(clusterId: string, inputs: Pick<NodeActionInputs, "loadChildren">): Promise<void> {
  const file = queryFilesSource().createFile(clusterId);
  if (!file) return;
  await inputs.loadChildren(categoryNode(clusterId, "queryEditor"));
  tabs().openQueryFile(clusterId, file.id, file.name);
}

async function reloadAlerts(clusterId: string, inputs: NodeActionInputs): Promise<void> {
  await Promise.all([inputs.loadChildren(categoryNode(clusterId, "alerts")), inputs.loadClusterCategories(clusterId)]);
}

export function toggleAlert(node: TreeNode, inputs: NodeActionInputs): void {
  const { clusterId, alertId, enabled } = node.metadata;
  if (alertId === undefined) return;
  alertsSource().toggleAlertDefinition(clusterId, alertId);
  void reloadAlerts(clusterId, inputs);
  alertLog.info(`Alert "${node.name}" ${enabled ? "disabled" : "enabled"}`);
}

export function deleteAlert(node: TreeNode, inputs: NodeActionInputs): void {
  const { clusterId, alertId } = node.metadata;
  if (alertId === undefined) return;
  inputs.openConfirm({
    title: `Delete Alert "${node.name}"?`,
    message: "This will permanently delete this alert definition.",
    confirmLabel: "Delete",
    danger: true,
    onConfirm: () => {
      alertsSource().removeAlertDefinition(clusterId, alertId);
      void reloadAlerts(clusterId, inputs);
      alertLog.info(`Alert "${node.name}" deleted`);
    },
  });
}

export function renameQueryFile(node: TreeNode, inputs: NodeActionInputs): void {
  const { clusterId, fileId } = node.metadata;
  if (fileId === undefined) return;
  inputs.openRename({
    currentName: node.name,
    onRename: (newName) => {
      const renamed = queryFilesSource().renameFile(clusterId, fileId, newName);
      if (renamed) void inputs.loadChildren(categoryNode(clusterId, "queryEditor"));
      return renamed;
    },
  });
}

export function deleteQueryFile(node: TreeNode, inputs: NodeActionInputs): void {
  const { clusterId, fileId } = node.metadata;
  if (fileId === undefined) return;
  inputs.openConfirm({
    title: `Delete "${node.name}"?`,
    message: node.metadata.hasAlerts ? "This file contains alerts that will also be deleted." : "This will permanently delete this query file.",
    confirmLabel: "Delete",
    danger: true,
    onConfirm: () => {
      queryFilesSource().deleteFile(clusterId, fileId);
      const alerts = alertsSource();
      for (const alert of alerts.definitionsFor(clusterId)) {
        if (alert.sourceQueryFileId === fileId) alerts.removeAlertDefinition(clusterId, alert.id);
      }
      void inputs.loadChildren(categoryNode(clusterId, "queryEditor"));
    },
  });
}

async function stopNow(node: TreeNode, inputs: NodeActionInputs): Promise<void> {
  const { clusterId, consumerId, topicName } = node.metadata;
  if (consumerId === undefined) return;
  try {
    await backend.stopConsuming({ clusterId, consumerId });
  } catch (failure) {
    consumerLog.error(`Failed to stop consumer: ${rejectionText(failure)}`);
  }
  removeActiveConsumer(consumerId);
  await Promise.all([inputs.loadChildren(categoryNode(clusterId, "consumers")), inputs.loadClusterCategories(clusterId)]);
  consumerLog.info(`Stopped consumer for topic "${topicName ?? node.name}"`);
}

export function stopConsumer(node: TreeNode, inputs: NodeActionInputs): void {
  if (node.metadata.source !== "alert") {
    void stopNow(node, inputs);
    return;
  }
  inputs.openConfirm({
    title: "Stop Alert Consumer",
    message: "This consumer is running for an alert. Stopping it will disable alert monitoring for this topic. Continue?",
    confirmLabel: "Stop",
    danger: true,
    onConfirm: () => void stopNow(node, inputs),
  });
}

/** Selects the topic's row and opens the Topics category, without loading it. */
export function showTopic(node: TreeNode): void {
  const { clusterId, topicName } = node.metadata;
  if (topicName === undefined) return;
  treeActions.select(topicNodeId(clusterId, topicName));
  treeActions.setExpanded(categoryNodeId(clusterId, "topics"), true);
}

/** A click on a row, or Space. */
export async function selectNode(node: TreeNode, inputs: Pick<NodeActionInputs, "loadChildren">): Promise<void> {
  treeActions.select(node.id);
  treeActions.focus(node.id);
  const { clusterId, fileId, tabId } = node.metadata;
  if (node.type === "queryFile" && fileId !== undefined) {
    tabs().openQueryFile(clusterId, fileId, node.name);
    return;
  }
  if (node.type === "openTab" && tabId !== undefined) {
    tabs().setActiveTab(tabId);
    return;
  }
  if (!isExpandable(node, treeAccessors)) return;
  const loaded = treeAccessors.hasLoadedChildren(node.id);
  // A cluster that is not connected has no categories yet: connecting loads and opens them.
  if (node.type === "cluster" && !loaded && !isConnected(connectionStateOf(clusterId))) return;
  if (!loaded) await inputs.loadChildren(node);
  treeActions.toggleExpanded(node.id);
}

/** A double click, or Enter. */
export function activateNode(node: TreeNode, inputs: Pick<NodeActionInputs, "loadChildren" | "handleConnect">): void {
  const { clusterId, topicName, tabId, fileId, categoryType } = node.metadata;
  const name = nameOfCluster(clusterId);
  switch (node.type) {
    case "topic":
      if (topicName === undefined) return;
      tabs().openTopicBrowser(clusterId, topicName);
      treeActions.setExpanded(node.id, true);
      return;
    case "openTab":
      if (tabId !== undefined) tabs().setActiveTab(tabId);
      return;
    case "consumerGroup":
    case "broker":
      tabs().openTab(node);
      return;
    case "queryFile":
      if (fileId !== undefined) tabs().openQueryFile(clusterId, fileId, node.name);
      return;
    case "actionButton":
      void newQuery(clusterId, inputs);
      return;
    case "category":
      if (categoryType === "topics") tabs().openManage(clusterId, name);
      else if (categoryType === "queryEditor") tabs().openQueryFilesOverview(clusterId, name);
      else if (categoryType === "alerts") tabs().openAlerts(clusterId, name);
      return;
    case "cluster": {
      const state = connectionStateOf(clusterId);
      if (isConnected(state)) tabs().openDashboard(clusterId, name);
      else if (state?.status !== "connecting") void inputs.handleConnect(clusterId);
      return;
    }
    default:
      return;
  }
}
