import { useMemo, useRef } from "react";
import { useStoreState } from "@/state/store";
import type { LogLevel, LogOptions } from "./entry";
import type { ActivityLogEntries, ActivityLogStore } from "./store";

export interface ActivityLog {
  info(message: string, options?: LogOptions): void;
  warning(message: string, options?: LogOptions): void;
  error(message: string, options?: LogOptions): void;
  log(level: LogLevel, message: string, options?: LogOptions): void;
  readonly entries: ActivityLogEntries;
  clear(): void;
  togglePanel(): void;
  readonly isPanelOpen: boolean;
}

/**
 * How views write to the activity log; the logging functions keep their identity across redraws. A view redraws on
 * new entries only once it has read `entries`: most views only write, and would otherwise redraw on every entry.
 */
export function useActivityLog(store: ActivityLogStore): ActivityLog {
  const readsEntries = useRef(false);
  const entries = useStoreState(store, (state) => (readsEntries.current ? state.entries : null));
  const isPanelOpen = useStoreState(store, (state) => state.isPanelOpen);
  const writers = useMemo(() => {
    const log = (level: LogLevel, message: string, options: LogOptions = {}) =>
      store.getState().addEntry({ level, message, ...options });
    return {
      log,
      info: (message: string, options?: LogOptions) => log("info", message, options),
      warning: (message: string, options?: LogOptions) => log("warning", message, options),
      error: (message: string, options?: LogOptions) => log("error", message, options),
      clear: () => store.getState().clearEntries(),
      togglePanel: () => store.getState().togglePanel(),
    };
  }, [store]);
  return {
    ...writers,
    isPanelOpen,
    get entries() {
      readsEntries.current = true;
      return entries ?? store.getState().entries;
    },
  };
}
