// What connecting a cluster and the navigator need of the query files and the alerts. Those features
// provide themselves here; until they do, every cluster has no files and no alerts.
import { useSyncExternalStore, type ComponentType } from "react";

export interface QueryFileSummary {
  readonly id: string;
  readonly name: string;
  /** The file's text holds at least one ALERT statement. */
  readonly hasAlerts: boolean;
}

export interface RenameQueryFileDialogProps {
  readonly isOpen: boolean;
  readonly currentName: string;
  /** Tells whether the new name was taken; the dialog stays open when it was not. */
  readonly onRename: (newName: string) => boolean;
  readonly onClose: () => void;
}

export interface QueryFilesSource {
  loadFiles(clusterId: string): void;
  /** The cluster's files in store order. */
  filesFor(clusterId: string): readonly QueryFileSummary[];
  canCreateFile(clusterId: string): boolean;
  /** Creates a file under the store's default name; nothing when the store refuses. */
  createFile(clusterId: string): QueryFileSummary | undefined;
  /** Replaces a file's text, as the query file store's updateFile does. */
  setFileContent?(clusterId: string, fileId: string, content: string): void;
  renameFile(clusterId: string, fileId: string, newName: string): boolean;
  deleteFile(clusterId: string, fileId: string): void;
  /** Calls the listener after every change of any cluster's files; returns the unsubscribe. */
  subscribe(listener: () => void): () => void;
  readonly RenameDialog?: ComponentType<RenameQueryFileDialogProps>;
}

export interface AlertDefinitionSummary {
  readonly id: string;
  readonly name: string;
  readonly enabled: boolean;
  readonly sourceQueryFileId?: string;
  /** The cluster's triggered alerts of this alert, and how many of them are unread. */
  readonly triggeredCount: number;
  readonly unreadCount: number;
}

export interface LegacyAlertSummary {
  readonly id: string;
  readonly name: string;
  readonly enabled: boolean;
}

export interface AlertsSource {
  loadAlerts(clusterId: string): void;
  definitionsFor(clusterId: string): readonly AlertDefinitionSummary[];
  legacyAlertsFor(clusterId: string): readonly LegacyAlertSummary[];
  toggleAlertDefinition(clusterId: string, alertId: string): void;
  removeAlertDefinition(clusterId: string, alertId: string): void;
  subscribe(listener: () => void): () => void;
}

const noSubscription = () => () => {};

export const noQueryFiles: QueryFilesSource = {
  loadFiles: () => {},
  filesFor: () => [],
  canCreateFile: () => false,
  createFile: () => undefined,
  renameFile: () => false,
  deleteFile: () => {},
  subscribe: noSubscription,
};

export const noAlerts: AlertsSource = {
  loadAlerts: () => {},
  definitionsFor: () => [],
  legacyAlertsFor: () => [],
  toggleAlertDefinition: () => {},
  removeAlertDefinition: () => {},
  subscribe: noSubscription,
};

let queryFiles: QueryFilesSource = noQueryFiles;
let alerts: AlertsSource = noAlerts;
let version = 0;
const listeners = new Set<() => void>();

function changed(): void {
  version += 1;
  for (const listener of [...listeners]) listener();
}

function provide<S extends { subscribe(listener: () => void): () => void }>(
  source: S,
  install: (next: S) => void,
  isCurrent: () => boolean,
  fallback: S,
): () => void {
  install(source);
  const unsubscribe = source.subscribe(changed);
  changed();
  return () => {
    unsubscribe();
    if (isCurrent()) {
      install(fallback);
      changed();
    }
  };
}

/** The query-file feature registers itself; returns the function that takes it out again. */
export function provideQueryFiles(source: QueryFilesSource): () => void {
  return provide(source, (next) => (queryFiles = next), () => queryFiles === source, noQueryFiles);
}

/** The alert feature registers itself; returns the function that takes it out again. */
export function provideAlerts(source: AlertsSource): () => void {
  return provide(source, (next) => (alerts = next), () => alerts === source, noAlerts);
}

export function queryFilesSource(): QueryFilesSource {
  return queryFiles;
}

export function alertsSource(): AlertsSource {
  return alerts;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Subscribes outside React: called after any change of the query files or the alerts. */
export const subscribeQueryFilesAndAlerts = subscribe;

/** A number that changes whenever the query files or the alerts change; views redraw on it. */
export function useQueryFilesAndAlertsVersion(): number {
  return useSyncExternalStore(subscribe, () => version);
}
