import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { ColumnPanel } from "./ColumnPanel";
import { columnLayoutKey } from "./columns";
import { FilterBar } from "./FilterBar";
import { FilterPanel } from "./FilterPanel";
import { addFilter, addVirtualColumn, prependMessages, tabState, toggleColumnVisibility } from "./store";
import { message } from "./test-messages";

let next = 0;
const newTab = () => `tab-editors-${next++}`;
const button = (name: string | RegExp) => screen.getByRole("button", { name });

function showFilters(tabId: string) {
  const user = userEvent.setup();
  render(
    <>
      <FilterBar tabId={tabId} onOpenDialog={() => {}} />
      <FilterPanel tabId={tabId} open onClose={() => {}} />
    </>,
  );
  return user;
}

function showColumns(tabId: string) {
  const user = userEvent.setup();
  render(<ColumnPanel tabId={tabId} clusterId="c1" topicName="orders" open onClose={() => {}} />);
  return user;
}

describe("the filter editors", () => {
  it("adds a partition filter that shows its chip and hides every message until a number is typed", async () => {
    const tabId = newTab();
    prependMessages(tabId, [message({ partition: 1 }), message({ partition: 2, offset: 1 })]);
    const user = showFilters(tabId);
    expect(screen.getByText("No filters configured")).toBeTruthy();
    await user.click(button("Add Filter"));
    await user.click(screen.getByRole("menuitem", { name: /Partition/ }));
    expect(screen.getByText("0 / 2")).toBeTruthy();
    const field = screen.getByPlaceholderText("Partition number");
    await user.type(field, "2");
    expect(screen.getByText("P2")).toBeTruthy();
    expect(screen.getByText("1 / 2")).toBeTruthy();
    await user.clear(field);
    await user.type(field, "x");
    expect(tabState(tabId).filters[0]).not.toHaveProperty("partition");
  });

  it("toggles a filter from its chip and from its card, and removes it", async () => {
    const tabId = newTab();
    addFilter(tabId, { id: "f1", type: "key", label: "Key", enabled: true, value: "abc", operator: "equals" });
    const user = showFilters(tabId);
    await user.click(button("Key = abc"));
    expect(tabState(tabId).filters[0]!.enabled).toBe(false);
    expect(screen.getByText("disabled")).toBeTruthy();
    expect(screen.getByText("0 of 1 active")).toBeTruthy();
    await user.click(button(/^Key$/));
    expect(tabState(tabId).filters[0]!.enabled).toBe(true);
    await user.click(button("Remove filter"));
    expect(tabState(tabId).filters).toEqual([]);
  });

  it("changes the operator through the picker and reports an invalid pattern", async () => {
    const tabId = newTab();
    addFilter(tabId, { id: "f1", type: "text", label: "Text", enabled: true, value: "(" });
    const user = showFilters(tabId);
    expect(button("Operator").textContent).toBe("contains ▾");
    await user.click(button("Operator"));
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual(["contains", "equals", "starts with", "ends with", "regex"]);
    await user.click(screen.getByRole("menuitem", { name: "regex" }));
    expect(tabState(tabId).filters[0]!.operator).toBe("regex");
    expect(screen.getByRole("alert").textContent).toMatch(/^Invalid regular expression: /);
  });

  it("marks a JSON Path filter that does not parse as invalid in its editor and its chip, and applies it once it parses", async () => {
    const tabId = newTab();
    prependMessages(tabId, [message({ value: '{"status":"ok"}', valueFormat: "json" }), message({ offset: 1, value: '{"status":"error"}', valueFormat: "json" })]);
    addFilter(tabId, { id: "f1", type: "jsonPath", label: "JSON Path", enabled: true, value: "value.status", operator: "equals" });
    const user = showFilters(tabId);
    expect(screen.getByRole("alert").textContent).toMatch(/^Invalid JSON Path expression: /);
    expect(button("value.status").getAttribute("aria-invalid")).toBe("true");
    expect(screen.getByText("2 / 2")).toBeTruthy();
    await user.type(screen.getByPlaceholderText("value.status = 'error'"), " = 'error'");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(button("value.status = 'error'").hasAttribute("aria-invalid")).toBe(false);
    expect(screen.getByText("1 / 2")).toBeTruthy();
  });

  it("offers only visible user columns as filters and turns one into a filter to complete", async () => {
    const tabId = newTab();
    addVirtualColumn(tabId, "c1", "orders", { id: "u1", label: "User", type: "jsonPath", expression: "user.id" });
    addVirtualColumn(tabId, "c1", "orders", { id: "u2", label: "Trace", type: "header", expression: "trace-id" });
    const index = tabState(tabId).columns.columns.findIndex((entry) => entry.kind === "virtual" && entry.column.id === "u2");
    toggleColumnVisibility(tabId, "c1", "orders", index);
    const user = showFilters(tabId);
    await user.click(button("From Column"));
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual(["Useruser.id"]);
    await user.click(screen.getByRole("menuitem"));
    expect(tabState(tabId).filters[0]).toMatchObject({ type: "jsonPath", value: 'value.user.id = ""', operator: "equals" });
  });

  it("does not show From Column without a visible user column", () => {
    showFilters(newTab());
    expect(screen.queryByRole("button", { name: "From Column" })).toBeNull();
  });
});

describe("the column editor", () => {
  beforeEach(() => localStorage.clear());

  it("disables the ends of the list and stores a move at once", async () => {
    const tabId = newTab();
    const user = showColumns(tabId);
    const rows = screen.getAllByRole("listitem");
    expect((within(rows[0]!).getByRole("button", { name: "Move up" }) as HTMLButtonElement).disabled).toBe(true);
    expect((within(rows[5]!).getByRole("button", { name: "Move down" }) as HTMLButtonElement).disabled).toBe(true);
    await user.click(within(rows[0]!).getByRole("button", { name: "Move down" }));
    expect(localStorage.getItem(columnLayoutKey("c1", "orders"))).toContain('[{"kind":"builtin","columnId":"offset"');
    expect(screen.getByText("5 of 6 visible")).toBeTruthy();
  });

  it("adds a trimmed user column before the value column, and not with a blank label", async () => {
    const tabId = newTab();
    const user = showColumns(tabId);
    await user.click(button("Add Column"));
    await user.type(screen.getByPlaceholderText("Column label"), "   ");
    await user.type(screen.getByPlaceholderText("user.name"), "user.id");
    expect((button("Add") as HTMLButtonElement).disabled).toBe(true);
    await user.clear(screen.getByPlaceholderText("Column label"));
    await user.type(screen.getByPlaceholderText("Column label"), "  User id ");
    await user.click(button("Add"));
    const columns = tabState(tabId).columns.columns;
    expect(columns[5]).toMatchObject({ kind: "virtual", visible: true, column: { label: "User id", type: "jsonPath", expression: "user.id" } });
    expect(columns[6]).toMatchObject({ kind: "builtin", columnId: "value" });
    expect(screen.getByText("6 of 7 visible · 1 virtual")).toBeTruthy();
  });

  it("edits and removes a user column, and reset brings back the default layout", async () => {
    const tabId = newTab();
    addVirtualColumn(tabId, "c1", "orders", { id: "u1", label: "Trace", type: "header", expression: "trace" });
    const user = showColumns(tabId);
    await user.click(button("Edit column"));
    const label = screen.getByPlaceholderText("Label");
    await user.clear(label);
    await user.type(label, "Trace id");
    await user.click(button("Save"));
    expect(screen.getByText("Header: trace")).toBeTruthy();
    expect(tabState(tabId).columns.columns.some((e) => e.kind === "virtual" && e.column.label === "Trace id")).toBe(true);
    await user.click(button("Reset"));
    expect(screen.queryByText("Trace id")).toBeNull();
    expect(localStorage.getItem(columnLayoutKey("c1", "orders"))).toBeNull();
  });
});
