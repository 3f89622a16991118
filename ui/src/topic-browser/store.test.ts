import { describe, expect, it } from "vitest";
import {
  addFilter,
  cleanupTab,
  consumerTabIndex,
  prependMessages,
  registerTopicBrowserTab,
  setConsumerId,
  setPaused,
  tabState,
  toggleFilter,
  updateFilter,
  updateSettings,
} from "./store";
import { message } from "./test-messages";

let next = 0;
const newTab = () => `tab-store-${next++}`;

describe("topic browser tab state", () => {
  it("keeps the newest messages up to the tab's maximum and counts every received one", () => {
    const tab = newTab();
    updateSettings(tab, { maxMessages: 2 });
    prependMessages(tab, [message({ offset: 1 }), message({ offset: 2 }), message({ offset: 3 })]);
    expect(tabState(tab).messages.toNewestFirst().map((m) => m.offset)).toEqual([3, 2]);
    expect(tabState(tab).totalReceived).toBe(3);
  });

  it("routes a consumer to its registered tab only until the tab is cleaned up", () => {
    const tab = newTab();
    setConsumerId(tab, "consumer-1");
    expect(consumerTabIndex().has("consumer-1")).toBe(false);
    registerTopicBrowserTab(tab);
    expect(consumerTabIndex().get("consumer-1")).toBe(tab);
    setPaused(tab, true);
    cleanupTab(tab);
    expect(consumerTabIndex().has("consumer-1")).toBe(false);
    expect(tabState(tab)).toMatchObject({ consumerId: null, paused: false, filters: [], totalReceived: 0 });
    expect(tabState(tab).messages.length).toBe(0);
  });

  it("clears paused when a consumer id is set", () => {
    const tab = newTab();
    setPaused(tab, true);
    setConsumerId(tab, "c");
    expect(tabState(tab).paused).toBe(false);
  });

  it("builds a new filter list on every change", () => {
    const tab = newTab();
    addFilter(tab, { id: "f1", type: "text", label: "Text", enabled: true });
    const before = tabState(tab).filters;
    toggleFilter(tab, "f1");
    updateFilter(tab, "f1", { value: "abc" });
    expect(tabState(tab).filters).not.toBe(before);
    expect(tabState(tab).filters).toEqual([{ id: "f1", type: "text", label: "Text", enabled: false, value: "abc" }]);
  });

  it("stores an empty group id as absent", () => {
    const tab = newTab();
    updateSettings(tab, { groupId: "audit" });
    updateSettings(tab, { groupId: "" });
    expect("groupId" in tabState(tab).settings).toBe(false);
  });
});
