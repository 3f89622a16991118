export { useBackendEvents } from "./use-backend-events";
export { NotificationLimiter } from "./notification-limiter";
export {
  setAlertCheck,
  setTopicBrowserSink,
  type AlertCheck,
  type RecordedAlert,
  type TopicBrowserSink,
} from "./intake-hooks";
