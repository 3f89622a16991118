import { readStoredJson, writeStored } from "@/state/local-storage";
import { createStore, type Store } from "@/state/store";
import { syncDefinitionsFromFile, withReadMark, withTriggeredAlert } from "./alert-lists";
import { restoreDefinitions, restoreLegacyAlerts, restoreTriggeredAlerts } from "./restore";
import type { AlertDefinition, LegacyAlert, TriggeredAlert } from "./types";

export const LEGACY_ALERTS_PREFIX = "kafka-alerts";
export const TRIGGERED_ALERTS_PREFIX = "kafka-triggered-alerts";
export const ALERT_DEFINITIONS_PREFIX = "kafka-alert-definitions";

export interface AlertStoreState {
  readonly alerts: ReadonlyMap<string, readonly LegacyAlert[]>;
  readonly triggeredAlerts: ReadonlyMap<string, readonly TriggeredAlert[]>;
  readonly alertDefinitions: ReadonlyMap<string, readonly AlertDefinition[]>;
}

export type AlertDefinitionChanges = Partial<Pick<AlertDefinition, "name" | "topicName" | "conditions" | "offset" | "whereCondition" | "enabled">>;

export interface AlertStoreOptions {
  readonly now?: () => Date;
  readonly newId?: () => string;
  /** Defers the write of triggered alerts, so a burst of matches in one frame is stored once. */
  readonly deferWrite?: (write: () => void) => void;
}

const storageKey = (prefix: string, clusterId: string) => `${prefix}-${clusterId}`;

function withList<T>(map: ReadonlyMap<string, readonly T[]>, clusterId: string, list: readonly T[]): ReadonlyMap<string, readonly T[]> {
  const next = new Map(map);
  next.set(clusterId, list);
  return next;
}

export function createAlertStore(options: AlertStoreOptions = {}) {
  const now = () => (options.now ?? (() => new Date()))().toISOString();
  const newId = options.newId ?? (() => crypto.randomUUID());
  const deferWrite = options.deferWrite ?? queueMicrotask;
  const store: Store<AlertStoreState> = createStore<AlertStoreState>(() => ({
    alerts: new Map(),
    triggeredAlerts: new Map(),
    alertDefinitions: new Map(),
  }));
  const pendingTriggeredWrites = new Set<string>();

  const definitionsOf = (clusterId: string) => store.getState().alertDefinitions.get(clusterId) ?? [];
  const triggeredOf = (clusterId: string) => store.getState().triggeredAlerts.get(clusterId) ?? [];

  function setDefinitions(clusterId: string, list: readonly AlertDefinition[]): void {
    store.setState({ alertDefinitions: withList(store.getState().alertDefinitions, clusterId, list) });
    writeStored(storageKey(ALERT_DEFINITIONS_PREFIX, clusterId), JSON.stringify(list));
  }

  function writeTriggered(clusterId: string): void {
    writeStored(storageKey(TRIGGERED_ALERTS_PREFIX, clusterId), JSON.stringify(triggeredOf(clusterId)));
  }

  function setTriggered(clusterId: string, list: readonly TriggeredAlert[], deferred = false): void {
    store.setState({ triggeredAlerts: withList(store.getState().triggeredAlerts, clusterId, list) });
    if (!deferred) {
      writeTriggered(clusterId);
      return;
    }
    if (pendingTriggeredWrites.has(clusterId)) return;
    pendingTriggeredWrites.add(clusterId);
    deferWrite(() => {
      if (pendingTriggeredWrites.delete(clusterId)) writeTriggered(clusterId);
    });
  }

  function changeDefinition(clusterId: string, alertId: string, change: (d: AlertDefinition) => AlertDefinition): void {
    const list = definitionsOf(clusterId);
    if (!list.some((d) => d.id === alertId)) return;
    setDefinitions(clusterId, list.map((d) => (d.id === alertId ? { ...change(d), updatedAt: now() } : d)));
  }

  return {
    store,
    getState: () => store.getState(),
    subscribe: (listener: () => void) => store.subscribe(listener),
    loadAlerts(clusterId: string): void {
      // Matches recorded this frame must reach storage before it is read back.
      if (pendingTriggeredWrites.delete(clusterId)) writeTriggered(clusterId);
      const state = store.getState();
      store.setState({
        alerts: withList(state.alerts, clusterId, restoreLegacyAlerts(readStoredJson(storageKey(LEGACY_ALERTS_PREFIX, clusterId)))),
        triggeredAlerts: withList(state.triggeredAlerts, clusterId,
          restoreTriggeredAlerts(readStoredJson(storageKey(TRIGGERED_ALERTS_PREFIX, clusterId)), clusterId)),
        alertDefinitions: withList(state.alertDefinitions, clusterId,
          restoreDefinitions(readStoredJson(storageKey(ALERT_DEFINITIONS_PREFIX, clusterId)))),
      });
    },
    addAlertDefinition(definition: AlertDefinition): void {
      setDefinitions(definition.clusterId, [...definitionsOf(definition.clusterId), definition]);
    },
    updateAlertDefinition(clusterId: string, alertId: string, changes: AlertDefinitionChanges): void {
      changeDefinition(clusterId, alertId, (d) => ({ ...d, ...changes }));
    },
    toggleAlertDefinition(clusterId: string, alertId: string): void {
      changeDefinition(clusterId, alertId, (d) => ({ ...d, enabled: !d.enabled }));
    },
    removeAlertDefinition(clusterId: string, alertId: string): void {
      const list = definitionsOf(clusterId);
      if (list.some((d) => d.id === alertId)) setDefinitions(clusterId, list.filter((d) => d.id !== alertId));
    },
    getAlertDefinitionsForFile(clusterId: string, fileId: string): readonly AlertDefinition[] {
      return definitionsOf(clusterId).filter((d) => d.sourceQueryFileId === fileId);
    },
    syncAlertsFromFile(clusterId: string, fileId: string, text: string): void {
      const result = syncDefinitionsFromFile(definitionsOf(clusterId), clusterId, fileId, text, now(), () => `alert-${newId()}`);
      if (!result.ok) {
        console.warn("DSL parse errors during alert sync:", result.errors);
        return;
      }
      setDefinitions(clusterId, result.definitions);
    },
    addTriggeredAlert(alert: TriggeredAlert): void {
      setTriggered(alert.clusterId, withTriggeredAlert(triggeredOf(alert.clusterId), alert), true);
    },
    markAsRead(clusterId: string, triggeredId: string): void {
      setTriggered(clusterId, withReadMark(triggeredOf(clusterId), triggeredId));
    },
    newTriggeredId: newId,
    now,
  };
}

export type AlertStore = ReturnType<typeof createAlertStore>;

export const alertStore: AlertStore = createAlertStore();
