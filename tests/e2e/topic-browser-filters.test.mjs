// The topic browser in the real window against the test broker: messages
// streamed from the beginning show newest first, a text filter narrows them,
// regular expressions with nested repetition over runs of a's ending in b
// leave the window answering (how long each took is printed), and a pattern
// the linear-time engine refuses is marked invalid. A text beyond ASCII
// matches as the lower-cased texts compare.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";

import { requireBroker } from "./broker.mjs";
import { revealRow } from "./kafka-views.mjs";
import { Session } from "./webdriver.mjs";

const broker = requireBroker();
const clusterName = `browse-${randomUUID().slice(0, 8)}`;
const topicName = `runs-${randomUUID().slice(0, 8)}`;
// Ten values of a's ending in b, on which (a+)+$ backtracks for ages; and two others.
const values = [...Array.from({ length: 10 }, (_, n) => `${"a".repeat(30 + n)}b`), "Error: disk full", "all fine"];
// Texts whose lower-cased forms tell apart what a plain case-insensitive search would not.
const wideTopicName = `wide-${randomUUID().slice(0, 8)}`;
const wideValues = ["Z\u00fcrich HQ", "Z\u00dcRICH branch", "Zurich airport", "\u0130STANBUL office", "istanbul port", "\u039f\u0394\u039f\u03a3 1", "\u03bf\u03b4\u03bf\u03c3 2", "\ud801\udc00 Deseret", "Stra\u00dfe 7"];
// A typed text, and the values it leaves shown.
const wideCases = [
  ["z\u00fcrich", ["Z\u00fcrich HQ", "Z\u00dcRICH branch"]],
  ["\u0130stanbul", ["\u0130STANBUL office"]],
  ["\u03bf\u03b4\u03bf\u03c2", ["\u039f\u0394\u039f\u03a3 1"]],
  ["\ud801\udc28 d", ["\ud801\udc00 Deseret"]],
  ["STRA\u00dfE", ["Stra\u00dfe 7"]],
  ["\u00fc", ["Z\u00fcrich HQ", "Z\u00dcRICH branch"]],
];

// The label of a navigator row, inside the row's own handlers.
const treeRow = (name) =>
  `return [...document.querySelectorAll("[role=tree] [role=treeitem] *")].find((e) => e.children.length === 0 && e.textContent.trim() === ${JSON.stringify(name)}) ?? null`;
const buttonWithText = (text) => `return [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === ${JSON.stringify(text)} && !b.disabled) ?? null`;
const rowValues = `return [...document.querySelectorAll("[data-testid=message-row]")].map((row) => row.textContent)`;
const shownCount = (count) => `return [...document.querySelectorAll("[data-testid=message-row]")].length === ${count}`;

// Runs a page statement on the element the finding script returns, once there is one.
async function onElement(session, description, script, statement) {
  // A navigator row is drawn only in view: the wait scrolls the tree to it.
  await revealRow(session, description, `(() => { ${script} })()`);
  await session.execute(`const element = (() => { ${script} })(); ${statement}`);
}

// A double click, which the navigator reads as activation.
const activate = (session, description, script) =>
  onElement(session, description, script, "element.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))");

// Empties a text field the way typing would, so React sees the change, then types the text.
async function retype(session, description, script, text) {
  await onElement(
    session,
    description,
    script,
    `Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(element, "");
     element.dispatchEvent(new Event("input", { bubbles: true }));`,
  );
  await session.typeInto(description, script, text);
}

describe("the topic browser against the broker", () => {
  let session;
  let clusterId;

  before(async () => {
    session = await Session.start();
    const saved = await session.invoke("kafka_save_cluster", {
      name: clusterName,
      bootstrapServers: [broker.plaintext],
      authMethod: "NONE",
      authConfig: { type: "None" },
      readOnly: false,
    });
    assert.equal(saved.ok, true, JSON.stringify(saved));
    clusterId = saved.value.clusterId;
    const connected = await session.invoke("kafka_connect", { clusterId });
    assert.equal(connected.ok, true, JSON.stringify(connected));
    for (const [name, texts] of [[topicName, values], [wideTopicName, wideValues]]) {
      const created = await session.invoke("kafka_create_topic", { clusterId, topicName: name, numPartitions: 1, replicationFactor: 1 });
      assert.equal(created.ok, true, JSON.stringify(created));
      for (const value of texts) {
        const published = await session.invoke("kafka_publish_message", { clusterId, request: { topicName: name, partition: 0, value, headers: [] } });
        assert.equal(published.ok, true, JSON.stringify(published));
      }
    }
    // The navigator lists the clusters stored when the page starts.
    await session.end();
    session = await Session.start();
    await session.hookBridge();
    await activate(session, "the cluster in the navigator", treeRow(clusterName));
    await session.waitFor("the connected cluster's Topics category", `return !!(() => { ${treeRow("Topics")} })()`, 30000);
  });

  after(async () => {
    if (clusterId) await session?.invoke("kafka_delete_cluster", { clusterId }).catch(() => {});
    await session?.end();
  });

  test("streams from the beginning newest first and filters with a text and a regular expression", async (t) => {
    if (!(await session.execute(treeRow(topicName)))) await session.clickOn("the Topics category", treeRow("Topics"));
    await activate(session, "the topic in the navigator", treeRow(topicName));
    await session.clickOn("the Earliest start", buttonWithText("Earliest"));
    await session.clickOn("the Start button", buttonWithText("Start"));
    await session.waitFor("all twelve messages", shownCount(values.length), 30000);
    const rows = await session.execute(rowValues);
    assert.ok(rows[0].includes("all fine") && rows[1].includes("Error: disk full"), JSON.stringify(rows.slice(0, 2)));

    await session.clickOn("the Add filter button", `return document.querySelector('[aria-label="Add filter"]')`);
    await session.clickOn("the Add Filter menu", buttonWithText("Add Filter"));
    await session.clickOn("the Text filter", `return [...document.querySelectorAll("button, [role=menuitem]")].find((b) => b.textContent.includes("Search in key + value")) ?? null`);
    await session.typeInto("the search text", `return document.querySelector('input[placeholder="Search text..."]')`, "DISK");
    await session.waitFor("one message matching the text", shownCount(1));

    await session.clickOn("the operator picker", `return document.querySelector('[aria-label="Operator"]')`);
    await session.clickOn("the regex operator", `return [...document.querySelectorAll("button, [role=option], [role=menuitem]")].find((b) => b.textContent.trim() === "regex") ?? null`);
    const field = `return document.querySelector('input[placeholder="Search text..."]')`;
    for (const pattern of ["(a+)+$", "(a|a)+$"]) {
      const started = Date.now();
      await retype(session, "the search text", field, pattern);
      await session.waitFor("the pattern in the field", `return ${field.slice(7)}.value === ${JSON.stringify(pattern)}`);
      // The window keeps answering: the filter bar counts no match among the twelve.
      await session.waitFor(`no message to match ${pattern}`, `return ${shownCount(0).slice(7)} && /\\b0 \\/ ${values.length}\\b/.test(document.body.textContent)`, 30000);
      t.diagnostic(`typing ${pattern} until the window drew no match took ${Date.now() - started} ms`);
      await retype(session, "the search text", field, "^a+b$");
      await session.waitFor("the ten runs of a", shownCount(10));
    }

    await retype(session, "the search text", field, "(a)\\1");
    await session.waitFor("the invalid-pattern marker", `return document.body.textContent.includes("Invalid regular expression")`);
    assert.match(await session.execute("return document.body.textContent"), /back-references are not supported/);

    await retype(session, "the search text", field, "^a{35}");
    await session.waitFor("the five longest runs", shownCount(5));
  });

  test("filters with a text beyond ASCII as the lower-cased texts compare", async () => {
    if (!(await session.execute(treeRow(wideTopicName)))) await session.clickOn("the Topics category", treeRow("Topics"));
    await activate(session, "the second topic in the navigator", treeRow(wideTopicName));
    await session.clickOn("the Earliest start", buttonWithText("Earliest"));
    await session.clickOn("the Start button", buttonWithText("Start"));
    await session.waitFor("all nine messages", shownCount(wideValues.length), 30000);

    await session.clickOn("the Add filter button", `return document.querySelector('[aria-label="Add filter"]')`);
    await session.clickOn("the Add Filter menu", buttonWithText("Add Filter"));
    await session.clickOn("the Text filter", `return [...document.querySelectorAll("button, [role=menuitem]")].find((b) => b.textContent.includes("Search in key + value")) ?? null`);
    const field = `return document.querySelector('input[placeholder="Search text..."]')`;
    for (const [typed, shown] of wideCases) {
      // Set as a whole, as pasting would: a character beyond the first plane is not typed key by key.
      await onElement(session, "the search text", field, `Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(element, ${JSON.stringify(typed)});
        element.dispatchEvent(new Event("input", { bubbles: true }));`);
      await session.waitFor(`the ${shown.length} matches of ${JSON.stringify(typed)}`, `return ${shownCount(shown.length).slice(7)} && document.body.textContent.includes("Showing ${shown.length} of ${wideValues.length} buffered")`, 30000);
      const rows = await session.execute(rowValues);
      assert.deepEqual(
        shown.filter((value) => !rows.some((row) => row.includes(value))),
        [],
        `${JSON.stringify(typed)} shows ${JSON.stringify(rows)}`,
      );
    }
  });
});
