import { appActivityLog, type ActivityLogStore, type LogLevel } from "@/activity-log";

export interface EntryOptions {
  readonly details?: string;
  readonly durationMs?: number;
}

export type CategoryLog = Readonly<Record<LogLevel, (message: string, options?: EntryOptions) => void>>;

/**
 * Writes entries of one category straight to the store: the writers never subscribe to the entries,
 * so the views that log do not redraw with every new entry.
 */
export function categoryLog(category: string, store: ActivityLogStore = appActivityLog): CategoryLog {
  const write = (level: LogLevel) => (message: string, options: EntryOptions = {}) =>
    store.getState().addEntry({
      level,
      message,
      category,
      ...(options.details !== undefined && { details: options.details }),
      ...(options.durationMs !== undefined && { durationMs: options.durationMs }),
    });
  return { debug: write("debug"), info: write("info"), warning: write("warning"), error: write("error") };
}

/** Whole milliseconds between two readings of the monotonic clock, the remainder dropped. */
export function elapsedMs(start: number, end: number): number {
  return Math.max(0, Math.floor(end - start));
}

/** The stack trace of a failure raised in the user interface, when it has one. */
export function stackOf(failure: unknown): string | undefined {
  return failure instanceof Error && typeof failure.stack === "string" ? failure.stack : undefined;
}
