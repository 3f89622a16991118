export const LOG_LEVELS = ["debug", "info", "warning", "error"] as const;
export type LogLevel = (typeof LOG_LEVELS)[number];

export interface ActivityLogEntry {
  readonly id: string;
  /** RFC 3339 text in UTC with milliseconds: the moment the entry was added. */
  readonly timestamp: string;
  /** The tool id of the store that holds it. */
  readonly source: string;
  readonly level: LogLevel;
  readonly message: string;
  readonly details?: string;
  readonly category?: string;
  readonly durationMs?: number;
}

export interface LogOptions {
  readonly details?: string;
  readonly category?: string;
  readonly durationMs?: number;
}

export interface NewLogEntry extends LogOptions {
  readonly level: LogLevel;
  readonly message: string;
}

export interface ActivityLogFilter {
  /** Levels shown; an empty list shows all. */
  readonly levels: readonly LogLevel[];
  /** Categories shown; an empty list shows all. */
  readonly categories: readonly string[];
}

export const DEFAULT_LEVELS: readonly LogLevel[] = ["info", "warning", "error"];

export const defaultFilter: ActivityLogFilter = { levels: DEFAULT_LEVELS, categories: [] };

export const levelNames: Readonly<Record<LogLevel, string>> = {
  debug: "Debug",
  info: "Information",
  warning: "Warnung",
  error: "Fehler",
};

export const levelButtonLabels: Readonly<Record<LogLevel, string>> = {
  debug: "Debug",
  info: "Info",
  warning: "Warning",
  error: "Error",
};

export function isLogLevel(value: unknown): value is LogLevel {
  return LOG_LEVELS.includes(value as LogLevel);
}
