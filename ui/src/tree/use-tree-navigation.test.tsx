import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { createTestTree, node, type TestTreeOptions } from "./test-tree";

// orders-cluster
//   topics            (loads: orders, payments)
//     orders
//     payments        (loaded from the start: payments-dlq)
//       payments-dlq
//   groups            (loads nothing)
// staging-cluster     (no children)
const topics = node("topics", true, "category");
const groups = node("groups", true, "category");
const orders = node("orders");
const payments = node("payments", true);
const paymentsDlq = node("payments-dlq");
const ordersCluster = node("orders-cluster", true, "cluster");
const stagingCluster = node("staging-cluster", false, "cluster");

const roots = [ordersCluster, stagingCluster];
const allOpen: TestTreeOptions = {
  roots,
  loaded: { "orders-cluster": [topics, groups], topics: [orders, payments], payments: [paymentsDlq], groups: [] },
  expanded: ["orders-cluster", "topics", "payments"],
};
// visible rows when all open: orders-cluster, topics, orders, payments, payments-dlq, groups, staging-cluster

function open(options: TestTreeOptions) {
  const tree = createTestTree(options);
  render(<tree.TestTree />);
  const body = screen.getByRole("tree", { name: "Clusters" });
  const press = (key: string) => {
    const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
    act(() => {
      body.dispatchEvent(event);
    });
    return event;
  };
  return { ...tree, body, press };
}

describe("moving through the tree with the keyboard", () => {
  it.each([
    ["ArrowDown with no focused row focuses the first row", undefined, "ArrowDown", "orders-cluster"],
    ["ArrowUp with no focused row focuses the last row", undefined, "ArrowUp", "staging-cluster"],
    ["ArrowDown on the last row wraps to the first", "staging-cluster", "ArrowDown", "orders-cluster"],
    ["ArrowUp on the first row wraps to the last", "orders-cluster", "ArrowUp", "staging-cluster"],
    ["ArrowDown goes into an open node's children", "payments", "ArrowDown", "payments-dlq"],
    ["ArrowUp comes back out of them", "groups", "ArrowUp", "payments-dlq"],
    ["Home focuses the first row", "payments", "Home", "orders-cluster"],
    ["End focuses the last row", "topics", "End", "staging-cluster"],
    ["ArrowRight on an open node focuses its first child", "topics", "ArrowRight", "orders"],
    ["ArrowLeft on a closed node focuses the row above it, a sibling's last descendant, not its parent", "groups", "ArrowLeft", "payments-dlq"],
    ["ArrowLeft on a row without children focuses the row above it", "orders", "ArrowLeft", "topics"],
  ])("%s", (_case, focused, key, expected) => {
    const tree = open({ ...allOpen, focused });
    const event = tree.press(key);
    expect(tree.focusedId()).toBe(expected);
    expect(event.defaultPrevented).toBe(true);
  });

  it("does nothing on ArrowLeft from the first row when it is closed", () => {
    const tree = open({ roots, focused: "orders-cluster" });
    tree.press("ArrowLeft");
    expect(tree.focusedId()).toBe("orders-cluster");
  });

  it("counts a focused node hidden inside a closed parent as no focus at all", () => {
    const tree = open({ ...allOpen, expanded: ["orders-cluster"], focused: "payments-dlq" });
    tree.press("ArrowDown");
    expect(tree.focusedId()).toBe("orders-cluster");
  });

  it("closes an open node on ArrowLeft and keeps the focus on it", () => {
    const tree = open({ ...allOpen, focused: "topics" });
    tree.press("ArrowLeft");
    expect(tree.isExpanded("topics")).toBe(false);
    expect(tree.focusedId()).toBe("topics");
    tree.press("ArrowDown");
    expect(tree.focusedId()).toBe("groups");
  });

  it("loads a closed node's children on ArrowRight, opens it, and on the next ArrowRight focuses the first child", async () => {
    const tree = open({ roots, loadable: { "orders-cluster": [topics, groups] }, focused: "orders-cluster" });
    tree.press("ArrowRight");
    await waitFor(() => expect(tree.isExpanded("orders-cluster")).toBe(true));
    expect(tree.loads).toEqual(["orders-cluster"]);
    expect(screen.getByRole("treeitem", { name: "topics" })).toBeTruthy();
    tree.press("ArrowRight");
    expect(tree.focusedId()).toBe("topics");
  });

  it("opens a node whose load gave no children, and then has nowhere further to go", async () => {
    const tree = open({ roots: [groups], loadable: { groups: [] }, focused: "groups" });
    tree.press("ArrowRight");
    await waitFor(() => expect(tree.isExpanded("groups")).toBe(true));
    tree.press("ArrowRight");
    expect(tree.focusedId()).toBe("groups");
    expect(tree.loads).toEqual(["groups"]);
  });

  it("never loads again a node whose children are loaded", async () => {
    const tree = open({ ...allOpen, expanded: [], focused: "orders-cluster" });
    tree.press("ArrowRight");
    await waitFor(() => expect(tree.isExpanded("orders-cluster")).toBe(true));
    expect(tree.loads).toEqual([]);
  });

  it("leaves ArrowRight alone on a node that cannot expand", () => {
    const tree = open({ roots, focused: "staging-cluster" });
    const event = tree.press("ArrowRight");
    expect(tree.isExpanded("staging-cluster")).toBe(false);
    expect(tree.loads).toEqual([]);
    expect(event.defaultPrevented).toBe(true);
  });

  it.each([
    ["Enter activates the focused node when the tree has a double-click action", "Enter", true, "onDoubleClick"],
    ["Enter selects the focused node when the tree has no double-click action", "Enter", false, "onSelect"],
    ["Space selects the focused node", " ", true, "onSelect"],
  ] as const)("%s", (_case, key, withDoubleClick, handler) => {
    const tree = open({ ...allOpen, focused: "orders", withDoubleClick });
    tree.press(key);
    expect(tree[handler]).toHaveBeenCalledExactlyOnceWith(orders);
    const other = handler === "onSelect" ? tree.onDoubleClick : tree.onSelect;
    expect(other).not.toHaveBeenCalled();
  });

  it.each(["ArrowRight", "ArrowLeft", "Enter", " "])(
    "%j without a focused node does nothing and keeps the browser's default",
    (key) => {
      const tree = open({ ...allOpen, withDoubleClick: true });
      const event = tree.press(key);
      expect(event.defaultPrevented).toBe(false);
      expect(tree.focusedId()).toBeUndefined();
      expect(tree.onSelect).not.toHaveBeenCalled();
      expect(tree.onDoubleClick).not.toHaveBeenCalled();
      expect(tree.isExpanded("orders-cluster")).toBe(true);
    },
  );

  it("leaves other keys alone", () => {
    const tree = open({ ...allOpen, focused: "orders" });
    expect(tree.press("a").defaultPrevented).toBe(false);
    expect(tree.press("Tab").defaultPrevented).toBe(false);
    expect(tree.focusedId()).toBe("orders");
  });

  it("moves only the tree's focused row, not the browser's keyboard focus", () => {
    const tree = open(allOpen);
    tree.body.focus();
    tree.press("ArrowDown");
    tree.press("ArrowDown");
    expect(tree.focusedId()).toBe("topics");
    expect(document.activeElement).toBe(tree.body);
  });

  it("marks the focused row and only that one", () => {
    const tree = open(allOpen);
    tree.press("End");
    const focusedRows = screen
      .getAllByRole("treeitem")
      .filter((row) => row.firstElementChild!.className.includes("ring-2"));
    expect(focusedRows.map((row) => row.getAttribute("aria-label"))).toEqual(["staging-cluster"]);
  });

  it("leaves keys typed into a field inside the tree to that field", () => {
    const tree = open({ ...allOpen, focused: "orders" });
    const field = document.createElement("input");
    tree.body.appendChild(field);
    const event = new KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true, cancelable: true });
    act(() => {
      field.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(false);
    expect(tree.focusedId()).toBe("orders");
  });

  it("answers a key press through the real keyboard event path too", () => {
    const tree = open(allOpen);
    fireEvent.keyDown(tree.body, { key: "End" });
    expect(tree.focusedId()).toBe("staging-cluster");
  });
});

describe("the keyboard focus", () => {
  it("stays on the tree's body when a row is focused, so the keys outlive a row that leaves the page", () => {
    const { body } = open(allOpen);
    const row = screen.getByRole("treeitem", { name: "orders" });
    act(() => row.focus());
    expect(document.activeElement).toBe(body);
  });
});
