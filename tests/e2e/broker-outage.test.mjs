// End-to-end test of a broker dying under a connected three-node cluster in
// the real window: the cluster stays connected (it still answers), the health
// monitor warns which broker is gone instead of logging an all-clear or
// reconnecting, and the dashboard names the missing broker.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";

import { requireCluster } from "./broker.mjs";
import { buttonWithText, locateRow } from "./kafka-views.mjs";
import { call, startApplication } from "./navigator.mjs";
import { pointerClick } from "./pointer.mjs";
import { screenshotAtEnd } from "./webdriver.mjs";

const activityHeader = `document.querySelector('button[aria-controls="activity-log-content-ovrel"]')`;
const entryWith = (text) => `[...document.querySelectorAll(".activity-log-entry")].find((row) => row.textContent.includes(${JSON.stringify(text)})) ?? null`;
const brokerHealth = `(document.querySelector('[data-health="brokers"]')?.textContent.trim() ?? null)`;

describe("a broker of a connected cluster dies", () => {
  const cluster = requireCluster();
  const name = `outage-${randomUUID().slice(0, 8)}`;
  const clusterRow = `([...document.querySelectorAll('[data-node-id^="cluster:"]')].find((row) => row.getAttribute("aria-label") === ${JSON.stringify(name)})?.firstElementChild ?? null)`;
  let session;
  let clusterId;
  let killed = false;

  before(async () => {
    session = await startApplication();
    ({ clusterId } = await call(session, "kafka_save_cluster", {
      name,
      bootstrapServers: cluster.nodes,
      authMethod: "NONE",
      authConfig: { type: "None" },
    }));
    // Checks every two seconds; the navigator lists the clusters it loaded at start.
    await session.execute(`
      localStorage.setItem("ovrel-settings", JSON.stringify({ state: { healthCheckIntervalSeconds: 2, maxReconnectAttempts: 3 }, version: 0 }));
      location.reload();
      return null`);
    await session.waitFor("the navigator again", `return !!document.querySelector('[aria-label="Add Cluster"]')`, 30_000);
    await session.hookBridge();
    const row = await locateRow(session, "the cluster's row", clusterRow);
    await session.doubleClickAt(row.x, row.y);
    await session.waitFor("the connected cluster's Brokers folder", `return !!document.querySelector('[data-node-id="category:${clusterId}:brokers"]')`, 30_000);
    // A double click on a connected cluster opens its dashboard; it must not join the first.
    await new Promise((resolve) => setTimeout(resolve, 600));
    const again = await locateRow(session, "the cluster's row", clusterRow);
    await session.doubleClickAt(again.x, again.y);
    await session.waitFor("the dashboard with every broker", `return ${brokerHealth} === "All brokers online"`, 30_000);
    if ((await session.execute(`return ${activityHeader}?.getAttribute("aria-expanded")`)) !== "true") await pointerClick(session, "the activity-log header", activityHeader);
  });

  after(async () => {
    await screenshotAtEnd(session, "broker-outage.png");
    try {
      if (killed) cluster.run("restart-node", cluster.dir, "3");
    } finally {
      if (session) {
        await session.invoke("kafka_disconnect", { clusterId }).catch(() => {});
        await session.invoke("kafka_delete_cluster", { clusterId }).catch(() => {});
        await session.end();
      }
    }
  });

  test("warns which broker is gone, keeps the cluster connected, and the dashboard names it", async () => {
    cluster.run("kill", cluster.dir, "3");
    killed = true;
    await session.waitFor("the health monitor's warning", `return !!(${entryWith(`Health check for ${name}: broker 3 not reachable`)})`, 90_000);

    // Reachable through the other two: no reconnect, no loss.
    assert.equal(await session.execute(`return !!(${entryWith(`Health check failed for ${name}`)})`), false);
    assert.equal(await session.execute(`return (${clusterRow})?.textContent.includes("reconnecting") ?? null`), false);

    const missing = "Broker 3 not reachable (seen earlier on this connection)";
    for (let attempt = 0; (await session.execute(`return ${brokerHealth}`)) !== missing; ++attempt) {
      assert.ok(attempt < 20, `the dashboard names the missing broker after a refresh: ${await session.execute(`return ${brokerHealth}`)}`);
      await pointerClick(session, "the dashboard's Refresh button", buttonWithText("Refresh"));
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
  });
});
