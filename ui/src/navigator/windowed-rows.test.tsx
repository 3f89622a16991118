import { describe, expect, it } from "vitest";
import { fireEvent, screen, waitFor } from "@testing-library/react";
import { aCluster } from "@/clusters/test-backend";
import { navigatorRows } from "./navigator-rows";
import { categoryNodeId, type TreeNode } from "./tree-node";
import { navigatorTree } from "./tree-state";
import { findChildItem, showNavigatorIn, startNavigatorTest } from "./test-navigator";

const row = (name: string) => screen.getByRole("treeitem", { name }).firstElementChild as HTMLElement;

const node = (id: string, hasChildren = false): TreeNode => ({
  id,
  type: "topic",
  name: id,
  icon: "FileText",
  hasChildren,
  metadata: { clusterId: "prod" },
});

describe("the navigator's rows", () => {
  it("are the roots depth first, each open node followed by its loaded children", () => {
    const roots = [node("cluster:a", true), node("cluster:b", true)];
    const cases: { expanded: string[]; rows: string[] }[] = [
      { expanded: [], rows: ["cluster:a", "cluster:b"] },
      { expanded: ["cluster:a"], rows: ["cluster:a", "x:a:1", "x:a:2", "cluster:b"] },
      // A closed parent hides its open children.
      { expanded: ["x:a:1"], rows: ["cluster:a", "cluster:b"] },
      { expanded: ["cluster:a", "x:a:1"], rows: ["cluster:a", "x:a:1", "x:a:1:c", "x:a:2", "cluster:b"] },
      // Open without loaded children and without the promise of any: nothing below.
      { expanded: ["cluster:a", "x:a:2"], rows: ["cluster:a", "x:a:1", "x:a:2", "cluster:b"] },
    ];
    const children = new Map<string, readonly TreeNode[]>([
      ["cluster:a", [node("x:a:1", true), node("x:a:2")]],
      ["x:a:1", [node("x:a:1:c")]],
    ]);
    for (const { expanded, rows } of cases) {
      const flags = new Map(expanded.map((id) => [id, true]));
      expect(navigatorRows(roots, { expanded: flags, children }).map((row) => row.node.id), expanded.join()).toEqual(rows);
    }
    const levels = navigatorRows(roots, { expanded: new Map([["cluster:a", true], ["x:a:1", true]]), children }).map((row) => row.level);
    expect(levels).toEqual([0, 1, 2, 1, 0]);
  });
});

describe("a folder of ten thousand topics", () => {
  const names = Array.from({ length: 10_000 }, (_, index) => `topic-${String(index).padStart(5, "0")}`);

  async function openTopics() {
    // Listed in reverse, so the order shown is the navigator's own.
    startNavigatorTest().listsTopics(names.toReversed().map((name) => ({ name, partitionCount: 1, isInternal: false })));
    const shown = showNavigatorIn(1_000, aCluster("prod", { name: "Production" }));
    await shown.user.dblClick(row("Production"));
    await shown.user.click((await findChildItem("Production", "Topics")).firstElementChild as HTMLElement);
    await findChildItem("Topics", names[0]!);
    return shown;
  }

  it("draws only a window of its rows, in name order", async () => {
    await openTopics();
    const drawn = screen.getAllByRole("treeitem").map((item) => item.getAttribute("aria-label"));
    // A view of 1,000 px and the overscan on each side hold about 50 rows, never the whole folder.
    expect(drawn.length).toBeLessThan(60);
    const topics = drawn.filter((name) => name?.startsWith("topic-"));
    expect(topics).toEqual(names.slice(0, topics.length));
  });

  it("moves the focus across the whole folder by key, far beyond the drawn rows", async () => {
    await openTopics();
    const body = screen.getByRole("tree", { name: "Clusters" });
    fireEvent.keyDown(body, { key: "End" });
    await waitFor(() => expect(navigatorTree.getState().focused).toBe(categoryNodeId("prod", "alerts")));
    // Up from Alerts past Brokers and Consumer Groups to the last topic.
    for (let step = 0; step < 3; step++) fireEvent.keyDown(body, { key: "ArrowUp" });
    await waitFor(() => expect(navigatorTree.getState().focused).toBe(`topic:prod:${names.at(-1)}`));
  });
});
