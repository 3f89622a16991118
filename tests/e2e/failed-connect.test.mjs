// End-to-end test of failed connects in the real window: a cluster whose
// stored password the test broker refuses and a cluster at an address where
// nothing listens both end marked as failed, each saying why.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";

import { requireBroker } from "./broker.mjs";
import { call, connectThroughMenu, startApplication, treeRow } from "./navigator.mjs";

// The tooltip of the row's "failed" badge, or null while it has none.
const failedBadgeTitle = (name) =>
  `return [...(${treeRow(name).slice(7)})?.querySelectorAll("*") ?? []].find((e) => e.children.length === 0 && e.textContent.trim() === "failed")?.getAttribute("title") ?? null`;

describe("a failed connect", () => {
  let session;
  const env = requireBroker();
  const suffix = randomUUID().slice(0, 8);
  const refused = `refused-${suffix}`;
  const unreachable = `unreachable-${suffix}`;
  const clusterIds = [];

  before(async () => {
    // Saved, with the wrong password in the credential store, before the
    // window that connects them starts and reads the stored-password marks.
    const setup = await startApplication();
    try {
      const sasl = await call(setup, "kafka_save_cluster", {
        name: refused,
        bootstrapServers: [env.saslPlaintext],
        authMethod: "SASL_PLAIN",
        authConfig: { type: "Sasl", username: env.plainUser },
      });
      clusterIds.push(sasl.clusterId);
      await call(setup, "store_credential", {
        serviceKey: `kafka:sasl:${sasl.clusterId}`,
        account: `${env.plainUser}@${env.saslPlaintext}`,
        secret: `${env.plainPassword}-wrong`,
      });
      // Nothing listens on port 1 of the loopback address.
      const nowhere = await call(setup, "kafka_save_cluster", {
        name: unreachable,
        bootstrapServers: ["127.0.0.1:1"],
        authMethod: "NONE",
        authConfig: { type: "None" },
      });
      clusterIds.push(nowhere.clusterId);
    } finally {
      await setup.end();
    }
    session = await startApplication();
  });

  after(async () => {
    if (!session) return;
    for (const clusterId of clusterIds) {
      await session.invoke("delete_credential", { serviceKey: `kafka:sasl:${clusterId}` }).catch(() => {});
      await session.invoke("kafka_delete_cluster", { clusterId }).catch(() => {});
    }
    await session.end();
  });

  test("marks each row as failed, the refused password as an authentication failure", async () => {
    await connectThroughMenu(session, refused);
    await connectThroughMenu(session, unreachable);
    // librdkafka gives up on the metadata request after its 10 s time-out.
    await session.waitFor("both rows marked as failed", `return !!(${failedBadgeTitle(refused).slice(7)}) && !!(${failedBadgeTitle(unreachable).slice(7)})`, 25_000);
    const refusedWhy = await session.execute(failedBadgeTitle(refused));
    const unreachableWhy = await session.execute(failedBadgeTitle(unreachable));
    assert.match(refusedWhy, /^Failed to fetch metadata: .*SASL authentication error/);
    assert.match(unreachableWhy, /^Failed to fetch metadata: /);
    assert.doesNotMatch(unreachableWhy, /authentication/i);
    assert.equal(refusedWhy.includes(`${env.plainPassword}-wrong`), false, "the password is shown nowhere");
  });
});
