/** The lines of `before` that an edit turning it into `after` touched, as a 1-based inclusive range. */
export function touchedLines(before: string, after: string): { startLine: number; endLine: number } {
  const a = before.split("\n");
  const b = after.split("\n");
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start++;
  // Text added after the last line was typed on that line.
  start = Math.min(start, a.length - 1);
  let endA = a.length - 1;
  let endB = b.length - 1;
  while (endA >= start && endB >= start && a[endA] === b[endB]) {
    endA--;
    endB--;
  }
  return { startLine: start + 1, endLine: Math.max(start, endA) + 1 };
}
