// End-to-end test of a consumer group's lag in the real window: a group that
// kcat made and committed on the test broker, messages produced behind its
// commit, and the navigator's badge for it.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { execFileSync } from "node:child_process";

import { requireBroker } from "./broker.mjs";
import { call, connectThroughMenu, hitAtCentre, startApplication, treeRow } from "./navigator.mjs";

function kcat(args, input) {
  return execFileSync("kcat", args, { input, timeout: 30_000, stdio: ["pipe", "pipe", "inherit"] });
}

describe("a consumer group behind its topic's end", () => {
  let session;
  let clusterId;
  const env = requireBroker();
  const suffix = randomUUID().slice(0, 8);
  const name = `groups-${suffix}`;
  const topic = `lagging-${suffix}`;
  const group = `readers-${suffix}`;

  before(async () => {
    // The cluster and its topic are made before the window that shows them
    // starts, so the navigator lists the cluster as the user finds it.
    const setup = await startApplication();
    try {
      ({ clusterId } = await call(setup, "kafka_save_cluster", {
        name,
        bootstrapServers: [env.plaintext],
        authMethod: "NONE",
        authConfig: { type: "None" },
      }));
      await call(setup, "kafka_connect", { clusterId });
      await call(setup, "kafka_create_topic", { clusterId, topicName: topic, numPartitions: 1, replicationFactor: 1 });
      await call(setup, "kafka_disconnect", { clusterId });
    } finally {
      await setup.end();
    }
    // The group reads and commits three messages; four more follow.
    kcat(["-P", "-b", env.plaintext, "-t", topic, "-p", "0"], "one\ntwo\nthree\n");
    kcat(["-b", env.plaintext, "-G", group, "-X", "auto.offset.reset=earliest", "-c", "3", "-q", topic]);
    kcat(["-P", "-b", env.plaintext, "-t", topic, "-p", "0"], "four\nfive\nsix\nseven\n");
    session = await startApplication();
  });

  after(async () => {
    if (!session) return;
    await session.invoke("kafka_delete_topic", { clusterId, topicName: topic }).catch(() => {});
    await session.invoke("kafka_disconnect", { clusterId }).catch(() => {});
    await session.invoke("kafka_delete_cluster", { clusterId }).catch(() => {});
    await session.end();
  });

  test("shows lag: 4 in the navigator", async () => {
    await connectThroughMenu(session, name);

    const category = `return document.querySelector(${JSON.stringify(`[data-node-id="category:${clusterId}:consumerGroups"]`)})?.firstElementChild ?? null`;
    await session.elementBy("the Consumer Groups category", category, 20_000);
    assert.equal(await session.execute(hitAtCentre(category)), true, "the category row is what a pointer hits");
    await session.clickOn("the Consumer Groups category", category);

    await session.waitFor("the group's row", `return !!(${treeRow(group).slice(7)})`);
    const badge = await session.execute(
      `return [...(${treeRow(group).slice(7)})?.querySelectorAll("*") ?? []].map((e) => e.textContent.trim()).find((t) => t.startsWith("lag: ")) ?? null`,
    );
    assert.equal(badge, "lag: 4");
  });
});
