import { beforeEach, describe, expect, it } from "vitest";
import {
  columnLayoutKey,
  defaultColumnLayout,
  restoreColumnLayout,
  virtualCellValue,
  withColumnMoved,
  withVirtualColumn,
  type ColumnLayout,
  type VirtualColumn,
} from "./columns";
import {
  addVirtualColumn,
  loadColumnLayout,
  moveColumn,
  resetColumnLayout,
  tabState,
  toggleColumnVisibility,
} from "./store";
import { message } from "./test-messages";

const column = (type: VirtualColumn["type"], expression: string): VirtualColumn => ({ id: "c1", label: "Col", type, expression });
const ids = (layout: ColumnLayout) => layout.columns.map((entry) => (entry.kind === "builtin" ? entry.columnId : entry.column.id));

describe("virtualCellValue", () => {
  const items = message({ value: '{"items":[1,{"a":2}],"user":{"name":"Ann","age":30.0,"nick":null},"n":{"0":"zero"}}' });
  it.each([
    ["items.1", items, '{"a":2}'],
    ["items.0", items, "1"],
    ["items.5", items, ""],
    ["user.name", items, "Ann"],
    ["user.age", items, "30"],
    ["user.nick", items, "null"],
    ["user.missing", items, ""],
    ["user.name.first", items, ""],
    ["n.0", items, ""],
    ["items.1", message({ value: "not json" }), ""],
  ])("the path %s shows %j", (path, subject, expected) => {
    expect(virtualCellValue(column("jsonPath", path), subject)).toBe(expected);
  });

  it("shows the first header of the key, or nothing", () => {
    const subject = message({ headers: [{ key: "trace", value: "first" }, { key: "trace", value: "second" }] });
    expect(virtualCellValue(column("header", "trace"), subject)).toBe("first");
    expect(virtualCellValue(column("header", "Trace"), subject)).toBe("");
  });
});

describe("column layouts", () => {
  it("places a new user column just before the value column, or at the end without one", () => {
    expect(ids(withVirtualColumn(defaultColumnLayout, column("header", "x")))).toEqual([
      "timestamp", "offset", "key", "badges", "partition", "c1", "value",
    ]);
    const withoutValue: ColumnLayout = { columns: defaultColumnLayout.columns.slice(0, 2) };
    expect(ids(withVirtualColumn(withoutValue, column("header", "x")))).toEqual(["timestamp", "offset", "c1"]);
  });

  it("does not move a column past either end", () => {
    expect(withColumnMoved(defaultColumnLayout, 0, "up")).toBe(defaultColumnLayout);
    expect(withColumnMoved(defaultColumnLayout, 5, "down")).toBe(defaultColumnLayout);
    expect(ids(withColumnMoved(defaultColumnLayout, 1, "up")).slice(0, 2)).toEqual(["offset", "timestamp"]);
  });

  it("appends a missing builtin hidden and keeps a stored user column where it was", () => {
    const restored = restoreColumnLayout({
      columns: [
        { kind: "builtin", columnId: "value", visible: true },
        { kind: "virtual", column: { id: "u", label: "User", type: "jsonPath", expression: "user.id" }, visible: true },
        { kind: "builtin", columnId: "timestamp", visible: false },
        { kind: "builtin", columnId: "offset", visible: true },
        { kind: "builtin", columnId: "key", visible: true },
        { kind: "builtin", columnId: "badges", visible: true },
      ],
    });
    expect(ids(restored!)).toEqual(["value", "u", "timestamp", "offset", "key", "badges", "partition"]);
    expect(restored!.columns[6]).toEqual({ kind: "builtin", columnId: "partition", visible: false });
  });

  it.each([["not an object", "x"], ["no columns list", { other: [] }], ["columns not a list", { columns: {} }]])(
    "ignores a stored layout with %s",
    (_name, stored) => {
      expect(restoreColumnLayout(stored)).toBeNull();
    },
  );

  it("drops stored entries that do not read instead of showing broken columns", () => {
    const restored = restoreColumnLayout({
      columns: [{ kind: "builtin", columnId: "nope" }, { kind: "virtual", column: { id: "u", label: " ", type: "jsonPath", expression: "a" } }, 7],
    });
    expect(ids(restored!)).toEqual(ids(defaultColumnLayout));
  });
});

describe("stored column layouts", () => {
  const key = columnLayoutKey("c-1", "orders");
  beforeEach(() => localStorage.clear());

  it("stores every change at once under the cluster and topic, members in their order", () => {
    addVirtualColumn("tab-a", "c-1", "orders", { id: "u", label: "User", type: "header", expression: "user" });
    toggleColumnVisibility("tab-a", "c-1", "orders", 0);
    const stored = localStorage.getItem("kafka-columns-c-1:orders")!;
    expect(stored.startsWith('{"columns":[{"kind":"builtin","columnId":"timestamp","visible":false}')).toBe(true);
    expect(stored).toContain('{"kind":"virtual","column":{"id":"u","label":"User","type":"header","expression":"user"},"visible":true}');
  });

  it("loads what another tab of the topic stored, and reset brings back the default and deletes the key", () => {
    moveColumn("tab-b", "c-1", "orders", 1, "up");
    loadColumnLayout("tab-c", "c-1", "orders");
    expect(ids(tabState("tab-c").columns).slice(0, 2)).toEqual(["offset", "timestamp"]);
    resetColumnLayout("tab-c", "c-1", "orders");
    expect(tabState("tab-c").columns).toEqual(defaultColumnLayout);
    expect(localStorage.getItem(key)).toBeNull();
  });

  it("keeps the current layout when the stored text is not JSON", () => {
    localStorage.setItem(key, "{broken");
    loadColumnLayout("tab-d", "c-1", "orders");
    expect(tabState("tab-d").columns).toBe(defaultColumnLayout);
  });
});
