import { beforeEach, describe, expect, it } from "vitest";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startFakeBackend } from "@/clusters/test-backend";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { alertStore } from "./alert-store";
import { AlertsView } from "./AlertsView";
import { TriggeredAlertsView } from "./TriggeredAlertsView";
import { builderAlert, kafkaMessage } from "./test-alerts";

beforeEach(() => {
  localStorage.clear();
  alertStore.store.setState({ alerts: new Map(), triggeredAlerts: new Map(), alertDefinitions: new Map() });
});

describe("the alerts tab", () => {
  it("asks for a connection while the cluster is not connected", () => {
    startFakeBackend();
    render(<AlertsView clusterId="c1" isConnected={false} showBuilder={false} />);
    expect(screen.getByText("Connect to a cluster to configure alerts")).toBeTruthy();
  });

  it("creates an alert in the builder once a name, a topic and a complete condition are given", async () => {
    const user = userEvent.setup();
    startFakeBackend().listsTopics([{ name: "orders", partitionCount: 1, isInternal: false }]);
    render(<AlertsView clusterId="c1" isConnected showBuilder={false} />);
    expect(screen.getByText("No alerts configured")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: /Create Alert/ }));
    const create = screen.getByRole("button", { name: "Create" }) as HTMLButtonElement;
    await user.type(screen.getByLabelText("Alert Name"), "  Errors ");
    await waitFor(() => expect(screen.getByRole("option", { name: "orders" })).toBeTruthy());
    await user.selectOptions(screen.getByLabelText("Topic"), "orders");
    await user.click(screen.getByRole("button", { name: /Add Condition/ }));
    await user.click(screen.getByRole("menuitem", { name: /Text/ }));
    expect(create.disabled).toBe(true);
    await user.type(screen.getByLabelText("Value"), "ERROR");
    await user.click(screen.getByRole("button", { name: "Earliest" }));
    await user.click(create);

    const [saved] = alertStore.getState().alertDefinitions.get("c1")!;
    expect(saved).toMatchObject({ name: "Errors", topicName: "orders", offset: "earliest", enabled: true, clusterId: "c1" });
    expect(saved.id).toMatch(/^alert-/);
    expect(saved.conditions![0]).toMatchObject({ type: "text", label: "Text", operator: "contains", value: "ERROR" });
    expect(saved.conditions![0].id).toMatch(/^cond-\d+-[0-9a-z]{1,5}$/);
    expect(screen.getByText('text contains "ERROR"')).toBeTruthy();
  });

  it("toggles, deletes and opens the triggered alerts of a row", async () => {
    const user = userEvent.setup();
    startFakeBackend();
    alertStore.addAlertDefinition(builderAlert({ id: "alert-a", clusterId: "c1", name: "Errors" }));
    alertStore.addTriggeredAlert({ id: "t1", alertId: "alert-a", alertName: "Errors", clusterId: "c1", topicName: "orders", message: kafkaMessage(), triggeredAt: new Date().toISOString(), isRead: false });
    render(<AlertsView clusterId="c1" isConnected showBuilder={false} />);
    const row = screen.getByTestId("alert-row");
    await user.click(within(row).getByRole("button", { name: "Disable alert" }));
    expect(alertStore.getState().alertDefinitions.get("c1")![0].enabled).toBe(false);
    await user.click(within(row).getByRole("button", { name: "View 1 triggered alerts" }));
    expect(tabStore.getState().tabs.at(-1)).toMatchObject({ type: "triggeredAlerts" });
    await user.click(within(row).getByRole("button", { name: "Delete alert" }));
    expect(alertStore.getState().alertDefinitions.get("c1")).toEqual([]);
  });
});

describe("the triggered-alerts tab", () => {
  it("opens a triggered alert's message, marks it read and shows its headers as consumed", async () => {
    const user = userEvent.setup();
    startFakeBackend();
    const message = kafkaMessage({ value: "ab", key: "k1", headers: [{ key: "trace", value: "trace-1" }, { key: "id", value: "YWJj" }, { key: "price", value: "5 €" }] });
    alertStore.addTriggeredAlert({ id: "t1", alertId: "alert-a", alertName: "Errors", clusterId: "c1", topicName: "orders", message, triggeredAt: new Date().toISOString(), isRead: false });
    render(<TriggeredAlertsView clusterId="c1" alertId="alert-a" alertName="Errors" />);
    expect(screen.getByText("1 unread")).toBeTruthy();
    expect(screen.getByText("Key: k1")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "View message" }));
    expect(alertStore.getState().triggeredAlerts.get("c1")![0].isRead).toBe(true);
    // Header values arrive as the text of their bytes, so one that happens to read as Base64 is shown as it is.
    await user.click(await screen.findByRole("tab", { name: "Headers (3)" }));
    expect(await screen.findByText("trace-1")).toBeTruthy();
    expect(screen.getByText("YWJj")).toBeTruthy();
    expect(screen.getByText("5 €")).toBeTruthy();
    await user.click(screen.getByRole("tab", { name: "Metadata" }));
    expect(await screen.findByText("2 bytes")).toBeTruthy();
  });
});
