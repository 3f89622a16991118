import { describe, expect, it } from "vitest";
import { formatFileDate, formatRelativeTime } from "./time-format";

describe("formatRelativeTime", () => {
  const now = new Date("2024-12-20T12:00:00.000Z");
  const ago = (ms: number) => new Date(now.getTime() - ms).toISOString();
  it.each([
    [59_000, "just now"],
    [61_000, "1m ago"],
    [(23 * 60 + 59) * 60_000, "23h ago"],
    [6 * 86_400_000, "6d ago"],
  ])("writes a time %i ms ago as %s", (ms, text) => {
    expect(formatRelativeTime(ago(ms), now)).toBe(text);
  });

  it("writes a time seven days ago as its date", () => {
    const time = ago(7 * 86_400_000);
    expect(formatRelativeTime(time, now)).toBe(formatFileDate(time));
    expect(formatFileDate(time)).toMatch(/^\d\d\.\d\d\.2024, \d\d:\d\d$/);
  });
});
