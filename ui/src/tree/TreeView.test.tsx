import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TreeView } from "./TreeView";

describe("the tree panel", () => {
  it("when empty shows no refresh button, only the add button and the empty-state button", async () => {
    const onAdd = vi.fn();
    render(<TreeView title="Clusters" isEmpty onAdd={onAdd} onRefresh={() => {}} addTitle="Add cluster" />);
    expect(screen.queryByRole("button", { name: "Refresh" })).toBeNull();
    expect(screen.queryByRole("tree")).toBeNull();
    expect(screen.getByText("No items configured")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Add your first item" }));
    await userEvent.click(screen.getByRole("button", { name: "Add cluster" }));
    expect(onAdd).toHaveBeenCalledTimes(2);
  });

  it("with rows shows refresh and add, and a tree body that is a tab stop named by its title", async () => {
    const onRefresh = vi.fn();
    render(
      <TreeView title="Clusters" isEmpty={false} onAdd={() => {}} onRefresh={onRefresh} contextMenu={<div>menu</div>}>
        <div role="treeitem" aria-selected={false}>orders</div>
      </TreeView>,
    );
    const body = screen.getByRole("tree", { name: "Clusters" });
    expect(body.tabIndex).toBe(0);
    expect(screen.getByRole("button", { name: "Add" })).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Refresh" }));
    expect(onRefresh).toHaveBeenCalledOnce();
    expect(body.nextElementSibling?.textContent).toBe("menu");
  });
});
