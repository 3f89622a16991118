import { alertStore } from "./alert-store";
import { installAlerts } from "./register";

export { AlertsView } from "./AlertsView";
export { TriggeredAlertsView } from "./TriggeredAlertsView";
export { MessageDetailsDialog } from "./MessageDetailsDialog";
export { alertStore, createAlertStore, type AlertStore } from "./alert-store";
export type { AlertDefinition, LegacyAlert, TriggeredAlert } from "./types";

// The application has one alert store; its check and navigator view register when the views load.
installAlerts(alertStore);
