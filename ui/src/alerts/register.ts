import { provideAlerts, type AlertsSource } from "@/clusters";
import { setAlertCheck } from "@/events";
import { createAlertCheck } from "./alert-check";
import type { AlertStore } from "./alert-store";

/** What the navigator and the connect flow see of the alerts. */
export function alertsSourceOf(alerts: AlertStore): AlertsSource {
  return {
    loadAlerts: (clusterId) => alerts.loadAlerts(clusterId),
    definitionsFor: (clusterId) => {
      const triggered = alerts.getState().triggeredAlerts.get(clusterId) ?? [];
      return (alerts.getState().alertDefinitions.get(clusterId) ?? []).map((d) => {
        const mine = triggered.filter((t) => t.alertId === d.id);
        return {
          id: d.id, name: d.name, enabled: d.enabled, sourceQueryFileId: d.sourceQueryFileId,
          triggeredCount: mine.length, unreadCount: mine.filter((t) => !t.isRead).length,
        };
      });
    },
    legacyAlertsFor: (clusterId) => (alerts.getState().alerts.get(clusterId) ?? []).map(({ id, name, enabled }) => ({ id, name, enabled })),
    toggleAlertDefinition: (clusterId, alertId) => alerts.toggleAlertDefinition(clusterId, alertId),
    removeAlertDefinition: (clusterId, alertId) => alerts.removeAlertDefinition(clusterId, alertId),
    subscribe: (listener) => alerts.subscribe(listener),
  };
}

/** Registers the alert check with the live-event intake and the alerts with the navigator; returns the undo. */
export function installAlerts(alerts: AlertStore): () => void {
  const removeCheck = setAlertCheck(createAlertCheck(alerts));
  const removeSource = provideAlerts(alertsSourceOf(alerts));
  return () => {
    removeCheck();
    removeSource();
  };
}
