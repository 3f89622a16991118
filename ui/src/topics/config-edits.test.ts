import { describe, expect, it, vi } from "vitest";
import type { ConfigEntry } from "@/backend";
import { applyConfigChanges, changeList, groupConfigEntries, withEdit, withoutEdit, type ConfigChange } from "./config-edits";

const entry = (name: string, value: string, isDefault = true): ConfigEntry => ({ name, value, isDefault });

describe("the change list", () => {
  const entries = [entry("retention.ms", "604800000"), entry("cleanup.policy", "delete")];

  it("lists edits that differ from the current value, in the order first edited", () => {
    let edits = withEdit(new Map(), "cleanup.policy", "compact");
    edits = withEdit(edits, "retention.ms", "1000");
    edits = withEdit(edits, "cleanup.policy", "compact,delete");
    expect(changeList(entries, edits)).toEqual([
      { key: "cleanup.policy", oldValue: "delete", newValue: "compact,delete" },
      { key: "retention.ms", oldValue: "604800000", newValue: "1000" },
    ]);
  });

  it("keeps an edit typed back to the current value pending but counts it as no change", () => {
    const edits = withEdit(withEdit(new Map(), "retention.ms", "1"), "retention.ms", "604800000");
    expect(edits.has("retention.ms")).toBe(true);
    expect(changeList(entries, edits)).toEqual([]);
  });

  it("ignores edits of settings that are not loaded, and reverting drops the edit", () => {
    const edits = withEdit(withEdit(new Map(), "gone.setting", "1"), "retention.ms", "1");
    expect(changeList(entries, edits).map((change) => change.key)).toEqual(["retention.ms"]);
    expect(changeList(entries, withoutEdit(edits, "retention.ms"))).toEqual([]);
  });
});

describe("grouping", () => {
  it("puts entries in catalogue order with Other last, keeping the backend's order within a group", () => {
    const groups = groupConfigEntries([
      entry("x.custom", "1"),
      entry("segment.ms", "1"),
      entry("retention.ms", "1"),
      entry("cleanup.policy", "delete"),
      entry("preallocate", "false"),
    ]);
    expect(groups.map((group) => [group.label, group.entries.map((e) => e.name)])).toEqual([
      ["Retention & Cleanup", ["retention.ms", "cleanup.policy"]],
      ["Segments", ["segment.ms"]],
      ["Advanced", ["preallocate"]],
      ["Other", ["x.custom"]],
    ]);
  });

  it("puts a topic without catalogue names entirely under Other", () => {
    expect(groupConfigEntries([entry("a", "1"), entry("b", "2")]).map((group) => group.id)).toEqual(["other"]);
  });
});

describe("applying changes", () => {
  const changes: ConfigChange[] = [
    { key: "a", oldValue: "1", newValue: "2" },
    { key: "b", oldValue: "1", newValue: "bad" },
    { key: "c", oldValue: "1", newValue: "3" },
  ];

  it("tries every change in order, one at a time, and collects the failures", async () => {
    const order: string[] = [];
    let inFlight = 0;
    const applied = vi.fn();
    const progress = vi.fn();
    const failures = await applyConfigChanges(changes, {
      update: async (change) => {
        inFlight += 1;
        expect(inFlight).toBe(1);
        order.push(change.key);
        await Promise.resolve();
        inFlight -= 1;
        if (change.key === "b") throw { code: "KAFKA_ERROR", message: "Invalid value bad" };
      },
      onProgress: progress,
      onApplied: (change) => applied(change.key),
      onFailed: () => {},
      errorText: (rejection) => (rejection as { message: string }).message,
    });
    expect(order).toEqual(["a", "b", "c"]);
    expect(applied.mock.calls).toEqual([["a"], ["c"]]);
    expect(progress.mock.calls.map(([p]) => `${p.current}/${p.total}`)).toEqual(["1/3", "2/3", "3/3"]);
    expect(failures).toEqual(["b: Invalid value bad"]);
  });
});
