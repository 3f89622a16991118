export {
  clusterName,
  clusterStore,
  findCluster,
  isClusterReadOnly,
  isConnected,
  removeCluster,
  setClusters,
  setConnectionState,
  updateCluster,
  updateClusterConnectionStatus,
  useClusters,
  useConnectionState,
  useConnectionStates,
  type ClusterRecord,
  type ClusterState,
  type ConnectionState,
  type ConnectionStatus,
} from "./cluster-store";
export { loadClusters, restoreCredentialMarks } from "./load-clusters";
export { useClusterConnection, type ClusterConnection } from "./use-cluster-connection";
export type { ClusterConnectionInputs, PendingConfirm } from "./connection-actions";
export { ClusterEditorDialog, type ClusterEditorDialogProps } from "./editor/ClusterEditorDialog";
export { HealthMonitor } from "./HealthMonitor";
export { PasswordPrompt } from "./password-prompt/PasswordPrompt";
export {
  provideAlerts,
  provideQueryFiles,
  type AlertDefinitionSummary,
  type AlertsSource,
  type LegacyAlertSummary,
  type QueryFilesSource,
  type QueryFileSummary,
  type RenameQueryFileDialogProps,
} from "./query-files-and-alerts";
