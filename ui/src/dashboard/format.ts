// Small display rules shared by the dashboard views.

/** A number with the digit grouping of the user's locale. */
export function grouped(value: number): string {
  return value.toLocaleString();
}

export type GroupStateTone = "green" | "yellow" | "red" | "muted";

/** The colour of a consumer group's state, by its letters alone and case ignored. */
export function groupStateTone(state: string): GroupStateTone {
  const letters = state.toLowerCase().replace(/[^a-z]/g, "");
  if (letters === "stable") return "green";
  if (letters === "preparingrebalance" || letters === "completingrebalance") return "yellow";
  if (letters === "empty" || letters === "dead") return "red";
  return "muted";
}

export const toneClasses: Readonly<Record<GroupStateTone, string>> = {
  green: "border-green-500/50 text-green-600 dark:text-green-400",
  yellow: "border-yellow-500/50 text-yellow-600 dark:text-yellow-400",
  red: "border-red-500/50 text-red-600 dark:text-red-400",
  muted: "text-muted-foreground",
};
