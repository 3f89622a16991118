import { beforeEach, describe, expect, it } from "vitest";
import { createAlertStore } from "./alert-store";
import { createAlertCheck } from "./alert-check";
import { legacyAlertMatches, definitionMatches } from "./matching";
import { builderAlert, kafkaMessage } from "./test-alerts";

function storeWithIds() {
  let n = 0;
  return createAlertStore({ newId: () => `id-${++n}`, now: () => new Date("2024-06-01T12:00:00.000Z"), deferWrite: (w) => w() });
}

beforeEach(() => localStorage.clear());

describe("keeping alert definitions in step with a query file", () => {
  it("replaces a renamed alert statement by a new enabled definition", () => {
    const alerts = storeWithIds();
    alerts.syncAlertsFromFile("c1", "qf-1", "ALERT 'a' FROM topic('t') WHERE value.x = 1");
    const [a] = alerts.getAlertDefinitionsForFile("c1", "qf-1");
    expect(a).toMatchObject({ name: "a", topicName: "t", enabled: true, offset: "latest", sourceQueryFileId: "qf-1" });
    alerts.syncAlertsFromFile("c1", "qf-1", "ALERT 'b' FROM topic('t') WHERE value.x = 1");
    const [b] = alerts.getAlertDefinitionsForFile("c1", "qf-1");
    expect(b).toMatchObject({ name: "b", enabled: true });
    expect(b.id).not.toBe(a.id);
    expect(JSON.parse(localStorage.getItem("kafka-alert-definitions-c1")!)).toEqual([b]);
  });

  it("keeps the definitions unchanged while the file has a parse error", () => {
    const alerts = storeWithIds();
    alerts.syncAlertsFromFile("c1", "qf-1", "ALERT 'a' FROM topic('t')");
    const before = alerts.getState().alertDefinitions.get("c1");
    alerts.syncAlertsFromFile("c1", "qf-1", "FROM topic('x') OFFSET nope");
    expect(alerts.getState().alertDefinitions.get("c1")).toBe(before);
  });

  it("keeps a disabled definition disabled, takes the later of two same-named statements and drops a removed WHERE", () => {
    const alerts = storeWithIds();
    alerts.addAlertDefinition(builderAlert({ id: "alert-builder", name: "a" }));
    alerts.syncAlertsFromFile("c1", "qf-1", "ALERT 'a' FROM topic('t') WHERE key = 'k'");
    const [fromFile] = alerts.getAlertDefinitionsForFile("c1", "qf-1");
    alerts.toggleAlertDefinition("c1", fromFile.id);
    alerts.syncAlertsFromFile("c1", "qf-1", "ALERT 'a' FROM topic('t1')\nALERT 'a' FROM topic('t2') OFFSET earliest\nALERT '' FROM topic('x')");
    const list = alerts.getState().alertDefinitions.get("c1")!;
    expect(list).toHaveLength(2);
    expect(list[0].id).toBe("alert-builder");
    expect(list[1]).toMatchObject({ id: fromFile.id, topicName: "t2", offset: "earliest", enabled: false });
    expect(list[1]).not.toHaveProperty("whereCondition");
  });
});

describe("triggered alerts", () => {
  it("keeps the 100 newest per cluster, pushing out the oldest", () => {
    const alerts = storeWithIds();
    for (let i = 1; i <= 101; i++) {
      alerts.addTriggeredAlert({ id: `t${i}`, alertId: "a", alertName: "A", clusterId: "c1", topicName: "orders", message: kafkaMessage(), triggeredAt: "x", isRead: false });
    }
    const list = alerts.getState().triggeredAlerts.get("c1")!;
    expect(list).toHaveLength(100);
    expect(list[0].id).toBe("t101");
    expect(list.at(-1)!.id).toBe("t2");
    alerts.markAsRead("c1", "t50");
    expect(JSON.parse(localStorage.getItem("kafka-triggered-alerts-c1")!).find((t: { id: string }) => t.id === "t50").isRead).toBe(true);
  });

  it("records a match of an alert of one cluster for a same-named topic, with the alert's cluster", () => {
    const alerts = storeWithIds();
    alerts.addAlertDefinition(builderAlert({ clusterId: "c2", conditions: [{ id: "cond-1", type: "text", label: "Text", enabled: true, value: "boom" }] }));
    alerts.addAlertDefinition(builderAlert({ id: "off", clusterId: "c2", enabled: false, conditions: [{ id: "c", type: "text", label: "Text", enabled: true }] }));
    const check = createAlertCheck(alerts);
    expect(check(kafkaMessage({ value: "all calm" }), "2024-06-01T12:00:00.000Z")).toEqual([]);
    const recorded = check(kafkaMessage({ value: "BOOM" }), "2024-06-01T12:00:00.000Z");
    expect(recorded).toEqual([{ id: expect.any(String), alertId: "alert-1", alertName: "Errors" }]);
    expect(alerts.getState().triggeredAlerts.get("c2")![0]).toMatchObject({ clusterId: "c2", topicName: "orders", isRead: false });
  });

  it("sees alerts added, switched on and off after the check was made, and leaves other topics alone", () => {
    const alerts = storeWithIds();
    const check = createAlertCheck(alerts);
    const boom = kafkaMessage({ value: "boom" });
    expect(check(boom, "2024-06-01T12:00:00.000Z")).toEqual([]);
    alerts.addAlertDefinition(builderAlert({ clusterId: "c2", conditions: [{ id: "cond-1", type: "text", label: "Text", enabled: true, value: "boom" }] }));
    expect(check(boom, "2024-06-01T12:00:01.000Z")).toHaveLength(1);
    expect(check(kafkaMessage({ topic: "payments", value: "boom" }), "2024-06-01T12:00:02.000Z")).toEqual([]);
    alerts.toggleAlertDefinition("c2", "alert-1");
    expect(check(boom, "2024-06-01T12:00:03.000Z")).toEqual([]);
    alerts.toggleAlertDefinition("c2", "alert-1");
    expect(check(boom, "2024-06-01T12:00:04.000Z")).toHaveLength(1);
    expect(alerts.getState().triggeredAlerts.get("c2")!.map((t) => t.triggeredAt)).toEqual(["2024-06-01T12:00:04.000Z", "2024-06-01T12:00:01.000Z"]);
  });
});

describe("loading stored alerts", () => {
  it("reads unreadable lists as empty and keeps the readable entries", () => {
    localStorage.setItem("kafka-alert-definitions-c1", "{not json");
    localStorage.setItem("kafka-triggered-alerts-c1", JSON.stringify({ not: "a list" }));
    localStorage.setItem("kafka-alerts-c1", JSON.stringify([{ id: "l1", name: "Old", topicName: "t", query: "hello", enabled: true }, 7]));
    const alerts = storeWithIds();
    alerts.loadAlerts("c1");
    const state = alerts.getState();
    expect(state.alertDefinitions.get("c1")).toEqual([]);
    expect(state.triggeredAlerts.get("c1")).toEqual([]);
    expect(state.alerts.get("c1")).toEqual([{ id: "l1", name: "Old", topicName: "t", query: "hello", enabled: true }]);
  });
});

describe("matching one message", () => {
  it.each([
    ["value contains 'abc'", { value: "xxABCxx" }, true],
    ["key contains 'x'", { value: "x" }, false],
    ["key contains \"x'", { key: "aXa", value: "" }, true],
    ["hello", { key: "say Hello" }, true],
    ["hello", { value: "HELLO there" }, true],
    ["contains 'k'", { key: "K", value: "" }, true],
    ["   ", { value: "anything" }, false],
  ])("the legacy query %j on %j matches: %s", (query, fields, expected) => {
    expect(legacyAlertMatches(kafkaMessage(fields), query)).toBe(expected);
  });

  it("treats an empty text condition beside a complete one as matching everything", () => {
    const alert = builderAlert({
      conditions: [
        { id: "a", type: "text", label: "Text", enabled: true, value: "err", operator: "contains" },
        { id: "b", type: "text", label: "Text", enabled: true, operator: "contains" },
      ],
    });
    expect(definitionMatches(kafkaMessage({ value: "an ERR here" }), alert)).toBe(true);
    expect(definitionMatches(kafkaMessage({ value: "fine" }), alert)).toBe(false);
  });

  it("uses the WHERE condition of a file alert and matches nothing without conditions", () => {
    const where = { type: "comparison", field: ["value", "x"], operator: "=", value: 1 } as const;
    expect(definitionMatches(kafkaMessage({ value: '{"x":1}' }), builderAlert({ conditions: undefined, whereCondition: where }))).toBe(true);
    expect(definitionMatches(kafkaMessage({ value: '{"x":1}' }), builderAlert({ conditions: undefined }))).toBe(false);
  });
});

describe("deferred writes of triggered alerts", () => {
  it("stores a burst of matches once, and a load in between keeps them", () => {
    const writes: (() => void)[] = [];
    const alerts = createAlertStore({ deferWrite: (w) => writes.push(w) });
    const triggered = (id: string) => ({ id, alertId: "a", alertName: "A", clusterId: "c1", topicName: "orders", message: kafkaMessage(), triggeredAt: "x", isRead: false });
    alerts.addTriggeredAlert(triggered("t1"));
    alerts.addTriggeredAlert(triggered("t2"));
    expect(writes).toHaveLength(1);
    alerts.loadAlerts("c1");
    expect(alerts.getState().triggeredAlerts.get("c1")!.map((t) => t.id)).toEqual(["t2", "t1"]);
    localStorage.clear();
    writes[0]();
    expect(localStorage.getItem("kafka-triggered-alerts-c1")).toBeNull();
  });
});
