import { levelNames, type ActivityLogEntry } from "./entry";

const two = (value: number) => String(value).padStart(2, "0");
const three = (value: number) => String(value).padStart(3, "0");

/** Local time for the list, in German notation: 09:05:03,123. */
export function listTime(timestamp: string): string {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return timestamp;
  return `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())},${three(date.getMilliseconds())}`;
}

/** Local date and time for the details pane: 14.12.2026, 09:05:03,123. */
export function detailsTime(timestamp: string): string {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return timestamp;
  const day = `${two(date.getDate())}.${two(date.getMonth() + 1)}.${date.getFullYear()}`;
  return `${day}, ${listTime(timestamp)}`;
}

/** 999 gives "999ms", 1234 gives "1.23s". */
export function formatDuration(durationMs: number): string {
  if (durationMs < 1000) return `${durationMs}ms`;
  return `${(durationMs / 1000).toFixed(2)}s`;
}

/** The text the details pane's copy button puts on the clipboard. */
export function entryCopyText(entry: ActivityLogEntry): string {
  const lines = [
    `Timestamp: ${detailsTime(entry.timestamp)}`,
    `Level: ${levelNames[entry.level]}`,
    `Message: ${entry.message}`,
  ];
  if (entry.category) lines.push(`Category: ${entry.category}`);
  if (entry.durationMs !== undefined) lines.push(`Duration: ${formatDuration(entry.durationMs)}`);
  if (entry.details) lines.push("", "Details:", entry.details);
  return lines.join("\n");
}
