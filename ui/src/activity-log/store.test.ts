import { describe, expect, it } from "vitest";
import { createActivityLogStore } from "./store";

function numberedStore(maxEntries?: number) {
  let next = 0;
  return createActivityLogStore("ovrel", {
    maxEntries,
    newId: () => `e${++next}`,
    now: () => new Date("2026-01-05T10:00:00.000Z"),
  });
}

describe("the activity-log store", () => {
  it("stamps an added entry with an id, the time and its tool id, leaving out options not given", () => {
    const store = numberedStore();
    store.getState().addEntry({ level: "info", message: "Connected", category: "connection" });
    expect(store.getState().entries.toArray()).toEqual([
      { id: "e1", timestamp: "2026-01-05T10:00:00.000Z", source: "ovrel", level: "info", message: "Connected", category: "connection" },
    ]);
  });

  it("drops the first entry when the 5,001st is added", () => {
    const store = numberedStore();
    for (let i = 0; i < 5001; i++) store.getState().addEntry({ level: "info", message: `m${i}` });
    const { entries } = store.getState();
    expect(entries).toHaveLength(5000);
    expect(entries.at(0)?.message).toBe("m1");
    expect(entries.at(4999)?.message).toBe("m5000");
  });

  it("clears the selection when the selected entry falls out of the limit, and keeps it otherwise", () => {
    const store = numberedStore(2);
    store.getState().addEntry({ level: "info", message: "a" });
    store.getState().addEntry({ level: "info", message: "b" });
    store.getState().selectEntry("e2");
    store.getState().addEntry({ level: "info", message: "c" });
    expect(store.getState().selectedEntryId).toBe("e2");
    store.getState().addEntry({ level: "info", message: "d" });
    expect(store.getState().selectedEntryId).toBeNull();
  });

  it("clears entries and the selection together", () => {
    const store = numberedStore();
    store.getState().addEntry({ level: "error", message: "failed" });
    store.getState().selectEntry("e1");
    store.getState().clearEntries();
    expect(store.getState()).toMatchObject({ selectedEntryId: null });
    expect(store.getState().entries.length).toBe(0);
  });

  it("replaces only the given part of the filter", () => {
    const store = numberedStore();
    store.getState().setFilter({ categories: ["api"] });
    expect(store.getState().filter).toEqual({ levels: ["info", "warning", "error"], categories: ["api"] });
  });
});
