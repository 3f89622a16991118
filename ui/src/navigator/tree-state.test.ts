import { beforeEach, describe, expect, it } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { navigatorTree, resetNavigatorTree, treeActions, treeGeneration, useNodeState } from "./tree-state";
import type { TreeNode } from "./tree-node";

const leaf = (id: string): TreeNode => ({ id, type: "topic", name: id, icon: "FileText", hasChildren: false, metadata: { clusterId: "x" } });

beforeEach(resetNavigatorTree);

describe("forgetting a cluster's tree", () => {
  it("removes only the nodes of that cluster, not those of a cluster with a longer id or a topic named like it", () => {
    const ids = ["cluster:ab", "category:ab:topics", "topic:ab:orders", "cluster:abc", "topic:abc:x", "topic:other:ab:archive"];
    for (const id of ids) {
      treeActions.setExpanded(id, true);
      treeActions.setChildren(id, [leaf(`${id}/child`)]);
      treeActions.setLoading(id, true);
      treeActions.setError(id, "failed");
    }
    treeActions.clearClusterData("ab");
    const state = navigatorTree.getState();
    const kept = ["cluster:abc", "topic:abc:x", "topic:other:ab:archive"];
    for (const map of [state.expanded, state.children, state.loading, state.error]) expect([...map.keys()]).toEqual(kept);
  });

  it.each([
    ["topic:ab:orders", null],
    ["topic:abc:orders", "topic:abc:orders"],
  ])("with %s selected and focused leaves %s", (id, left) => {
    treeActions.select(id);
    treeActions.focus(id);
    treeActions.clearClusterData("ab");
    expect([navigatorTree.getState().selected, navigatorTree.getState().focused]).toEqual([left, left]);
  });

  it("starts a new generation, so loads that began before can drop their results", () => {
    const before = treeGeneration("ab");
    treeActions.clearClusterData("ab");
    expect(treeGeneration("ab")).toBe(before + 1);
    expect(treeGeneration("abc")).toBe(0);
  });
});

describe("a row's own state", () => {
  const changes: { what: string; change: () => void; own: boolean }[] = [
    { what: "another node is selected", change: () => treeActions.select("topic:x:b"), own: false },
    { what: "another node is focused", change: () => treeActions.focus("topic:x:b"), own: false },
    { what: "another node loads", change: () => treeActions.setLoading("topic:x:b", true), own: false },
    { what: "another node gets children", change: () => treeActions.setChildren("topic:x:b", [leaf("b/1")]), own: false },
    { what: "it is selected", change: () => treeActions.select("topic:x:a"), own: true },
    { what: "it is focused", change: () => treeActions.focus("topic:x:a"), own: true },
    { what: "it opens", change: () => treeActions.setExpanded("topic:x:a", true), own: true },
    { what: "it loads", change: () => treeActions.setLoading("topic:x:a", true), own: true },
    { what: "it fails", change: () => treeActions.setError("topic:x:a", "failed"), own: true },
    { what: "it gets children", change: () => treeActions.setChildren("topic:x:a", []), own: true },
  ];

  it.each(changes)("draws the row again only for its own node: $what", ({ change, own }) => {
    let draws = 0;
    const { result } = renderHook(() => {
      draws += 1;
      return useNodeState("topic:x:a");
    });
    const before = result.current;
    act(change);
    expect(draws).toBe(own ? 2 : 1);
    expect(result.current === before).toBe(!own);
  });

  it("reads every part of its node", () => {
    treeActions.select("topic:x:a");
    treeActions.setExpanded("topic:x:a", true);
    treeActions.setError("topic:x:a", "failed");
    treeActions.setChildren("topic:x:a", [leaf("a/1")]);
    const { result } = renderHook(() => useNodeState("topic:x:a"));
    expect(result.current).toEqual({
      isExpanded: true,
      isSelected: true,
      isFocused: false,
      isLoading: false,
      error: "failed",
      children: [leaf("a/1")],
      hasLoadedChildren: true,
    });
  });
});
