import { beforeEach, describe, expect, it } from "vitest";
import { navigatorTree, resetNavigatorTree, treeActions, treeGeneration } from "./tree-state";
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
