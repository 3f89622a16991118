// End-to-end tests of SASL clusters in the real window against the test
// broker: a cluster without a stored password asks for it at connect and
// keeps it nowhere; the editor's TLS switch sends SASL over TLS.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";

import { requireBroker } from "./broker.mjs";
import { call, connectThroughMenu, hitAtCentre, startApplication } from "./navigator.mjs";

const dialog = "document.querySelector('[role=dialog]')";
const buttonIn = (within, text) => `[...${within}.querySelectorAll("button")].find((b) => b.textContent.trim() === ${JSON.stringify(text)} && !b.disabled) ?? null`;
const tlsSwitch = `([...document.querySelectorAll("label")].find((l) => l.textContent.includes("Use TLS"))?.querySelector("[role=checkbox]") ?? null)`;
const connectedCategories = (clusterId) => `return !!document.querySelector(${JSON.stringify(`[data-node-id^="category:${clusterId}"]`)})`;

// Every file the application keeps (cluster store, local storage), read whole.
function textOfFilesUnder(directory) {
  let text = "";
  for (const name of readdirSync(directory, { recursive: true })) {
    const file = path.join(directory, String(name));
    try {
      if (statSync(file).isFile()) text += readFileSync(file, "latin1");
    } catch {
      // A file that went away while it was listed.
    }
  }
  return text;
}

describe("a SASL cluster", () => {
  let session;
  const env = requireBroker();
  const suffix = randomUUID().slice(0, 8);
  const unsaved = `prompted-${suffix}`;
  const overTls = `tls-${suffix}`;
  const clusterIds = [];

  before(async () => {
    // Saved without a password before the window that connects it starts.
    const setup = await startApplication();
    try {
      const saved = await call(setup, "kafka_save_cluster", {
        name: unsaved,
        bootstrapServers: [env.saslPlaintext],
        authMethod: "SASL_PLAIN",
        authConfig: { type: "Sasl", username: env.plainUser },
      });
      clusterIds.push(saved.clusterId);
    } finally {
      await setup.end();
    }
    session = await startApplication();
  });

  after(async () => {
    if (!session) return;
    const { clusters } = await call(session, "kafka_list_clusters", {});
    for (const cluster of clusters.filter((c) => c.name === overTls)) clusterIds.push(cluster.id);
    for (const clusterId of clusterIds) {
      await session.invoke("kafka_disconnect", { clusterId }).catch(() => {});
      await session.invoke("kafka_delete_cluster", { clusterId }).catch(() => {});
    }
    await session.end();
  });

  test("without a stored password asks for it at connect, connects with it and keeps it nowhere", async () => {
    const [clusterId] = clusterIds;
    await connectThroughMenu(session, unsaved);
    await session.waitFor("the password prompt", `return !!${dialog}?.textContent.includes(${JSON.stringify(`Password for "${unsaved}"`)})`);
    await session.typeInto("the prompt's password field", "return document.getElementById('connect-password')", env.plainPassword);
    const connect = `return ${buttonIn(dialog, "Connect")}`;
    await session.waitFor("the prompt's Connect button to be reachable", hitAtCentre(connect));
    await session.clickOn("the prompt's Connect button", connect);
    await session.waitFor("the connected cluster's categories", connectedCategories(clusterId), 20_000);
    // The prompt fades out once the connect is answered.
    await session.waitFor("the prompt to close", `return !${dialog}`);

    const stored = await session.invoke("get_credential", { serviceKey: `kafka:sasl:${clusterId}` });
    assert.equal(stored.ok, false, "the typed password went to the credential store");
    const listed = JSON.stringify(await call(session, "kafka_list_clusters", {}));
    assert.equal(listed.includes(env.plainPassword), false, "the password is in the cluster list");
    for (const home of [process.env.XDG_CONFIG_HOME, process.env.XDG_DATA_HOME].filter(Boolean)) {
      assert.equal(textOfFilesUnder(home).includes(env.plainPassword), false, `the password was written under ${home}`);
    }
  });

  test("saved from the editor with TLS on connects through the SASL over TLS listener", async (t) => {
    const saslSsl = process.env.OVREL_KAFKA_SASL_SSL;
    // SASL over TLS trusts the system's certificate authorities; the test broker's CA stands in for them.
    if (!saslSsl || !process.env.SSL_CERT_FILE) return t.skip("no SASL over TLS listener, or its CA is not trusted (SSL_CERT_FILE)");
    await session.clickOn("the navigator's Add Cluster button", `return document.querySelector('[aria-label="Add Cluster"]')`);
    await session.waitFor("the cluster editor", `return !!${dialog}?.textContent.includes("Add Kafka Cluster")`);
    await session.typeInto("the Cluster Name field", "return document.getElementById('cluster-name')", overTls);
    await session.typeInto("the Bootstrap Servers field", "return document.getElementById('cluster-servers')", saslSsl);
    assert.equal(await session.execute(`return ${tlsSwitch}`), null, "TLS is offered without SASL");
    await session.clickOn("the Authentication select", `return document.querySelector('[aria-labelledby="cluster-auth-label"]')`);
    await session.clickOn("the SASL PLAIN choice", `return [...document.querySelectorAll("[role=option]")].find((o) => o.textContent.trim() === "SASL PLAIN") ?? null`);
    await session.typeInto("the Username field", "return document.getElementById('cluster-username')", env.plainUser);
    await session.typeInto("the Password field", "return document.getElementById('cluster-password')", env.plainPassword);

    await session.waitFor("the TLS switch to be reachable", hitAtCentre(`return ${tlsSwitch}`));
    assert.equal(await session.execute(`return ${tlsSwitch}.getAttribute("aria-checked")`), "true", "TLS is on for a new SASL cluster");
    await session.clickOn("the TLS switch", `return ${tlsSwitch}`);
    await session.waitFor("TLS turned off", `return ${tlsSwitch}.getAttribute("aria-checked") === "false"`);
    await session.clickOn("the TLS switch", `return ${tlsSwitch}`);
    await session.waitFor("TLS turned on again", `return ${tlsSwitch}.getAttribute("aria-checked") === "true"`);

    await session.clickOn("the Test Connection button", `return ${buttonIn(dialog, "Test Connection")}`);
    await session.waitFor("the test's result", `return !!${dialog}?.textContent.match(/Connected! 1 broker\\(s\\)|Failed|failed/)`, 20_000);
    assert.match(await session.execute(`return ${dialog}.querySelector("[role=status]").textContent`), /^Connected! 1 broker\(s\)/);

    await session.clickOn("the Save button", `return ${buttonIn(dialog, "Save")}`);
    await session.waitFor("the editor to close after saving", `return !${dialog}`);
    const { clusters } = await call(session, "kafka_list_clusters", {});
    const saved = clusters.find((cluster) => cluster.name === overTls);
    assert.ok(saved, "the cluster was saved");
    assert.equal(saved.useTls, true);
    assert.equal(saved.authMethod, "SASL_PLAIN");
  });
});
