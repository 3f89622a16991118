// End-to-end test of a refused topic configuration in the real window: a user
// who may describe a topic but not read its configuration sees the broker's
// refusal on the Config tab, not an empty configuration.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";

import { clickWhenReachable, expandCategory, rowOf } from "./kafka-views.mjs";
import { call, connectThroughMenu, menuItem, startApplication } from "./navigator.mjs";

const server = process.env.OVREL_ACL_SASL;
const viewer = { name: process.env.OVREL_ACL_VIEWER_USER, password: process.env.OVREL_ACL_VIEWER_PASSWORD };
const topic = "team-a.orders";
const visibleTab = (text) =>
  `return [...document.querySelectorAll("[role=tab]")].find((e) => e.textContent.trim() === ${JSON.stringify(text)} && e.getClientRects().length > 0) ?? null`;
const shownAlert = `[...document.querySelectorAll("[role=alert]")].find((e) => e.getClientRects().length > 0 && e.textContent.includes("Failed to get config: "))`;

describe("a topic configuration the user may not read", { skip: !server && "OVREL_ACL_SASL is unset: no broker with ACLs" }, () => {
  let session;
  let clusterId;
  const name = `viewer-${randomUUID().slice(0, 8)}`;

  before(async () => {
    // Saved with its password in the credential store before the window that connects it starts.
    const setup = await startApplication();
    try {
      ({ clusterId } = await call(setup, "kafka_save_cluster", {
        name,
        bootstrapServers: [server],
        authMethod: "SASL_SCRAM_512",
        authConfig: { type: "Sasl", username: viewer.name },
      }));
      await call(setup, "store_credential", { serviceKey: `kafka:sasl:${clusterId}`, account: `${viewer.name}@${server}`, secret: viewer.password });
    } finally {
      await setup.end();
    }
    session = await startApplication();
  });

  after(async () => {
    if (!session) return;
    await session.invoke("delete_credential", { serviceKey: `kafka:sasl:${clusterId}` }).catch(() => {});
    await session.invoke("kafka_delete_cluster", { clusterId }).catch(() => {});
    await session.end();
  });

  test("the Config tab shows the broker's refusal", async () => {
    await connectThroughMenu(session, name);
    await expandCategory(session, "topics");
    const row = rowOf("topic:", topic);
    await session.waitFor(`the topic ${topic}`, `return !!${row}`, 30000);
    await session.execute(`
      const line = ${row}.querySelector("div");
      line.scrollIntoView({ block: "center" });
      const box = line.getBoundingClientRect();
      line.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: box.left + 4, clientY: box.top + 4, button: 2 }));
    `);
    await session.clickOn("the Open Details entry", menuItem("Open Details"));
    await clickWhenReachable(session, "the Config tab", visibleTab("Config"));
    await session.waitFor("the refusal on the Config tab", `return !!${shownAlert}`, 30000);
    const text = await session.execute(`return ${shownAlert}.textContent`);
    assert.match(text, /authorization failed/i, `the broker's reason: ${text}`);
    assert.equal(await session.execute(`return document.querySelectorAll("[data-config]").length`), 0, "no configuration is shown as if it were empty");
  });
});
