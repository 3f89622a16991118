import { afterEach, describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { givenClusters, resetShellStores, savedCluster } from "../shell-fixtures";
import { TabBar } from "./TabBar";
import { tabStore } from "./tab-store";

const open = (clusterId: string, topic: string) =>
  tabStore.getState().openTab({ id: `topic:${clusterId}:${topic}`, type: "topic", name: topic, metadata: { clusterId, topicName: topic } });

const shownTabs = () => within(screen.getByRole("tablist")).getAllByRole("tab").map((tab) => tab.textContent);
const activeTitle = () => tabStore.getState().tabs.find((t) => t.id === tabStore.getState().activeTabId)?.title;

function showBar(onRequestClose = (id: string) => tabStore.getState().closeTab(id)) {
  render(<TabBar onRequestClose={(tab) => onRequestClose(tab.id)} />);
}

afterEach(resetShellStores);

describe("the tab bar", () => {
  it("is not drawn without tabs", () => {
    showBar();
    expect(screen.queryByRole("tablist")).toBeNull();
  });

  it("offers a group per connected cluster and shows only the chosen group's tabs, activating its first", async () => {
    givenClusters([savedCluster("prod", { name: "Production", color: "#EF4444" }), "connected"], [savedCluster("staging", { name: "Staging" }), "reconnecting"]);
    open("prod", "orders");
    open("staging", "audit");
    open("staging", "users");
    open("prod", "payments");
    showBar();
    expect(shownTabs()).toEqual(["orders", "payments"]);

    const staging = screen.getByRole("button", { name: /Staging/ });
    expect(staging.getAttribute("title")).toBe("Staging - staging-1:9092, staging-2:9092");
    expect(staging.textContent).toContain("(2)");
    await userEvent.click(staging);
    expect(shownTabs()).toEqual(["audit", "users"]);
    expect(activeTitle()).toBe("audit");
  });

  it("keeps the active tab when it already belongs to the chosen group", async () => {
    givenClusters([savedCluster("prod", { name: "Production" }), "connected"], [savedCluster("staging", { name: "Staging" }), "connected"]);
    open("prod", "orders");
    open("staging", "audit");
    open("staging", "users");
    tabStore.getState().setActiveInstance("prod");
    showBar();
    await userEvent.click(screen.getByRole("button", { name: /Staging/ }));
    expect(activeTitle()).toBe("users");
  });

  it("shows every tab without a group strip while no cluster is connected", () => {
    givenClusters([savedCluster("prod", { name: "Production" }), "disconnected"], [savedCluster("staging", { name: "Staging" })]);
    open("prod", "orders");
    open("staging", "audit");
    showBar();
    expect(shownTabs()).toEqual(["orders", "audit"]);
    expect(screen.queryByRole("button", { name: /Production/ })).toBeNull();
  });

  it("activates a tab on click and marks it selected", async () => {
    open("prod", "orders");
    open("prod", "payments");
    showBar();
    await userEvent.click(screen.getByRole("tab", { name: /orders/ }));
    expect(screen.getByRole("tab", { name: /orders/ }).getAttribute("aria-selected")).toBe("true");
  });

  it.each([
    ["commits a new title with Enter", "{Enter}", "Orders EU", "Orders EU"],
    ["cancels with Escape", "{Escape}", "Orders EU", "orders"],
    ["keeps the old title for a blank one", "{Enter}", "   ", "orders"],
  ])("renames on double-click: %s", async (_, key, typed, expected) => {
    open("prod", "orders");
    showBar();
    await userEvent.dblClick(screen.getByTitle("orders"));
    const input = screen.getByRole("textbox", { name: "Tab title" });
    expect(screen.getByRole("tab").getAttribute("draggable")).toBe("false");
    await userEvent.clear(input);
    await userEvent.type(input, `${typed}${key}`);
    expect(tabStore.getState().tabs[0].title).toBe(expected);
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("closes a tab through its close button, named for the tab", async () => {
    open("prod", "orders");
    open("prod", "payments");
    showBar();
    await userEvent.click(screen.getByRole("button", { name: "Close orders" }));
    expect(shownTabs()).toEqual(["payments"]);
  });

  it("offers Rename and Close Tab on a right click", async () => {
    open("prod", "orders");
    showBar();
    fireEvent.contextMenu(screen.getByRole("tab"), { clientX: 20, clientY: 10 });
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual(["Rename", "Close Tab"]);
    await userEvent.click(screen.getByRole("menuitem", { name: "Rename" }));
    expect(screen.getByRole("textbox", { name: "Tab title" })).toBeTruthy();
  });

  it("moves a dragged tab onto another shown tab's position", () => {
    givenClusters([savedCluster("prod"), "connected"], [savedCluster("staging"), "connected"]);
    open("prod", "orders");
    open("staging", "audit");
    open("prod", "payments");
    open("prod", "refunds");
    act(() => tabStore.getState().setActiveInstance("prod"));
    showBar();
    const [orders, , refunds] = within(screen.getByRole("tablist")).getAllByRole("tab");
    const dataTransfer = { setData: () => {}, effectAllowed: "" };
    fireEvent.dragStart(refunds, { dataTransfer });
    fireEvent.dragOver(orders, { dataTransfer });
    fireEvent.drop(orders, { dataTransfer });
    expect(tabStore.getState().tabs.map((t) => t.title)).toEqual(["refunds", "orders", "audit", "payments"]);
  });
});
