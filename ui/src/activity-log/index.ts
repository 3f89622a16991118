export { ActivityLogPanel } from "./ActivityLogPanel";
export { APP_TOOL_ID, appActivityLog } from "./app-log";
export type { ActivityLogEntry, ActivityLogFilter, LogLevel, LogOptions, NewLogEntry } from "./entry";
export { createActivityLogStore, type ActivityLogState, type ActivityLogStore } from "./store";
export { useActivityLog, type ActivityLog } from "./use-activity-log";
