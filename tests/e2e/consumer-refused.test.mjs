// End-to-end test against the broker with an authorizer: a user who may
// describe a topic but not read it sees the refusal in the topic browser and
// in the activity log at once, and the consumer stops.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";

import { buttonWithText, clickWhenReachable, closeAllTabs, expandCategory, rowOf } from "./kafka-views.mjs";
import { call, connectThroughMenu, startApplication } from "./navigator.mjs";

const acl = process.env.OVREL_ACL_SASL
  ? { sasl: process.env.OVREL_ACL_SASL, user: process.env.OVREL_ACL_VIEWER_USER, password: process.env.OVREL_ACL_VIEWER_PASSWORD }
  : null;
const topic = "team-a.orders";
const refusalShown = `return [...document.querySelectorAll("[role=alert]")].find((e) => e.textContent.startsWith("Topic authorization failed"))?.textContent ?? null`;
const logHeader = `document.querySelector('button[aria-controls="activity-log-content-ovrel"]')`;

describe("a consumer the brokers refuse", { skip: acl ? false : "no broker with an authorizer (OVREL_ACL_SASL)" }, () => {
  let session;
  const name = `viewer-${randomUUID().slice(0, 8)}`;
  let clusterId;

  before(async () => {
    const setup = await startApplication();
    try {
      ({ clusterId } = await call(setup, "kafka_save_cluster", {
        name,
        bootstrapServers: [acl.sasl],
        authMethod: "SASL_SCRAM_512",
        authConfig: { type: "Sasl", username: acl.user },
      }));
      await call(setup, "store_credential", { serviceKey: `kafka:sasl:${clusterId}`, account: `${acl.user}@${acl.sasl}`, secret: acl.password });
    } finally {
      await setup.end();
    }
    session = await startApplication();
  });

  after(async () => {
    if (!session) return;
    await closeAllTabs(session).catch(() => {});
    await session.invoke("delete_credential", { serviceKey: `kafka:sasl:${clusterId}` }).catch(() => {});
    await session.invoke("kafka_disconnect", { clusterId }).catch(() => {});
    await session.invoke("kafka_delete_cluster", { clusterId }).catch(() => {});
    await session.end();
  });

  test("stops at once and shows the authorization failure in its tab and in the activity log", async () => {
    await connectThroughMenu(session, name);
    await expandCategory(session, "topics");
    const row = rowOf("topic:", topic);
    await session.waitFor(`the topic ${topic}`, `return !!${row}`, 30_000);
    await session.execute(`${row}.querySelector("div").dispatchEvent(new MouseEvent("dblclick", { bubbles: true }))`);
    await clickWhenReachable(session, "Earliest", `return ${buttonWithText("Earliest")}`);
    const started = Date.now();
    await clickWhenReachable(session, "Start", `return ${buttonWithText("Start")}`);

    await session.waitFor("the refusal in the tab", `return !!(${refusalShown.slice(7)})`, 10_000);
    const elapsed = Date.now() - started;
    assert.match(await session.execute(refusalShown), new RegExp(`^Topic authorization failed: not allowed to read topic '${topic.replace(".", "\\.")}'`));
    await session.waitFor("the stopped consumer", `return !!(${buttonWithText("Start")}) && !(${buttonWithText("Stop")})`, 5_000);
    assert.ok(elapsed < 5_000, `the refusal took ${elapsed} ms to show`);

    if ((await session.execute(`return ${logHeader}?.getAttribute("aria-expanded")`)) !== "true") {
      await session.clickOn("the activity-log header", `return ${logHeader}`);
    }
    await session.waitFor(
      "the refusal in the activity log",
      `return [...document.querySelectorAll(".activity-log-entry")].some((e) => e.textContent.includes("consume failed"))`,
      10_000,
    );
  });
});
