import { describe, expect, it } from "vitest";
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { tabStore } from "@/app-shell/tabs/tab-store";
import type { RenameQueryFileDialogProps } from "@/clusters/query-files-and-alerts";
import { aCluster, loggedMessages } from "@/clusters/test-backend";
import { addActiveConsumer, consumerRegistries } from "@/consumers/registries";
import { navigatorTree } from "./tree-state";
import { FakeAlerts, FakeQueryFiles, anAlert, childRows, findChildItem, showNavigator, startNavigatorTest } from "./test-navigator";

const item = (name: string) => screen.getByRole("treeitem", { name });
const row = (name: string) => item(name).firstElementChild as HTMLElement;
const byId = (id: string) => document.querySelector<HTMLElement>(`[data-node-id="${id}"]`)!;
const childNames = (name: string) =>
  childRows(name).map((child) => child.querySelector("[role=treeitem], [data-node-id]")?.getAttribute("aria-label") ?? child.textContent);

/** A connected cluster "Production" with its categories shown. */
async function openProduction() {
  const screenParts = showNavigator(aCluster("prod", { name: "Production" }));
  await screenParts.user.dblClick(row("Production"));
  await screen.findByRole("treeitem", { name: "Topics" });
  return screenParts;
}

describe("topics", () => {
  it("list internal topics first with their partition counts, and browse a topic on double click", async () => {
    startNavigatorTest().listsTopics([
      { name: "orders", partitionCount: 3, isInternal: false },
      { name: "__consumer_offsets", partitionCount: 50, isInternal: true },
    ]);
    const { user } = await openProduction();
    await user.click(row("Topics"));
    await findChildItem("Topics", "orders");
    expect(childNames("Topics")).toEqual(["__consumer_offsets", "orders"]);
    expect(within(row("__consumer_offsets")).getByText("internal")).toBeTruthy();
    expect(within(row("orders")).getByText("3P")).toBeTruthy();

    await user.dblClick(row("orders"));
    expect(tabStore.getState().tabs).toMatchObject([{ type: "topicBrowser", title: "orders" }]);
    const tabRow = await findChildItem({ id: "topic:prod:orders" }, "orders");
    expect(tabRow.dataset.nodeId).toBe(`openTab:prod:${tabStore.getState().tabs[0]!.id}`);
    expect(within(tabRow).getByLabelText("Active tab")).toBeTruthy();
  });

  it("open the topic's open tab when its row is clicked", async () => {
    startNavigatorTest().listsTopics([{ name: "orders", partitionCount: 3, isInternal: false }]);
    const { user } = await openProduction();
    await user.click(row("Topics"));
    await findChildItem("Topics", "orders");
    act(() => {
      tabStore.getState().openTopicBrowser("prod", "orders");
      tabStore.getState().openDashboard("prod", "Production");
    });
    await user.click(byId("topic:prod:orders").firstElementChild as HTMLElement);
    const tabRow = await findChildItem({ id: "topic:prod:orders" }, "orders");
    await user.click(tabRow.firstElementChild as HTMLElement);
    expect(tabStore.getState().activeTabId).toBe(tabStore.getState().tabs[0]!.id);
  });
});

describe("consumer groups and brokers", () => {
  it("list groups in name order with their lag and no chevron, and open a group's tab on double click", async () => {
    startNavigatorTest().listsConsumerGroups([
      { groupId: "shipping", state: "Empty", totalLag: 0 },
      { groupId: "billing", state: "Stable", totalLag: 1234 },
    ]);
    const { user } = await openProduction();
    await user.click(row("Consumer Groups"));
    await screen.findByRole("treeitem", { name: "billing" });
    expect(childNames("Consumer Groups")).toEqual(["billing", "shipping"]);
    expect(within(row("billing")).getByText(`lag: ${(1234).toLocaleString()}`)).toBeTruthy();
    expect(item("billing").hasAttribute("aria-expanded")).toBe(false);
    expect(row("billing").querySelector("[data-tree-chevron]")).toBeNull();
    await user.click(row("billing"));
    expect(item("billing").hasAttribute("aria-expanded")).toBe(false);
    expect(childNames("billing")).toEqual([]);
    await user.dblClick(row("billing"));
    expect(tabStore.getState().tabs).toMatchObject([{ type: "consumerGroup", nodeId: "consumerGroup:prod:billing", title: "billing" }]);
  });

  it("name the controller and show each broker's address", async () => {
    startNavigatorTest().listsBrokers([
      { id: 1, host: "b1", port: 9092, isController: true },
      { id: 2, host: "b2", port: 9093, isController: false },
    ]);
    const { user } = await openProduction();
    await user.click(row("Brokers"));
    await screen.findByRole("treeitem", { name: "Broker 1 (Controller)" });
    expect(within(row("Broker 1 (Controller)")).getByText("controller")).toBeTruthy();
    expect(within(row("Broker 2")).getByText("b2:9093")).toBeTruthy();
  });
});

describe("active consumers", () => {
  it("appear as the second category when a consumer starts, and an alert consumer stops only after confirming", async () => {
    const backend = startNavigatorTest();
    const { user } = await openProduction();
    act(() => addActiveConsumer({ id: "c-1", clusterId: "prod", topic: "orders", source: "alert" }));
    expect(childNames("Production")[1]).toBe("Active Consumers");
    await user.click(row("Active Consumers"));
    const consumer = await findChildItem("Active Consumers", "orders");
    expect(within(consumer).getByText("alert")).toBeTruthy();
    expect(within(consumer).getByText("0 msgs")).toBeTruthy();

    fireEvent.contextMenu(consumer.firstElementChild!);
    await user.click(screen.getByRole("menuitem", { name: "Stop Consumer (Warning: Alert will stop)" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(within(dialog).getByText("Stop Alert Consumer")).toBeTruthy();
    await user.click(within(dialog).getByRole("button", { name: "Stop" }));
    await waitFor(() => expect(loggedMessages()).toContain('info: Stopped consumer for topic "orders"'));
    expect(backend.argsOf("kafka_stop_consuming")).toEqual([{ clusterId: "prod", consumerId: "c-1" }]);
    expect(consumerRegistries.getState().activeConsumers.size).toBe(0);
    expect(screen.queryByRole("treeitem", { name: "Active Consumers" })).toBeNull();
  });

  it("stops a consumer the backend no longer knows all the same, logging the failure", async () => {
    startNavigatorTest().rejectWith("kafka_stop_consuming", { code: "CONSUMER_ERROR", message: "Consumer not found: c-1" });
    const { user } = await openProduction();
    act(() => addActiveConsumer({ id: "c-1", clusterId: "prod", topic: "orders", source: "manual" }));
    await user.click(row("Active Consumers"));
    const consumer = await findChildItem("Active Consumers", "orders");
    fireEvent.contextMenu(consumer.firstElementChild!);
    await user.click(screen.getByRole("menuitem", { name: "Stop Consumer" }));
    await waitFor(() => expect(consumerRegistries.getState().activeConsumers.size).toBe(0));
    expect(loggedMessages()).toContain("error: Failed to stop consumer: Consumer not found: c-1");
  });

  it("show their topic by opening the Topics category without loading it", async () => {
    const backend = startNavigatorTest();
    const { user } = await openProduction();
    act(() => addActiveConsumer({ id: "c-1", clusterId: "prod", topic: "orders", source: "manual" }));
    await user.click(row("Active Consumers"));
    const consumer = await findChildItem("Active Consumers", "orders");
    const topicLoads = backend.argsOf("kafka_list_topics").length;
    fireEvent.contextMenu(consumer.firstElementChild!);
    await user.click(screen.getByRole("menuitem", { name: "Show Topic" }));
    expect(navigatorTree.getState().expanded.get("category:prod:topics")).toBe(true);
    expect(navigatorTree.getState().selected).toBe("topic:prod:orders");
    expect(navigatorTree.getState().children.has("category:prod:topics")).toBe(false);
    expect(backend.argsOf("kafka_list_topics")).toHaveLength(topicLoads);
  });
});

function RenameDialog({ isOpen, currentName, onRename, onClose }: RenameQueryFileDialogProps) {
  if (!isOpen) return null;
  return (
    <div role="dialog" aria-label="Rename Query File">
      <span>{currentName}</span>
      <button type="button" onClick={() => onRename("bad name!") || undefined}>Try bad name</button>
      <button type="button" onClick={() => onRename("renamed") && onClose()}>Rename</button>
    </div>
  );
}

describe("query files", () => {
  it("open on click and are created by the New Query button, which opens the new file", async () => {
    startNavigatorTest();
    const files = new FakeQueryFiles({ prod: [{ id: "qf-a", name: "watch-orders", hasAlerts: true }] });
    const { user } = await openProduction();
    await user.click(row("Query Editor"));
    await screen.findByRole("treeitem", { name: "watch-orders" });
    expect(within(row("watch-orders")).getByText("alerts")).toBeTruthy();
    await user.click(row("watch-orders"));
    expect(tabStore.getState().tabs).toMatchObject([{ type: "queryEditor", nodeId: "queryFile:prod:qf-a" }]);
    expect(within(row("watch-orders")).getByLabelText("Active tab")).toBeTruthy();

    await user.click(screen.getByRole("button", { name: "New Query" }));
    await screen.findByRole("treeitem", { name: "query-1" });
    expect(files.filesFor("prod").map((file) => file.name)).toEqual(["watch-orders", "query-1"]);
    expect(tabStore.getState().tabs.at(-1)).toMatchObject({ title: "query-1", nodeId: "queryFile:prod:qf-1" });
  });

  it("are renamed through the query files' own dialog, which stays open for a refused name", async () => {
    startNavigatorTest();
    new FakeQueryFiles({ prod: [{ id: "qf-a", name: "watch", hasAlerts: false }] }).RenameDialog = RenameDialog;
    const { user } = await openProduction();
    await user.click(row("Query Editor"));
    await screen.findByRole("treeitem", { name: "watch" });
    fireEvent.contextMenu(row("watch"));
    await user.click(screen.getByRole("menuitem", { name: "Rename" }));
    const dialog = screen.getByRole("dialog", { name: "Rename Query File" });
    expect(within(dialog).getByText("watch")).toBeTruthy();
    await user.click(within(dialog).getByRole("button", { name: "Try bad name" }));
    expect(screen.getByRole("dialog", { name: "Rename Query File" })).toBeTruthy();
    await user.click(within(dialog).getByRole("button", { name: "Rename" }));
    await screen.findByRole("treeitem", { name: "renamed" });
    expect(screen.queryByRole("dialog", { name: "Rename Query File" })).toBeNull();
  });

  it("holding alerts warn before deletion and take their alert definitions with them", async () => {
    startNavigatorTest();
    const files = new FakeQueryFiles({ prod: [{ id: "qf-a", name: "watch", hasAlerts: true }] });
    const alerts = new FakeAlerts({ prod: [anAlert("alert-1", { sourceQueryFileId: "qf-a" }), anAlert("alert-2")] });
    const { user } = await openProduction();
    await user.click(row("Query Editor"));
    await screen.findByRole("treeitem", { name: "watch" });
    fireEvent.contextMenu(row("watch"));
    await user.click(screen.getByRole("menuitem", { name: "Delete" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(within(dialog).getByText('Delete "watch"?')).toBeTruthy();
    expect(within(dialog).getByText("This file contains alerts that will also be deleted.")).toBeTruthy();
    await user.click(within(dialog).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(screen.queryByRole("treeitem", { name: "watch" })).toBeNull());
    expect(files.filesFor("prod")).toEqual([]);
    expect(alerts.definitionsFor("prod").map((alert) => alert.id)).toEqual(["alert-2"]);
  });
});

describe("alerts", () => {
  it("show unread triggers first, then trigger counts, then whether they are enabled", async () => {
    startNavigatorTest();
    new FakeAlerts(
      { prod: [anAlert("Unread", { triggeredCount: 5, unreadCount: 2 }), anAlert("Seen", { triggeredCount: 3 }), anAlert("Quiet", { enabled: false })] },
      { prod: [{ id: "old", name: "Old", enabled: true }] },
    );
    const { user } = await openProduction();
    expect(within(row("Alerts")).getByText("4")).toBeTruthy();
    await user.click(row("Alerts"));
    await screen.findByRole("treeitem", { name: "Unread" });
    expect(["Unread", "Seen", "Quiet", "Old"].map((name) => within(row(name)).getByText(/new|\d|enabled|disabled/).textContent)).toEqual([
      "2 new",
      "3",
      "disabled",
      "enabled",
    ]);
  });

  it("are disabled from their menu, which the log records", async () => {
    startNavigatorTest();
    const alerts = new FakeAlerts({ prod: [anAlert("alert-1", { name: "Big orders" })] });
    const { user } = await openProduction();
    await user.click(row("Alerts"));
    await screen.findByRole("treeitem", { name: "Big orders" });
    fireEvent.contextMenu(row("Big orders"));
    await user.click(screen.getByRole("menuitem", { name: "Disable Alert" }));
    expect(alerts.definitionsFor("prod")[0]?.enabled).toBe(false);
    expect(loggedMessages()).toContain('info: Alert "Big orders" disabled');
    await waitFor(() => expect(within(row("Big orders")).getByText("disabled")).toBeTruthy());
  });
});
