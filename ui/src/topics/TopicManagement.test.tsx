import { describe, expect, it } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { VirtuosoMockContext } from "react-virtuoso";
import { logged, loggedMessages } from "@/clusters/test-backend";
import { categoryNodeId } from "@/navigator/tree-node";
import { navigatorTree, treeActions } from "@/navigator/tree-state";
import { countFromField, sortedTopics, topicCountText, visibleTopics } from "./topic-list";
import { aTopic, entry, startTopicBackend } from "./test-topics";
import { TopicManagement } from "./TopicManagement";

const topics = [aTopic("orders"), aTopic("__consumer_offsets", { isInternal: true }), aTopic("Payments")];

function manage(isConnected = true, viewportHeight = 2_000) {
  const user = userEvent.setup();
  render(<TopicManagement clusterId="c1" isConnected={isConnected} />, {
    wrapper: ({ children }) => (
      <VirtuosoMockContext.Provider value={{ viewportHeight, itemHeight: 45 }}>{children}</VirtuosoMockContext.Provider>
    ),
  });
  return user;
}

const button = (name: string | RegExp) => screen.getByRole("button", { name });
const navigatorTopics = () => navigatorTree.getState().children.get(categoryNodeId("c1", "topics"))?.map((node) => node.name);
// The drawn topic rows (the windowed table numbers them), not its head or the spacers above and below.
const topicNames = () => [...document.querySelectorAll("tr[data-index]")].map((row) => row.querySelector("td")?.textContent);

describe("the topic list", () => {
  it("filters by name ignoring case and hides internal topics unless asked", () => {
    expect(visibleTopics(topics, "PAY", false).map((t) => t.name)).toEqual(["Payments"]);
    expect(visibleTopics(topics, "", false).map((t) => t.name)).toEqual(["orders", "Payments"]);
    expect(visibleTopics(topics, "", true).map((t) => t.name)).toEqual(["orders", "__consumer_offsets", "Payments"]);
    expect(sortedTopics(topics).map((t) => t.name)).toEqual(["__consumer_offsets", "orders", "Payments"]);
  });

  it.each([
    ["", 3, 3],
    ["0", 3, 3],
    ["abc", 3, 3],
    ["12", 3, 12],
    ["", 1, 1],
  ])("reads the count field %j with fallback %i as %i", (text, fallback, count) => {
    expect(countFromField(text, fallback)).toBe(count);
  });

  it("counts one topic without an s", () => {
    expect([topicCountText(0), topicCountText(1), topicCountText(2)]).toEqual(["0 topics", "1 topic", "2 topics"]);
  });

  it("asks to connect when not connected", () => {
    startTopicBackend({ topics });
    manage(false);
    expect(screen.getByText("Connect to a cluster to manage topics")).toBeTruthy();
  });

  it("shows internal topics only when ticked, and never with a delete button", async () => {
    startTopicBackend({ topics });
    const user = manage();
    await waitFor(() => expect(topicNames()).toEqual(["orders", "Payments"]));
    expect(screen.getByText("2 topics")).toBeTruthy();
    await user.click(screen.getByRole("checkbox", { name: "Show internal" }));
    expect(topicNames()).toEqual(["__consumer_offsets", "orders", "Payments"]);
    expect(screen.queryByRole("button", { name: "Delete __consumer_offsets" })).toBeNull();
    expect(button("Configure __consumer_offsets")).toBeTruthy();
    expect(button("Delete orders")).toBeTruthy();
  });

  it("draws only a window of twenty thousand topics, in name order, and searches all of them", async () => {
    const names = Array.from({ length: 20_000 }, (_, index) => `topic-${String(index).padStart(5, "0")}`);
    startTopicBackend({ topics: names.toReversed().map((name) => aTopic(name)) });
    const user = manage(true, 900);
    await waitFor(() => expect(screen.getByText("20000 topics")).toBeTruthy());
    await waitFor(() => expect(topicNames().length).toBeGreaterThan(0));
    const drawn = topicNames();
    expect(drawn.length).toBeLessThan(60);
    expect(drawn).toEqual(names.slice(0, drawn.length));
    await user.type(screen.getByLabelText("Search topics"), "1999");
    await waitFor(() => expect(topicNames()).toEqual(["topic-01999", "topic-11999", ...names.slice(19_990)]));
    expect(screen.getByText("12 topics")).toBeTruthy();
  });

  it("names each action button in one shared hint", async () => {
    startTopicBackend({ topics });
    const user = manage();
    await user.hover(await screen.findByRole("button", { name: "Configure orders" }));
    await waitFor(() => expect(screen.getByText("Configure")).toBeTruthy());
    await user.hover(button("Delete Payments"));
    await waitFor(() => expect(screen.getByText("Delete")).toBeTruthy());
    expect(screen.queryByText("Configure")).toBeNull();
  });

  it("names the action button the keyboard reaches, and closes the hint on a press", async () => {
    startTopicBackend({ topics });
    const user = manage();
    const configure = await screen.findByRole("button", { name: "Configure orders" });
    configure.focus();
    await user.tab();
    expect(document.activeElement).toBe(button("Delete orders"));
    await waitFor(() => expect(screen.getByText("Delete")).toBeTruthy());
    await user.hover(configure);
    await waitFor(() => expect(screen.getByText("Configure")).toBeTruthy());
    await user.pointer({ keys: "[MouseLeft>]", target: configure });
    await waitFor(() => expect(screen.queryByText("Configure")).toBeNull());
  });

  it("offers no create or delete on a read-only cluster, but still configure", async () => {
    startTopicBackend({ topics, readOnly: true });
    manage();
    await waitFor(() => expect(topicNames()).toEqual(["orders", "Payments"]));
    expect(screen.queryByRole("button", { name: "Create Topic" })).toBeNull();
    expect(screen.queryByRole("button", { name: /^Delete/ })).toBeNull();
    expect(button("Configure orders")).toBeTruthy();
  });

  it("shows a failed load in the error line", async () => {
    startTopicBackend({ topics }).rejectWith("kafka_list_topics", { code: "NOT_CONNECTED", message: "Cluster not connected" });
    manage();
    expect(await screen.findByText("Cluster not connected")).toBeTruthy();
  });
});

describe("creating and deleting topics", () => {
  it.each([
    ["", "", 3, 1],
    ["0", "2", 3, 2],
    ["6", "", 6, 1],
  ])("creates with partitions %j and replication %j as %i and %i", async (partitions, replication, numPartitions, replicationFactor) => {
    const backend = startTopicBackend({ topics });
    treeActions.setChildren(categoryNodeId("c1", "topics"), []);
    const user = manage();
    await user.click(button("Create Topic"));
    const dialog = await screen.findByRole("dialog");
    await user.type(within(dialog).getByLabelText("Topic Name"), "events ");
    await user.clear(within(dialog).getByLabelText("Partitions"));
    if (partitions) await user.type(within(dialog).getByLabelText("Partitions"), partitions);
    await user.clear(within(dialog).getByLabelText("Replication Factor"));
    if (replication) await user.type(within(dialog).getByLabelText("Replication Factor"), replication);
    await user.click(within(dialog).getByRole("button", { name: "Create" }));

    expect(await screen.findByText('Topic "events " created successfully')).toBeTruthy();
    expect(backend.argsOf("kafka_create_topic")).toEqual([{ clusterId: "c1", topicName: "events ", numPartitions, replicationFactor }]);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(() => expect(topicNames()).toContain("events "));
    await waitFor(() => expect(navigatorTopics()).toContain("events "));
    expect(loggedMessages()).toEqual([
      `info: Creating topic: events  (partitions: ${numPartitions}, replication: ${replicationFactor})`,
      "info: Topic created: events ",
    ]);
  });

  it("keeps the dialog open and logs the details when creating fails", async () => {
    startTopicBackend({ topics }).rejectWith("kafka_create_topic", { code: "KAFKA_ERROR", message: "Topic already exists" });
    const user = manage();
    await user.click(button("Create Topic"));
    const dialog = await screen.findByRole("dialog");
    await user.type(within(dialog).getByLabelText("Topic Name"), "orders");
    await user.click(within(dialog).getByRole("button", { name: "Create" }));
    // The error shows in the dialog the user is in, not on the page behind it.
    expect((await within(dialog).findByRole("alert")).textContent).toBe("Topic already exists");
    expect(screen.getAllByText("Topic already exists")).toHaveLength(1);
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(logged().at(-1)).toMatchObject({
      level: "error",
      message: "Failed to create topic: Topic already exists",
      details: "Topic: orders\nPartitions: 3\nReplication: 1\nError: Topic already exists",
    });
  });

  it("clears the dialog's error when the name is edited and when the dialog opens again", async () => {
    startTopicBackend({ topics }).rejectWith("kafka_create_topic", { code: "KAFKA_ERROR", message: "Topic already exists" });
    const user = manage();
    await user.click(button("Create Topic"));
    let dialog = await screen.findByRole("dialog");
    await user.type(within(dialog).getByLabelText("Topic Name"), "orders{Enter}");
    await within(dialog).findByRole("alert");
    await user.type(within(dialog).getByLabelText("Topic Name"), "2");
    expect(within(dialog).queryByRole("alert")).toBeNull();
    await user.keyboard("{Enter}");
    await within(dialog).findByRole("alert");
    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await user.click(button("Create Topic"));
    dialog = await screen.findByRole("dialog");
    expect(within(dialog).queryByRole("alert")).toBeNull();
  });

  it.each([
    ["a name", "events", 1],
    ["an empty name", "", 0],
    ["a name of blanks", "   ", 0],
  ])("creates on Enter in a field with %s only when Create is enabled", async (_, name, calls) => {
    const backend = startTopicBackend({ topics });
    const user = manage();
    await user.click(button("Create Topic"));
    const dialog = await screen.findByRole("dialog");
    if (name) await user.type(within(dialog).getByLabelText("Topic Name"), name);
    await user.type(within(dialog).getByLabelText("Partitions"), "{Enter}");
    if (calls > 0) await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(backend.argsOf("kafka_create_topic")).toHaveLength(calls);
  });

  it("deletes a topic only after the confirmation names it", async () => {
    const backend = startTopicBackend({ topics });
    const user = manage();
    await user.click(await screen.findByRole("button", { name: "Delete orders" }));
    const confirm = await screen.findByRole("alertdialog");
    expect(within(confirm).getByText("orders").tagName).toBe("STRONG");
    expect(within(confirm).getByText("This action cannot be undone!")).toBeTruthy();
    await user.click(within(confirm).getByRole("button", { name: "Cancel" }));
    expect(backend.argsOf("kafka_delete_topic")).toEqual([]);

    await user.click(button("Delete orders"));
    await user.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Delete" }));
    expect(await screen.findByText('Topic "orders" deleted successfully')).toBeTruthy();
    expect(backend.argsOf("kafka_delete_topic")).toEqual([{ clusterId: "c1", topicName: "orders" }]);
    expect(loggedMessages()).toEqual(["warning: Deleting topic: orders", "info: Topic deleted: orders"]);
    await waitFor(() => expect(topicNames()).toEqual(["Payments"]));
  });
});

describe("the configuration panel", () => {
  it("saves through the panel and reports the count in the success line", async () => {
    const backend = startTopicBackend({ topics, configs: { orders: [entry("retention.ms", "1000")] } });
    const user = manage();
    await user.click(await screen.findByRole("button", { name: "Configure orders" }));
    const panel = await screen.findByRole("region", { name: "Topic Config: orders" });
    const field = await within(panel).findByRole("textbox", { name: "retention.ms" });
    await user.clear(field);
    await user.type(field, "2000");
    await user.click(within(panel).getByRole("button", { name: "Review (1)" }));
    await user.click(within(panel).getByRole("button", { name: "Confirm Save (1)" }));
    expect(await screen.findByText("1 config(s) updated")).toBeTruthy();
    expect(backend.configs.get("orders")).toEqual([entry("retention.ms", "2000", false)]);
    expect(loggedMessages()).toEqual(["info: Saving 1 config change(s) for orders", "info: Topic config updated: orders.retention.ms"]);
  });

  it("never shows the first topic's entries for a second topic, also when its load fails", async () => {
    const backend = startTopicBackend({ topics, configs: { orders: [entry("retention.ms", "1000")] } });
    const user = manage();
    await user.click(await screen.findByRole("button", { name: "Configure orders" }));
    await screen.findByRole("textbox", { name: "retention.ms" });
    await user.click(button("Close"));
    backend.rejectWith("kafka_get_topic_config", { code: "KAFKA_ERROR", message: "Not authorized" });
    await user.click(button("Configure Payments"));
    expect(await screen.findByText("Not authorized")).toBeTruthy();
    expect(screen.getByRole("region", { name: "Topic Config: Payments" })).toBeTruthy();
    expect(screen.queryByRole("textbox", { name: "retention.ms" })).toBeNull();
  });
});
