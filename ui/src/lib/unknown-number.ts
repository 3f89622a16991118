// Numbers the backend could not read arrive as null: shown as unknown, never
// as 0. A total that misses parts carries the sum of the parts it has.

const plain = (n: number) => String(n);

export const UNKNOWN_TEXT = "Unknown";
export const PARTIAL_LAG_TITLE = "Lag of some partitions is unknown";
export const PARTIAL_COUNT_TITLE = "Count of some partitions is unknown";

export function formatKnown(value: number | null | undefined, format: (n: number) => string = plain): string {
  return value === null || value === undefined ? UNKNOWN_TEXT : format(value);
}

export function formatPartialTotal(
  total: number | null,
  complete: boolean | undefined,
  format: (n: number) => string = plain,
  partialTitle: string = PARTIAL_LAG_TITLE,
): { text: string; title?: string } {
  if (total === null || total === undefined) return { text: UNKNOWN_TEXT };
  if (complete === false) return { text: `${format(total)}+`, title: partialTitle };
  return { text: format(total) };
}
