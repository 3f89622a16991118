import { afterEach, describe, expect, it } from "vitest";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { editorKey } from "@/query/editor/editor-state";
import { hidePanel, panelMemoryOf, rememberSize, showAllPanels, showPanel } from "./panel-memory";

afterEach(() => {
  for (const tab of tabStore.getState().tabs) tabStore.getState().closeTab(tab.id);
});

function openFile(fileId: string) {
  tabStore.getState().openQueryFile("c1", fileId, fileId);
  return { tabId: tabStore.getState().activeTabId!, key: editorKey("c1", fileId) };
}

describe("the memory of a file's result panels", () => {
  it("keeps sizes and hidden panels per file until that file's tab closes", () => {
    const first = openFile("f1");
    const second = openFile("f2");
    for (const { key } of [first, second]) {
      rememberSize(key, "k-1", { height: 300, expanded: false });
      hidePanel(key, "k-2", "orders");
    }

    tabStore.getState().closeTab(first.tabId);
    expect(panelMemoryOf(first.key).sizes.size).toBe(0);
    expect(panelMemoryOf(first.key).hidden.size).toBe(0);
    expect(panelMemoryOf(second.key).sizes.get("k-1")).toEqual({ height: 300, expanded: false });
    expect([...panelMemoryOf(second.key).hidden]).toEqual([["k-2", "orders"]]);
  });

  it("shows one hidden panel or all of them again, and changes nothing for a size reported again", () => {
    const { key } = openFile("f3");
    rememberSize(key, "k-1", { height: 120, expanded: true });
    const before = panelMemoryOf(key);
    rememberSize(key, "k-1", { height: 120, expanded: true });
    expect(panelMemoryOf(key)).toBe(before);

    for (const id of ["k-1", "k-2", "k-3"]) hidePanel(key, id, "orders");
    showPanel(key, "k-2");
    expect([...panelMemoryOf(key).hidden.keys()]).toEqual(["k-1", "k-3"]);
    showAllPanels(key);
    expect(panelMemoryOf(key).hidden.size).toBe(0);
  });
});
