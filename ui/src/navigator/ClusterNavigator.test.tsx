import { describe, expect, it } from "vitest";
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { connectionStateOf, updateClusterConnectionStatus } from "@/clusters/cluster-store";
import { aCluster, loggedMessages } from "@/clusters/test-backend";
import { navigatorTree } from "./tree-state";
import { childItems, findChildItem, markConnected, showNavigator, startNavigatorTest } from "./test-navigator";

/** The clickable part of a tree row. */
const row = (name: string, scope: HTMLElement = document.body) => within(scope).getByRole("treeitem", { name }).firstElementChild as HTMLElement;
const item = (name: string) => screen.getByRole("treeitem", { name });
const menuEntries = () => screen.getAllByRole("menuitem").map((entry) => entry.textContent);

async function openCluster(user: ReturnType<typeof showNavigator>["user"], name: string) {
  await user.dblClick(row(name));
  await findChildItem(name, "Topics");
}

describe("the cluster navigator", () => {
  it("without clusters offers to add the first one", async () => {
    startNavigatorTest();
    const { user, onAddCluster } = showNavigator();
    expect(screen.getByText("No clusters configured")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Add your first cluster" }));
    await user.click(screen.getByRole("button", { name: "Add Cluster" }));
    expect(onAddCluster).toHaveBeenCalledTimes(2);
  });

  it("shows one row per cluster in list order, each in a block tinted with its colour", () => {
    startNavigatorTest();
    showNavigator(aCluster("prod", { name: "Production", color: "#EF4444" }), aCluster("dev", { name: "Development" }));
    expect(screen.getAllByRole("treeitem").map((element) => element.getAttribute("aria-label"))).toEqual(["Production", "Development"]);
    const [first, second] = document.querySelectorAll<HTMLElement>("[data-cluster-block]");
    expect(first!.style.backgroundColor).not.toBe("");
    expect(first!.style.boxShadow).toContain("4px");
    expect(first!.className).not.toContain("border-t");
    expect(second!.getAttribute("style")).toBeNull();
    expect(second!.className).toContain("border-t");
  });

  it("connects a disconnected cluster on double click and shows its categories", async () => {
    const backend = startNavigatorTest().listsTopics([{ name: "orders", partitionCount: 3, isInternal: false }]);
    const { user } = showNavigator(aCluster("prod", { name: "Production" }));
    await openCluster(user, "Production");
    expect(backend.argsOf("kafka_connect")).toEqual([{ clusterId: "prod" }]);
    const categories = childItems("Production").map((element) => element.getAttribute("aria-label"));
    expect(categories).toEqual(["Query Editor", "Topics", "Consumer Groups", "Brokers", "Alerts"]);
    expect(within(row("Topics")).getByText("1")).toBeTruthy();
  });

  it("ends connected and expanded without an error mark, though the clicks before the double click could not load", async () => {
    const backend = startNavigatorTest();
    let connected = false;
    backend.reply("kafka_connect", ({ clusterId }) => {
      connected = true;
      return { success: true, clusterId, brokerCount: 1, controllerId: 1 };
    });
    for (const name of ["kafka_list_topics", "kafka_list_consumer_groups", "kafka_list_brokers"]) {
      backend.reply(name, ({ clusterId }) => {
        if (!connected) throw { code: "NOT_CONNECTED", message: `Cluster not connected: ${clusterId}` };
        return { topics: [], groups: [], brokers: [], controllerId: 1 };
      });
    }
    const { user } = showNavigator(aCluster("prod", { name: "Production" }));
    await openCluster(user, "Production");
    expect(item("Production").getAttribute("aria-expanded")).toBe("true");
    expect(row("Production").querySelector("[data-tree-error]")).toBeNull();
  });

  it("asks the backend nothing when a cluster that is not connected is clicked or opened by key", async () => {
    const backend = startNavigatorTest();
    const { user } = showNavigator(aCluster("prod", { name: "Production" }));
    await user.click(row("Production"));
    screen.getByRole("tree", { name: "Clusters" }).focus();
    await user.keyboard("{ArrowRight}");
    expect(backend.calls).toEqual([]);
    expect(navigatorTree.getState().selected).toBe("cluster:prod");
    expect(row("Production").querySelector("[data-tree-error]")).toBeNull();
  });

  it("opens a connected cluster's dashboard on double click, and does nothing for a connecting one", async () => {
    const backend = startNavigatorTest();
    const { user } = showNavigator(aCluster("prod", { name: "Production" }), aCluster("dev", { name: "Development" }));
    act(() => {
      markConnected("prod");
      updateClusterConnectionStatus("dev", "connecting");
    });
    await user.dblClick(row("Production"));
    await user.dblClick(row("Development"));
    expect(tabStore.getState().tabs.map((tab) => tab.title)).toEqual(["Production Dashboard"]);
    expect(backend.argsOf("kafka_connect")).toEqual([]);
    expect(within(row("Development")).getByText("connecting...")).toBeTruthy();
  });

  it.each([
    ["reconnecting", "reconnecting...", {}],
    ["connected", "read-only", { readOnly: true }],
  ] as const)("marks a %s cluster with %s", (status, badge, fields) => {
    startNavigatorTest();
    showNavigator(aCluster("prod", { name: "Production", ...fields }));
    act(() => updateClusterConnectionStatus("prod", status));
    expect(within(row("Production")).getByText(badge)).toBeTruthy();
  });

  it.each([
    ["refused credentials", "Failed to fetch metadata: sasl_plaintext://kafka:9093/bootstrap: SASL authentication error: Authentication failed"],
    ["an unreachable address", "Failed to fetch metadata: Local: Broker transport failure"],
  ])("shows a connect failed by %s as failed, with the reason as its tooltip", async (_case, message) => {
    const backend = startNavigatorTest();
    backend.rejectWith("kafka_connect", { code: "CONNECTION_ERROR", message });
    const { user } = showNavigator(aCluster("prod", { name: "Production" }));
    await user.dblClick(row("Production"));
    const badge = await within(row("Production")).findByText("failed");
    expect(badge.getAttribute("title")).toBe(message);
    expect(item("Production").getAttribute("aria-expanded")).not.toBe("true");
    // Connecting again clears the mark while it runs.
    backend.reply("kafka_connect", ({ clusterId }) => ({ success: true, clusterId, brokerCount: 1, controllerId: 1 }));
    await openCluster(user, "Production");
    expect(within(row("Production")).queryByText("failed")).toBeNull();
  });

  it("removes a cluster after the confirmation the menu asks for", async () => {
    const backend = startNavigatorTest();
    const { user } = showNavigator(aCluster("prod", { name: "Production" }), aCluster("dev"));
    fireEvent.contextMenu(row("Production"), { clientX: 40, clientY: 40 });
    expect(menuEntries()).toEqual(["Connect", "Edit Cluster", "Remove Cluster"]);
    await user.click(screen.getByRole("menuitem", { name: "Remove Cluster" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(within(dialog).getByText('Remove cluster "Production"?')).toBeTruthy();
    await user.click(within(dialog).getByRole("button", { name: "Remove" }));
    await waitFor(() => expect(screen.queryByRole("treeitem", { name: "Production" })).toBeNull());
    expect(backend.argsOf("kafka_delete_cluster")).toEqual([{ clusterId: "prod" }]);
  });

  it("disconnects after confirming when tabs are open, and forgets the cluster's tree", async () => {
    const backend = startNavigatorTest();
    const { user } = showNavigator(aCluster("prod", { name: "Production" }));
    await openCluster(user, "Production");
    act(() => tabStore.getState().openTopicBrowser("prod", "orders"));
    fireEvent.contextMenu(row("Production"));
    await user.click(screen.getByRole("menuitem", { name: "Disconnect" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(within(dialog).getByText("This cluster has 1 open tab(s). Disconnecting will close them. Continue?")).toBeTruthy();
    await user.click(within(dialog).getByRole("button", { name: "Disconnect" }));
    await waitFor(() => expect(connectionStateOf("prod")?.status).toBe("disconnected"));
    expect(backend.argsOf("kafka_disconnect")).toEqual([{ clusterId: "prod" }]);
    expect(tabStore.getState().tabs).toEqual([]);
    expect(screen.queryByRole("treeitem", { name: "Topics" })).toBeNull();
    expect([...navigatorTree.getState().children.keys()]).toEqual([]);
  });

  it("offers a menu button on each cluster row whose clicks do not select the row", async () => {
    startNavigatorTest();
    const { user, onEditCluster } = showNavigator(aCluster("prod", { name: "Production" }));
    await user.click(screen.getByRole("button", { name: "Actions for Production" }));
    const entries = await screen.findAllByRole("menuitem");
    expect(entries.map((entry) => [entry.textContent, entry.hasAttribute("data-disabled")])).toEqual([
      ["Connect", false],
      ["Dashboard", true],
      ["Manage Topics", true],
      ["Alerts", true],
      ["Refresh", true],
      ["Edit Cluster", false],
      ["Remove Cluster", false],
    ]);
    expect(screen.getByText("Connect to enable")).toBeTruthy();
    await user.click(screen.getByRole("menuitem", { name: "Edit Cluster" }));
    expect(onEditCluster).toHaveBeenCalledWith("prod");
    expect(item("Production").getAttribute("aria-selected")).toBe("false");
  });

  it("lets the keyboard focus a cluster and connect it with Enter", async () => {
    const backend = startNavigatorTest();
    const { user } = showNavigator(aCluster("prod", { name: "Production" }), aCluster("dev"));
    const tree = screen.getByRole("tree", { name: "Clusters" });
    tree.focus();
    await user.keyboard("{ArrowDown}");
    expect(navigatorTree.getState().focused).toBe("cluster:prod");
    await user.keyboard("{Enter}");
    await waitFor(() => expect(backend.argsOf("kafka_connect")).toEqual([{ clusterId: "prod" }]));
  });

  it("clears the selection on a press outside the tree", async () => {
    startNavigatorTest();
    const { user } = showNavigator(aCluster("prod", { name: "Production" }));
    act(() => markConnected("prod"));
    await user.click(screen.getByText("Production"));
    expect(navigatorTree.getState().selected).toBe("cluster:prod");
    fireEvent.mouseDown(document.body);
    expect([navigatorTree.getState().selected, navigatorTree.getState().focused]).toEqual([null, null]);
  });

  it("logs nothing of its own when a cluster connects", async () => {
    startNavigatorTest();
    const { user } = showNavigator(aCluster("prod", { name: "Production" }));
    await openCluster(user, "Production");
    expect(loggedMessages()).toEqual(['info: Connected to cluster "Production"']);
  });
});
