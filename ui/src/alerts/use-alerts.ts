import { useStoreState } from "@/state/store";
import { alertStore } from "./alert-store";
import type { AlertDefinition, TriggeredAlert } from "./types";

const none: readonly never[] = [];

export function useAlertDefinitions(clusterId: string): readonly AlertDefinition[] {
  return useStoreState(alertStore.store, (s) => s.alertDefinitions.get(clusterId) ?? none);
}

export function useTriggeredAlerts(clusterId: string): readonly TriggeredAlert[] {
  return useStoreState(alertStore.store, (s) => s.triggeredAlerts.get(clusterId) ?? none);
}
