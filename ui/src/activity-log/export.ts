import type { ActivityLogEntry } from "./entry";

const RULE = "=".repeat(80);

/** The export of all entries, oldest first, as plain text with line feeds. */
export function exportText(toolId: string, entries: Iterable<ActivityLogEntry> & { readonly length: number }, now: Date): string {
  const lines = [
    RULE,
    "Activity Log Export",
    `Tool: ${toolId}`,
    `Exported: ${now.toISOString()}`,
    `Entries: ${entries.length}`,
    RULE,
    "",
  ];
  for (const entry of entries) {
    lines.push(`[${entry.timestamp}] [${entry.level.toUpperCase()}] ${entry.message}`);
    if (entry.category) lines.push(`  Category: ${entry.category}`);
    if (entry.durationMs !== undefined) lines.push(`  Duration: ${entry.durationMs}ms`);
    if (entry.details) {
      lines.push("  Details:");
      for (const line of entry.details.split(/\r?\n/)) lines.push(`    ${line}`);
    }
    lines.push("");
  }
  lines.push(RULE, "End of Export", RULE);
  return lines.join("\n");
}

export function exportFileName(toolId: string, now: Date): string {
  return `activity-log-${toolId}-${now.toISOString().replace(/[:.]/g, "-")}.txt`;
}

/** Offers the text as a plain-text download through an object URL, released at once. */
export function downloadText(fileName: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
  try {
    const link = document.createElement("a");
    link.href = url;
    link.download = fileName;
    link.style.display = "none";
    document.body.append(link);
    link.click();
    link.remove();
  } finally {
    URL.revokeObjectURL(url);
  }
}
