import { describe, expect, it } from "vitest";
import type { ActivityLogEntry } from "./entry";
import { exportFileName, exportText } from "./export";

const now = new Date("2026-12-14T08:05:03.123Z");
const rule = "=".repeat(80);

describe("the export text", () => {
  it("lists each entry with its category, duration and details lines indented by four spaces", () => {
    const entries: ActivityLogEntry[] = [
      {
        id: "1",
        timestamp: "2026-12-14T08:00:00.000Z",
        source: "ovrel",
        level: "error",
        message: "publish_message failed",
        category: "api",
        durationMs: 42,
        details: "Broker: Not leader\nfor partition",
      },
      { id: "2", timestamp: "2026-12-14T08:00:01.500Z", source: "ovrel", level: "info", message: "Connected" },
    ];
    expect(exportText("ovrel", entries, now).split("\n")).toEqual([
      rule,
      "Activity Log Export",
      "Tool: ovrel",
      "Exported: 2026-12-14T08:05:03.123Z",
      "Entries: 2",
      rule,
      "",
      "[2026-12-14T08:00:00.000Z] [ERROR] publish_message failed",
      "  Category: api",
      "  Duration: 42ms",
      "  Details:",
      "    Broker: Not leader",
      "    for partition",
      "",
      "[2026-12-14T08:00:01.500Z] [INFO] Connected",
      "",
      rule,
      "End of Export",
      rule,
    ]);
  });

  it("writes a duration of 0 ms, which is a measured duration", () => {
    const entry: ActivityLogEntry = { id: "1", timestamp: "t", source: "ovrel", level: "info", message: "m", durationMs: 0 };
    expect(exportText("ovrel", [entry], now)).toContain("\n  Duration: 0ms\n");
  });

  it("names the file after the tool and the time, with colons and dots replaced", () => {
    expect(exportFileName("ovrel", now)).toBe("activity-log-ovrel-2026-12-14T08-05-03-123Z.txt");
  });
});
