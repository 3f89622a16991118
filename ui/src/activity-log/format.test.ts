import { describe, expect, it } from "vitest";
import { detailsTime, entryCopyText, formatDuration, listTime } from "./format";

// A local time, so the expected texts hold in every time zone.
const local = new Date(2026, 11, 14, 9, 5, 3, 7).toISOString();

describe("time and duration formats", () => {
  it("shows list times as hours, minutes, seconds and milliseconds in German notation", () => {
    expect(listTime(local)).toBe("09:05:03,007");
  });

  it("shows the details time with the German date first", () => {
    expect(detailsTime(local)).toBe("14.12.2026, 09:05:03,007");
  });

  it.each([
    [0, "0ms"],
    [999, "999ms"],
    [1000, "1.00s"],
    [1234, "1.23s"],
    [1500, "1.50s"],
  ])("shows a duration of %i as %s", (durationMs, text) => {
    expect(formatDuration(durationMs)).toBe(text);
  });

  it("copies an entry with the German level name and its details after an empty line", () => {
    const text = entryCopyText({
      id: "1",
      timestamp: local,
      source: "ovrel",
      level: "warning",
      message: "Consumer lag rising",
      category: "consumer",
      durationMs: 1500,
      details: "lag 1200",
    });
    expect(text).toBe(
      [
        "Timestamp: 14.12.2026, 09:05:03,007",
        "Level: Warnung",
        "Message: Consumer lag rising",
        "Category: consumer",
        "Duration: 1.50s",
        "",
        "Details:",
        "lag 1200",
      ].join("\n"),
    );
  });
});
