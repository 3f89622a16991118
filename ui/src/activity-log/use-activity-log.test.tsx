import { describe, expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { createActivityLogStore } from "./store";
import { useActivityLog } from "./use-activity-log";

describe("the logging hook", () => {
  it("adds one entry per call with its level and options, and shows the entries it added", () => {
    const store = createActivityLogStore("ovrel");
    const { result } = renderHook(() => useActivityLog(store));
    act(() => {
      result.current.info("Connected to cluster \"prod\"", { category: "connection", durationMs: 120 });
      result.current.warning("Connection to cluster \"prod\" cancelled");
      result.current.log("debug", "Health check OK: prod", { details: "Latency: 4ms" });
    });
    expect(result.current.entries.toArray().map(({ level, message, category, durationMs, details }) => ({ level, message, category, durationMs, details }))).toEqual([
      { level: "info", message: "Connected to cluster \"prod\"", category: "connection", durationMs: 120, details: undefined },
      { level: "warning", message: "Connection to cluster \"prod\" cancelled", category: undefined, durationMs: undefined, details: undefined },
      { level: "debug", message: "Health check OK: prod", category: undefined, durationMs: undefined, details: "Latency: 4ms" },
    ]);
  });

  it("redraws a view on new entries only once the view has read them", () => {
    const store = createActivityLogStore("ovrel");
    let writerDrawings = 0;
    let readerDrawings = 0;
    renderHook(() => (writerDrawings++, useActivityLog(store)));
    const reader = renderHook(() => (readerDrawings++, useActivityLog(store).entries.length));
    const readerBefore = readerDrawings;
    act(() => {
      store.getState().addEntry({ level: "info", message: "one" });
    });
    act(() => {
      store.getState().addEntry({ level: "info", message: "two" });
    });
    expect(writerDrawings).toBe(1);
    expect(readerDrawings - readerBefore).toBe(2);
    expect(reader.result.current).toBe(2);
  });

  it("toggles the panel and keeps its writers across redraws", () => {
    const store = createActivityLogStore("ovrel");
    const { result } = renderHook(() => useActivityLog(store));
    const { info } = result.current;
    act(() => result.current.togglePanel());
    expect(result.current.isPanelOpen).toBe(true);
    expect(result.current.info).toBe(info);
  });
});
