import { describe, expect, it } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ClusterInfoBroker, ConsumerGroupDetails } from "@/backend";
import { deferred, startFakeBackend } from "@/clusters/test-backend";
import { BrokerDetail } from "./BrokerDetail";
import { ClusterDashboard } from "./ClusterDashboard";
import { ConsumerGroupDetail } from "./ConsumerGroupDetail";

const broker = (id: number, fields: Partial<ClusterInfoBroker> = {}): ClusterInfoBroker => ({
  id,
  host: `kafka-${id}`,
  port: 9092,
  rack: null,
  isController: false,
  ...fields,
});

function startDashboardBackend(underReplicatedPartitions = 0) {
  const backend = startFakeBackend();
  const brokers = [broker(1, { isController: true }), broker(2, { rack: "eu-1" })];
  backend.reply("kafka_get_cluster_info", () => ({ clusterId: "abc-123", controllerId: 1, brokers, topicCount: 7, totalPartitions: 21, underReplicatedPartitions }));
  backend.reply("kafka_list_brokers", () => ({ brokers, controllerId: 1 }));
  return backend;
}

const button = (name: string | RegExp) => screen.getByRole("button", { name });
const user = () => userEvent.setup();

describe("the cluster dashboard", () => {
  it("asks to connect and calls nothing when not connected", () => {
    const backend = startDashboardBackend();
    render(<ClusterDashboard clusterId="c1" isConnected={false} />);
    expect(screen.getByText("Connect to a cluster to view dashboard")).toBeTruthy();
    expect(backend.argsOf("kafka_get_cluster_info")).toEqual([]);
  });

  it("shows the counts, the controller and the health, tinting under-replicated partitions", async () => {
    startDashboardBackend(2);
    render(<ClusterDashboard clusterId="c1" isConnected clusterName="Production" />);
    expect(await screen.findByText("Production")).toBeTruthy();
    expect(screen.getByText("abc-123")).toBeTruthy();
    expect(screen.getByText("Broker 1")).toBeTruthy();
    expect(screen.getByText("2 under-replicated")).toBeTruthy();
    expect(screen.getByText("All brokers online")).toBeTruthy();
    const tile = document.querySelector('[data-tile="Under-replicated"]')!;
    expect(tile.className).toContain("yellow");
    expect(within(document.querySelector('[data-broker="2"]') as HTMLElement).getByText("eu-1")).toBeTruthy();
  });

  it("names a broker seen earlier and missing now, offline partitions and an unknown controller, without an all-clear", async () => {
    const backend = startFakeBackend();
    const brokers = [broker(1, { rack: "rack-a" }), broker(2, { rack: "rack-b" })];
    backend.reply("kafka_get_cluster_info", () => ({
      clusterId: "abc-123",
      controllerId: null,
      brokers,
      topicCount: 7,
      totalPartitions: 21,
      underReplicatedPartitions: 9,
      missingBrokers: [3],
      offlinePartitions: 2,
    }));
    render(<ClusterDashboard clusterId="c1" isConnected />);
    expect(await screen.findByText("Broker 3 not reachable (seen earlier on this connection)")).toBeTruthy();
    expect(screen.queryByText("All brokers online")).toBeNull();
    expect(document.querySelector('[data-health="brokers"] span')!.className).toContain("red");
    expect(screen.getByText("2 offline partitions (no leader)")).toBeTruthy();
    expect(screen.getByText("9 under-replicated")).toBeTruthy();
    const controller = screen.getByTitle("The brokers do not report which node is the active controller");
    expect(controller.textContent).toBe("Unknown");
    expect(screen.queryByText("Broker null")).toBeNull();
    expect(within(document.querySelector('[data-broker="2"]') as HTMLElement).getByText("rack-b")).toBeTruthy();
    const gone = document.querySelector('[data-broker="3"]') as HTMLElement;
    expect(gone.dataset.missing).toBe("true");
    expect(within(gone).getByText("Not reachable")).toBeTruthy();
    expect(within(gone).queryByRole("button")).toBeNull();
  });

  it("shows a failed load as its text alone", async () => {
    startDashboardBackend().rejectWith("kafka_get_cluster_info", { code: "NOT_CONNECTED", message: "Cluster not connected" });
    render(<ClusterDashboard clusterId="c1" isConnected />);
    expect(await screen.findByText("Cluster not connected")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("fetches the missing versions one after another, showing Unknown for none", async () => {
    const backend = startDashboardBackend();
    const first = deferred<unknown>();
    backend.reply("kafka_get_broker_version", ({ brokerId }) => (brokerId === 1 ? first.promise : { brokerId, version: null }));
    const u = user();
    render(<ClusterDashboard clusterId="c1" isConnected />);
    await u.click(await screen.findByRole("button", { name: "Show Versions" }));
    expect(backend.argsOf("kafka_get_broker_version")).toEqual([{ clusterId: "c1", brokerId: 1 }]);
    expect(button("Show Versions").hasAttribute("disabled")).toBe(true);
    first.resolve({ brokerId: 1, version: "3.9-IV0" });
    expect(await screen.findByText("Unknown")).toBeTruthy();
    expect(screen.getByText("3.9-IV0")).toBeTruthy();
    expect(backend.argsOf("kafka_get_broker_version").map((args) => args.brokerId)).toEqual([1, 2]);
    expect(screen.queryByRole("button", { name: "Show Versions" })).toBeNull();
  });

  it("hides Show Versions once one broker's version failed, and shows the failure", async () => {
    const backend = startDashboardBackend();
    backend.rejectWith("kafka_get_broker_version", { code: "KAFKA_ERROR", message: "Timed out" });
    const u = user();
    render(<ClusterDashboard clusterId="c1" isConnected />);
    await screen.findByText("abc-123");
    await u.click(within(document.querySelector('[data-broker="2"]') as HTMLElement).getByRole("button", { name: "Show" }));
    expect(await screen.findByText("Error: Timed out")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Show Versions" })).toBeNull();
  });
});

describe("the broker configuration panel", () => {
  async function openPanel(reply: () => unknown) {
    const backend = startDashboardBackend();
    backend.reply("kafka_get_broker_config", reply);
    const u = user();
    render(<ClusterDashboard clusterId="c1" isConnected />);
    await u.click(await screen.findByRole("button", { name: "Show Broker Config 2" }));
    return { u, panel: await screen.findByRole("region", { name: "Broker 2 Configuration" }), backend };
  }

  it("lists settings by section, formats units and leaves unknown settings plain under Other", async () => {
    const { panel } = await openPanel(() => ({
      configs: [
        { name: "log.retention.bytes", value: "-1", isDefault: true },
        { name: "log.segment.bytes", value: "abc", isDefault: true },
        { name: "my.plugin.setting", value: "1000", isDefault: false },
      ],
    }));
    await within(panel).findByText("Log & Storage");
    const row = (name: string) => panel.querySelector(`[data-config="${name}"]`) as HTMLElement;
    expect(within(row("log.retention.bytes")).getByText("unlimited")).toBeTruthy();
    expect(row("log.segment.bytes").querySelector("[data-formatted]")).toBeNull();
    expect(within(panel).getByText("Other")).toBeTruthy();
    expect(row("my.plugin.setting").querySelector("[data-formatted]")).toBeNull();
    expect(within(row("my.plugin.setting")).queryByLabelText(/About/)).toBeNull();
    expect(within(panel).getByText("3 configs total, 1 custom")).toBeTruthy();
  });

  it("says no config matches when custom only is on and every entry is a default", async () => {
    const { u, panel } = await openPanel(() => ({ configs: [{ name: "broker.id", value: "2", isDefault: true }] }));
    await within(panel).findByText("broker.id");
    await u.click(within(panel).getByRole("button", { name: "Custom only (0)" }));
    expect(within(panel).getByText("No configs match the filter")).toBeTruthy();
  });

  it("explains the permission an authorization failure needs", async () => {
    const { panel } = await openPanel(() => Promise.reject({ code: "KAFKA_ERROR", message: "Cluster authorization failed" }));
    expect(await within(panel).findByText("Cluster authorization failed")).toBeTruthy();
    expect(within(panel).getByText("Broker config requires DESCRIBE_CONFIGS permission on the CLUSTER resource.")).toBeTruthy();
  });
});

describe("the broker detail view", () => {
  it("says when the broker list lacks the broker, and Retry asks again", async () => {
    const backend = startDashboardBackend();
    const u = user();
    render(<BrokerDetail clusterId="c1" brokerId={9} isConnected />);
    expect(await screen.findByText("Broker 9 not found in cluster")).toBeTruthy();
    await u.click(button("Retry"));
    await waitFor(() => expect(backend.argsOf("kafka_list_brokers")).toHaveLength(2));
  });

  it("shows the controller's cards and a version answered as null as Unknown", async () => {
    startDashboardBackend().reply("kafka_get_broker_version", () => ({ brokerId: 1, version: null }));
    const u = user();
    render(<BrokerDetail clusterId="c1" brokerId={1} isConnected />);
    expect(await screen.findByText("Controller")).toBeTruthy();
    expect(within(document.querySelector('[data-card="Controller Status"]') as HTMLElement).getByText("Yes")).toBeTruthy();
    expect(within(document.querySelector('[data-card="Rack"]') as HTMLElement).getByText("Not configured")).toBeTruthy();
    expect(screen.getByText("kafka-1:9092")).toBeTruthy();
    await u.click(button("Show Version"));
    expect(await screen.findByText("Unknown")).toBeTruthy();
  });

  it("shows its rack and an unknown controller status when the brokers do not name the controller", async () => {
    const backend = startFakeBackend();
    backend.reply("kafka_list_brokers", () => ({ brokers: [broker(3, { rack: "rack-c" })], controllerId: null, missingBrokers: [] }));
    render(<BrokerDetail clusterId="c1" brokerId={3} isConnected />);
    await screen.findByText("rack-c");
    const status = document.querySelector('[data-card="Controller Status"]') as HTMLElement;
    expect(within(status).getByTitle("The brokers do not report which node is the active controller").textContent).toBe("Unknown");
    expect(within(document.querySelector('[data-card="Rack"]') as HTMLElement).getByText("rack-c")).toBeTruthy();
    expect(screen.queryByText("Controller")).toBeNull();
  });
});

describe("the consumer group detail view", () => {
  const group = (fields: Partial<ConsumerGroupDetails> = {}): ConsumerGroupDetails => ({
    groupId: "billing",
    state: "PreparingRebalance",
    protocolType: "consumer",
    protocol: "",
    coordinatorId: -1,
    members: [],
    offsets: [],
    subscribedTopics: [],
    totalLag: 0,
    ...fields,
  });

  function showGroup(details: ConsumerGroupDetails) {
    startFakeBackend().reply("kafka_get_consumer_group_details", () => details);
    render(<ConsumerGroupDetail clusterId="c1" groupId="billing" isConnected />);
  }

  it("shows a group without offsets, topics or members with its yellow state and dashes", async () => {
    showGroup(group());
    const badge = await screen.findByText("PREPARINGREBALANCE");
    expect(badge.getAttribute("data-tone")).toBe("yellow");
    expect(screen.getByText("No active members")).toBeTruthy();
    expect(screen.queryByText(/Partition Offsets/)).toBeNull();
    expect(screen.queryByText(/Subscribed Topics/)).toBeNull();
    expect(within(document.querySelector('[data-cell="Protocol"]') as HTMLElement).getByText("-")).toBeTruthy();
    expect(within(document.querySelector('[data-cell="Coordinator"]') as HTMLElement).getByText("-")).toBeTruthy();
  });

  it("shows members, assignments and offsets with grouped lag", async () => {
    showGroup(
      group({
        state: "Dead",
        coordinatorId: 0,
        members: [{ memberId: "m-1", clientId: "", clientHost: "/10.0.0.1", assignments: [{ topic: "orders", partitions: [0, 1] }] }],
        offsets: [{ topic: "orders", partition: 0, committedOffset: 10, logEndOffset: 1510, lag: 1500 }],
        subscribedTopics: ["orders"],
        totalLag: 1500,
      }),
    );
    expect((await screen.findByText("DEAD")).getAttribute("data-tone")).toBe("red");
    expect(screen.getByText("Broker 0")).toBeTruthy();
    expect(screen.getByText("m-1")).toBeTruthy();
    expect(screen.getByText("orders (2)")).toBeTruthy();
    expect(screen.getByText("Subscribed Topics (1)")).toBeTruthy();
    expect(screen.getByText("Partition Offsets (1)")).toBeTruthy();
    expect(screen.getByText(`${(1500).toLocaleString()} lag`)).toBeTruthy();
  });

  it("shows an unread log end and lag as Unknown and a total that misses them with a plus", async () => {
    showGroup(
      group({
        offsets: [
          { topic: "orders", partition: 0, committedOffset: 10, logEndOffset: 1510, lag: 1500 },
          { topic: "orders", partition: 1, committedOffset: 4, logEndOffset: null, lag: null },
        ],
        totalLag: 1500,
        lagComplete: false,
      }),
    );
    const partial = `${(1500).toLocaleString()}+`;
    const cell = within((await screen.findByText("Partition Offsets (2)")).closest("section") as HTMLElement);
    expect(cell.getAllByText("Unknown")).toHaveLength(2);
    expect(cell.getByText(partial).getAttribute("title")).toBe("Lag of some partitions is unknown");
    expect(screen.getByText(`${partial} lag`).getAttribute("title")).toBe("Lag of some partitions is unknown");
    expect(within(document.querySelector('[data-cell="Total Lag"]') as HTMLElement).getByText(partial)).toBeTruthy();
  });

  it("shows a group whose committed offsets could not be read with an unknown total lag", async () => {
    showGroup(group({ totalLag: null, lagComplete: false }));
    await screen.findByText("PREPARINGREBALANCE");
    const total = within(document.querySelector('[data-cell="Total Lag"]') as HTMLElement);
    expect(total.getByText("Unknown").className).toContain("text-muted-foreground");
    expect(screen.queryByText(/ lag$/)).toBeNull();
  });

  it("asks to connect when not connected", () => {
    startFakeBackend();
    render(<ConsumerGroupDetail clusterId="c1" groupId="billing" isConnected={false} />);
    expect(screen.getByText("Connect to cluster to view consumer group details")).toBeTruthy();
  });
});

describe("copying a broker's connection string", () => {
  it.each([
    ["a successful copy shows Copied!", () => Promise.resolve(), "Copied!"],
    ["a failed copy changes nothing", () => Promise.reject(new Error("denied")), "Copy to clipboard"],
  ])("%s", async (_case, writeText, label) => {
    startDashboardBackend();
    const written: string[] = [];
    const u = user();
    Object.defineProperty(navigator, "clipboard", {
      configurable: true,
      value: { writeText: (text: string) => (written.push(text), writeText()) },
    });
    render(<BrokerDetail clusterId="c1" brokerId={2} isConnected />);
    await u.click(await screen.findByRole("button", { name: "Copy to clipboard" }));
    expect(written).toEqual(["kafka-2:9092"]);
    expect(await screen.findByRole("button", { name: label })).toBeTruthy();
  });
});
