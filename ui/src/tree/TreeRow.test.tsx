import { describe, expect, it, vi } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TreeRow, type TreeRowProps } from "./TreeRow";
import { createTestTree, emptyState, node, type Node } from "./test-tree";
import type { TreeNodeState } from "./types";


function row(props: Partial<Omit<TreeRowProps<Node>, "state">> & { state?: Partial<TreeNodeState<Node>> }) {
  const full: TreeRowProps<Node> = {
    node: node("orders", true),
    level: 0,
    iconMap: {},
    onSelect: vi.fn(),
    onExpand: vi.fn(),
    ...props,
    state: { ...emptyState, ...props.state },
  };
  return full;
}

describe("a tree row", () => {
  it.each([
    ["a node that may have children", node("topics", true), [], "false"],
    ["a node without children promised but with loaded ones", node("cluster", false), [node("topics")], "false"],
    ["a node with neither", node("orders", false), [], null],
  ])("for %s is expandable exactly when it has a chevron", (_case, subject, children, ariaExpanded) => {
    render(<TreeRow {...row({ node: subject, state: { children, hasLoadedChildren: children.length > 0 } })} />);
    const item = screen.getByRole("treeitem");
    expect(item.getAttribute("aria-expanded")).toBe(ariaExpanded);
    expect(item.querySelector("[data-tree-chevron]") !== null).toBe(ariaExpanded !== null);
  });

  it("expands a node with loaded children even though it promised none", async () => {
    const tree = createTestTree({ roots: [node("cluster", false)], loaded: { cluster: [node("topics")] } });
    render(<tree.TestTree />);
    await userEvent.click(screen.getByRole("treeitem", { name: "cluster" }).querySelector("[data-tree-chevron]")!);
    expect(screen.getByRole("treeitem", { name: "cluster" }).getAttribute("aria-expanded")).toBe("true");
    expect(within(screen.getByRole("group")).getByRole("treeitem", { name: "topics" })).toBeTruthy();
    expect(tree.onSelect).not.toHaveBeenCalled();
  });

  it("loads the children before it opens on a chevron click, and not again on the next", async () => {
    const tree = createTestTree({ roots: [node("topics", true)], loadable: { topics: [node("orders")] } });
    render(<tree.TestTree />);
    const chevron = () => screen.getByRole("treeitem", { name: "topics" }).querySelector("[data-tree-chevron]")!;
    await userEvent.click(chevron());
    await waitFor(() => expect(screen.getByRole("treeitem", { name: "orders" })).toBeTruthy());
    await userEvent.click(chevron());
    await userEvent.click(chevron());
    expect(tree.loads).toEqual(["topics"]);
    expect(tree.isExpanded("topics")).toBe(true);
  });

  it("shows a failed load as an alert with the error as its hint, and still opens", async () => {
    const tree = createTestTree({ roots: [node("topics", true)], loadable: { topics: "Cluster not connected: c1" } });
    render(<tree.TestTree />);
    await userEvent.click(screen.getByRole("treeitem", { name: "topics" }).querySelector("[data-tree-chevron]")!);
    await waitFor(() => expect(tree.isExpanded("topics")).toBe(true));
    expect(screen.getByTitle("Cluster not connected: c1")).toBeTruthy();
  });

  it("selects on a click and activates on a double click, reaching no enclosing row", async () => {
    const tree = createTestTree({
      roots: [node("cluster", true)],
      loaded: { cluster: [node("orders")] },
      expanded: ["cluster"],
      withDoubleClick: true,
    });
    render(<tree.TestTree />);
    await userEvent.dblClick(screen.getByText("orders"));
    expect(tree.onSelect.mock.calls.map(([selected]) => selected.id)).toEqual(["orders", "orders"]);
    expect(tree.onDoubleClick.mock.calls.map(([activated]) => activated.id)).toEqual(["orders"]);
  });

  it("shows a spinner in place of the chevron while loading, even where the chevron is hidden", () => {
    const { container, rerender } = render(<TreeRow {...row({ state: { isLoading: true } })} />);
    expect(container.querySelector(".animate-spin")).not.toBeNull();
    rerender(<TreeRow {...row({ state: { isLoading: true }, shouldHideChevron: () => true })} />);
    expect(container.querySelector(".animate-spin")).not.toBeNull();
    rerender(<TreeRow {...row({ shouldHideChevron: () => true })} />);
    expect(container.querySelector("[data-tree-chevron]")).toBeNull();
  });

  it("indents by 12 pixels a level and draws the node's name as text", () => {
    const name = '<img src=x onerror="alert(1)">';
    render(<TreeRow {...row({ node: { ...node("x"), name }, level: 2 })} />);
    expect(screen.getByText(name).closest<HTMLElement>("[style]")!.style.paddingLeft).toBe("28px");
    expect(document.querySelector("img")).toBeNull();
  });

  it("picks its icon by icon key, then by type, then the fallback, unless the caller draws one", () => {
    const Cluster = () => <svg data-testid="cluster-icon" />;
    const Topic = () => <svg data-testid="topic-icon" />;
    const Fallback = () => <svg data-testid="fallback-icon" />;
    const iconMap = { server: Cluster, topic: Topic };
    const subject = (icon: string, type: string) => ({ ...node("n"), icon, type });
    const { rerender } = render(<TreeRow {...row({ node: subject("server", "topic"), iconMap, FallbackIcon: Fallback })} />);
    expect(screen.getByTestId("cluster-icon")).toBeTruthy();
    rerender(<TreeRow {...row({ node: subject("missing", "topic"), iconMap, FallbackIcon: Fallback })} />);
    expect(screen.getByTestId("topic-icon")).toBeTruthy();
    rerender(<TreeRow {...row({ node: subject("missing", "group"), iconMap, FallbackIcon: Fallback })} />);
    expect(screen.getByTestId("fallback-icon")).toBeTruthy();
    rerender(
      <TreeRow {...row({ node: subject("server", "topic"), iconMap, renderIcon: () => <svg data-testid="own-icon" /> })} />,
    );
    expect(screen.getByTestId("own-icon")).toBeTruthy();
  });

  it("is drawn again only when one of its inputs changed", () => {
    const renderBadge = vi.fn(() => null);
    const props = row({ renderBadge });
    const { rerender } = render(<TreeRow {...props} />);
    rerender(<TreeRow {...props} />);
    expect(renderBadge).toHaveBeenCalledTimes(1);
    rerender(<TreeRow {...props} state={{ ...props.state, isSelected: true }} />);
    expect(renderBadge).toHaveBeenCalledTimes(2);
    expect(screen.getByRole("treeitem").getAttribute("aria-selected")).toBe("true");
  });

  it("is focusable by pointer but no tab stop", () => {
    render(<TreeRow {...row({})} />);
    expect(screen.getByRole("treeitem").tabIndex).toBe(-1);
  });
});
