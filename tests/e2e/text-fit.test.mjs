// End-to-end tests that texts and fields read whole in the real window, or are
// cut visibly with an ellipsis and the whole text as a hint; a number is never
// cut. Against the test broker: a cluster connected from the navigator, its
// broker row, a topic's configuration, a broker's settings and the topic
// browser's Max field; and the cluster editor's read-only choice.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";

import { requireBroker } from "./broker.mjs";
import { revealRow } from "./kafka-views.mjs";
import { startApplication } from "./navigator.mjs";
import { Session, screenshotAtEnd } from "./webdriver.mjs";

const treeRow = (pattern) =>
  `return [...document.querySelectorAll("[role=tree] [role=treeitem]")].find((row) => ${pattern}.test(row.getAttribute("aria-label") ?? "")) ?? null`;
// The row's own line, not the rows of its children.
const rowLine = (pattern) => `(${treeRow(pattern).replace(/^return /, "(() => ")} )())?.firstElementChild`;

// Reads whole: the box holds its text; or cut visibly: an ellipsis and the whole text as its hint.
const fitOf = (elementExpression) => `
  const element = ${elementExpression};
  if (!element) return null;
  const style = getComputedStyle(element);
  const text = element.value ?? element.textContent;
  return {
    text,
    whole: element.scrollWidth <= element.clientWidth,
    ellipsis: style.textOverflow === "ellipsis",
    hint: element.getAttribute("title"),
    lines: (() => {
      if (element.value !== undefined) return 1;
      const range = document.createRange();
      range.selectNodeContents(element);
      return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
    })(),
  };
`;

// The fits of several elements at once, in order.
const fitsOf = (...elementExpressions) => `return [${elementExpressions.map((expression) => `(() => { ${fitOf(expression)} })()`).join(", ")}]`;

function assertReadsWhole(fit, what) {
  assert.ok(fit, `${what} is on the page`);
  assert.ok(fit.whole, `${what} reads whole: ${JSON.stringify(fit)}`);
  assert.equal(fit.lines, 1, `${what} stays on one line: ${JSON.stringify(fit)}`);
}

async function dispatch(session, description, script, type) {
  await session.elementBy(description, script);
  await session.execute(`
    const element = (() => { ${script} })();
    // As a user would, scroll the row into sight first: its menu opens beside it.
    element.scrollIntoView({ block: "center" });
    const box = element.getBoundingClientRect();
    element.dispatchEvent(new MouseEvent(${JSON.stringify(type)}, { bubbles: true, cancelable: true, clientX: box.left + 4, clientY: box.top + 4, button: ${type === "contextmenu" ? 2 : 0} }));
  `);
}

const openDialog = "document.querySelector('[role=dialog]')";

describe("the cluster editor", () => {
  let session;

  before(async () => {
    session = await Session.start();
  });

  after(async () => {
    await screenshotAtEnd(session, "text-fit-cluster-editor.png");
    await session?.end();
  });

  test("shows the read-only choice's label on one line", async () => {
    await session.clickOn("the navigator's Add Cluster button", "return document.querySelector('[aria-label=\"Add Cluster\"]')");
    await session.waitFor("the cluster editor", `return !!${openDialog}?.textContent.includes("Add Kafka Cluster")`);
    // The lines the words themselves take, however the label is built.
    const lines = await session.execute(`
      const label = [...${openDialog}.querySelectorAll("label")].find((e) => e.textContent.includes("Read-only mode"));
      const walker = document.createTreeWalker(label, NodeFilter.SHOW_TEXT);
      let node;
      while ((node = walker.nextNode()) && !node.data.includes("Read-only mode"));
      const range = document.createRange();
      const start = node.data.indexOf("Read-only mode");
      range.setStart(node, start);
      range.setEnd(node, start + "Read-only mode".length);
      return new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
    `);
    assert.equal(lines, 1);
  });
});

describe("a connected cluster's texts", () => {
  const broker = requireBroker();
  const clusterName = `fit-${randomUUID().slice(0, 8)}`;
  const topic = `fit-${randomUUID().slice(0, 8)}`;
  let session;
  let clusterId;

  before(async () => {
    session = await startApplication({ hookBridge: false });
    const saved = await session.invoke("kafka_save_cluster", {
      name: clusterName,
      bootstrapServers: [broker.plaintext],
      authMethod: "NONE",
      authConfig: { type: "None" },
    });
    assert.equal(saved.ok, true, JSON.stringify(saved));
    clusterId = saved.value.clusterId;
    // The navigator lists the clusters it loaded at start.
    await session.execute("location.reload(); return null");
    await session.waitFor("the saved cluster in the navigator", `return !!(${treeRow(new RegExp(`^${clusterName}$`)).slice(7)})`);
    await dispatch(session, "the cluster's row", `return ${rowLine(new RegExp(`^${clusterName}$`))}`, "dblclick");
    await session.waitFor("the cluster's categories", `return !!(${treeRow(/^Brokers$/).slice(7)})`, 30000);
    const created = await session.invoke("kafka_create_topic", { clusterId, topicName: topic, numPartitions: 1, replicationFactor: 1 });
    assert.equal(created.ok, true, JSON.stringify(created));
  });

  after(async () => {
    await screenshotAtEnd(session, "text-fit.png");
    if (session && clusterId) {
      await session.invoke("kafka_delete_topic", { clusterId, topicName: topic }).catch(() => {});
      await session.invoke("kafka_disconnect", { clusterId }).catch(() => {});
      await session.invoke("kafka_delete_cluster", { clusterId }).catch(() => {});
    }
    await session?.end();
  });

  test("the navigator shows the controller's row name whole", async () => {
    await session.clickOn("the Brokers category", `return ${rowLine(/^Brokers$/)}`);
    await session.waitFor("the controller's row", `return !!(${treeRow(/^Broker \d+ \(Controller\)$/).slice(7)})`);
    await screenshotAtEnd(session, "text-fit-navigator.png");
    const line = rowLine(/^Broker \d+ \(Controller\)$/);
    assertReadsWhole(await session.execute(fitOf(`(${line}).querySelector("span[title^='Broker']")`)), "the broker row's name");
    // The address gives way first, and shows whole or not at all: never a cut-off number.
    const addressPlacement = `
      const box = (${line}).querySelector("[data-broker-address]").getBoundingClientRect();
      const text = (${line}).querySelector("[data-broker-address] span[title]").getBoundingClientRect();
      return {
        inside: text.left >= box.left - 0.5 && text.right <= box.right + 0.5 && text.top >= box.top - 0.5 && text.bottom <= box.bottom + 0.5,
        outside: text.top >= box.bottom - 0.5 || text.right <= box.left + 0.5,
      };
    `;
    const narrow = await session.execute(addressPlacement);
    assert.ok(narrow.inside || narrow.outside, JSON.stringify(narrow));

    // Given the room, the address shows whole beside the whole name.
    const navigator = `document.querySelector("[role=tree]").closest(".w-80")`;
    await session.execute(`${navigator}.style.width = "480px"; return null`);
    const wideName = await session.execute(fitOf(`(${line}).querySelector("span[title^='Broker']")`));
    const wide = await session.execute(addressPlacement);
    await session.execute(`${navigator}.style.width = ""; return null`);
    assertReadsWhole(wideName, "the broker row's name in a wide navigator");
    assert.deepEqual(wide, { inside: true, outside: false });
  });

  test("the topic configuration shows a formatted size whole", async () => {
    await session.clickOn("the Topics category", `return ${rowLine(/^Topics$/)}`);
    const topicRow = rowLine(new RegExp(`^${topic}$`));
    await revealRow(session, "the new topic's row", topicRow);
    await dispatch(session, "the topic's row", `return ${topicRow}`, "contextmenu");
    await session.clickOn("the Open Details entry", `return [...document.querySelectorAll("[role=menuitem]")].find((e) => e.textContent.trim() === "Open Details") ?? null`);
    // Tabs of views left open in the background are in the page too, but not drawn.
    await session.clickOn("the Config tab", `return [...document.querySelectorAll("[role=tab]")].find((e) => e.textContent.trim() === "Config" && e.getClientRects().length > 0) ?? null`);
    const formatted = `document.querySelector('[data-config="max.message.bytes"] > span[title]')`;
    await session.waitFor("the topic's max.message.bytes", `return !!${formatted}`, 20000);
    await screenshotAtEnd(session, "text-fit-topic-config.png");
    const fit = await session.execute(fitOf(formatted));
    assert.equal(fit.text, "1048588 bytes");
    assertReadsWhole(fit, "the formatted max.message.bytes");
  });

  test("the broker settings show every formatted value whole", async () => {
    await revealRow(session, "the cluster's row", rowLine(new RegExp(`^${clusterName}$`)));
    await dispatch(session, "the cluster's row", `return ${rowLine(new RegExp(`^${clusterName}$`))}`, "dblclick");
    await session.clickOn("a broker's config button", "return document.querySelector('[aria-label^=\"Show Broker Config\"]')");
    await session.waitFor("the broker's formatted settings", "return document.querySelectorAll('[data-formatted]').length > 3", 20000);
    await screenshotAtEnd(session, "text-fit-broker-config.png");
    const count = await session.execute("return document.querySelectorAll('[data-formatted]').length");
    const fits = await session.execute(fitsOf(...Array.from({ length: count }, (_, i) => `document.querySelectorAll("[data-formatted]")[${i}]`)));
    const cut = fits.filter((fit) => !fit.whole || fit.lines !== 1);
    assert.deepEqual(cut, []);
  });

  test("the topic browser's Max field shows every digit and refuses a key that would make no positive number", async () => {
    await revealRow(session, "the topic's row", rowLine(new RegExp(`^${topic}$`)));
    await dispatch(session, "the topic's row", `return ${rowLine(new RegExp(`^${topic}$`))}`, "dblclick");
    const max = "document.querySelector('input[aria-label=Max]')";
    await session.waitFor("the Max field", `return !!${max}`);
    const typeOver = async (keys) => {
      await session.execute(`${max}.focus(); ${max}.select(); return null`);
      for (const key of keys) await session.pressKeys([key]);
    };
    for (const number of ["1000000", "9007199254740991"]) {
      await typeOver(number);
      const fit = await session.execute(fitOf(max));
      assert.equal(fit.text, number);
      assertReadsWhole(fit, `the Max field holding ${number}`);
    }
    await typeOver("100");
    await typeOver("-5");
    assert.equal(await session.execute(`return ${max}.value`), "5");
  });
});
