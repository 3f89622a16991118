// Helpers for the navigator tests: a fresh fake backend and tree, small in-memory query files and
// alerts, and the navigator itself on screen.
import type { ComponentType } from "react";
import { onTestFinished, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import { VirtuosoMockContext } from "react-virtuoso";
import userEvent from "@testing-library/user-event";
import { setConnectionState } from "@/clusters/cluster-store";
import {
  provideAlerts,
  provideQueryFiles,
  type AlertDefinitionSummary,
  type AlertsSource,
  type LegacyAlertSummary,
  type QueryFilesSource,
  type QueryFileSummary,
  type RenameQueryFileDialogProps,
} from "@/clusters/query-files-and-alerts";
import { savedClusters, startFakeBackend, type FakeBackend } from "@/clusters/test-backend";
import type { ClusterRecord } from "@/clusters/cluster-store";
import { ClusterNavigator } from "./ClusterNavigator";
import { resetNavigatorTree } from "./tree-state";

export function startNavigatorTest(): FakeBackend {
  const backend = startFakeBackend();
  resetNavigatorTree();
  onTestFinished(resetNavigatorTree);
  return backend;
}

/** Marks clusters connected, as a successful connect would. */
export function markConnected(...clusterIds: string[]): void {
  for (const clusterId of clusterIds) {
    setConnectionState(clusterId, { clusterId, status: "connected", connectedAt: "2026-01-01T00:00:00.000Z", brokerCount: 1, controllerId: 1 });
  }
}

export function showNavigator(...clusters: ClusterRecord[]) {
  return showNavigatorIn(10_000, ...clusters);
}

/** The navigator in a view of the given height: jsdom lays nothing out, so the windowed rows are told. */
export function showNavigatorIn(viewportHeight: number, ...clusters: ClusterRecord[]) {
  if (clusters.length > 0) savedClusters(...clusters);
  const onAddCluster = vi.fn();
  const onEditCluster = vi.fn<(clusterId: string) => void>();
  const user = userEvent.setup();
  const view = render(<ClusterNavigator onAddCluster={onAddCluster} onEditCluster={onEditCluster} />, {
    wrapper: ({ children }) => (
      <VirtuosoMockContext.Provider value={{ viewportHeight, itemHeight: 34 }}>{children}</VirtuosoMockContext.Provider>
    ),
  });
  return { user, onAddCluster, onEditCluster, view };
}

/** Query files kept in memory, with the store's limit of ten per cluster. */
export class FakeQueryFiles implements QueryFilesSource {
  readonly files = new Map<string, QueryFileSummary[]>();
  readonly loaded: string[] = [];
  RenameDialog?: ComponentType<RenameQueryFileDialogProps>;
  private readonly listeners = new Set<() => void>();
  private next = 0;

  constructor(initial: Record<string, QueryFileSummary[]> = {}) {
    for (const [clusterId, files] of Object.entries(initial)) this.files.set(clusterId, [...files]);
    onTestFinished(provideQueryFiles(this));
  }

  loadFiles = (clusterId: string) => void this.loaded.push(clusterId);
  filesFor = (clusterId: string) => this.files.get(clusterId) ?? [];
  canCreateFile = (clusterId: string) => this.filesFor(clusterId).length < 10;
  createFile = (clusterId: string) => {
    if (!this.canCreateFile(clusterId)) return undefined;
    const file = { id: `qf-${++this.next}`, name: `query-${this.next}`, hasAlerts: false };
    this.change(clusterId, [...this.filesFor(clusterId), file]);
    return file;
  };
  renameFile = (clusterId: string, fileId: string, newName: string) => {
    if (!/^[A-Za-z0-9_-]{1,50}$/.test(newName)) return false;
    this.change(clusterId, this.filesFor(clusterId).map((file) => (file.id === fileId ? { ...file, name: newName } : file)));
    return true;
  };
  deleteFile = (clusterId: string, fileId: string) => this.change(clusterId, this.filesFor(clusterId).filter((file) => file.id !== fileId));
  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  change(clusterId: string, files: QueryFileSummary[]): void {
    this.files.set(clusterId, files);
    for (const listener of this.listeners) listener();
  }
}

export class FakeAlerts implements AlertsSource {
  readonly definitions = new Map<string, AlertDefinitionSummary[]>();
  readonly legacy = new Map<string, LegacyAlertSummary[]>();
  private readonly listeners = new Set<() => void>();

  constructor(definitions: Record<string, AlertDefinitionSummary[]> = {}, legacy: Record<string, LegacyAlertSummary[]> = {}) {
    for (const [clusterId, list] of Object.entries(definitions)) this.definitions.set(clusterId, [...list]);
    for (const [clusterId, list] of Object.entries(legacy)) this.legacy.set(clusterId, [...list]);
    onTestFinished(provideAlerts(this));
  }

  loadAlerts = () => {};
  definitionsFor = (clusterId: string) => this.definitions.get(clusterId) ?? [];
  legacyAlertsFor = (clusterId: string) => this.legacy.get(clusterId) ?? [];
  toggleAlertDefinition = (clusterId: string, alertId: string) =>
    this.change(clusterId, this.definitionsFor(clusterId).map((alert) => (alert.id === alertId ? { ...alert, enabled: !alert.enabled } : alert)));
  removeAlertDefinition = (clusterId: string, alertId: string) =>
    this.change(clusterId, this.definitionsFor(clusterId).filter((alert) => alert.id !== alertId));
  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  private change(clusterId: string, list: AlertDefinitionSummary[]): void {
    this.definitions.set(clusterId, list);
    for (const listener of this.listeners) listener();
  }
}

export function anAlert(id: string, fields: Partial<AlertDefinitionSummary> = {}): AlertDefinitionSummary {
  return { id, name: id, enabled: true, triggeredCount: 0, unreadCount: 0, ...fields };
}

/**
 * The rows drawn one level below the named row, in order (the action button's too). The tree draws its
 * rows flat, so a row's children are the deeper rows that follow it up to the next row of its level.
 */
export function childRows(name: string | { readonly id: string }): HTMLElement[] {
  const rows = [...document.querySelectorAll<HTMLElement>("[data-tree-level]")];
  const parent =
    typeof name === "string" ? screen.getByRole("treeitem", { name }) : document.querySelector<HTMLElement>(`[data-node-id="${name.id}"]`)!;
  const at = rows.findIndex((row) => row.contains(parent));
  if (at < 0) throw new Error(`no row for ${name}`);
  const level = Number(rows[at]!.dataset.treeLevel);
  const children: HTMLElement[] = [];
  for (const row of rows.slice(at + 1)) {
    const rowLevel = Number(row.dataset.treeLevel);
    if (rowLevel <= level) break;
    if (rowLevel === level + 1) children.push(row);
  }
  return children;
}

/** The treeitem of each row one level below the named row. */
export const childItems = (name: string | { readonly id: string }) => childRows(name).flatMap((row) => [...row.querySelectorAll<HTMLElement>("[role=treeitem]")]);

/** Waits for the named treeitem among the rows one level below the named parent. */
export const findChildItem = (parent: string | { readonly id: string }, name: string) =>
  waitFor(() => {
    const found = childItems(parent).find((element) => element.getAttribute("aria-label") === name);
    if (!found) throw new Error(`no ${name} under ${JSON.stringify(parent)}`);
    return found;
  });
