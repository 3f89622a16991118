// The controls a user meets in the first hour, in the real window against the
// test broker: Enter in the dialogs' forms, a failed topic creation shown in
// its dialog, the message list's columns, Escape on the row menu and the
// Export menu, a JSON Path filter that does not parse, a full tab strip, and
// a query file beside a topic browser on the same topic: its completion, its
// result panels and its Stop All.

import { after, afterEach, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { setTimeout as sleep } from "node:timers/promises";

import { requireBroker } from "./broker.mjs";
import { locateRow, revealRow } from "./kafka-views.mjs";
import { startApplication } from "./navigator.mjs";
import { locate, pointerClick, waitForValue } from "./pointer.mjs";
import { screenshotAtEnd } from "./webdriver.mjs";

const CONTROL = "\uE009";
const ENTER = "\uE007";
const ESCAPE = "\uE00C";

const byLabel = (label, within = "document") => `${within}.querySelector(${JSON.stringify(`[aria-label="${label}"]`)})`;
const buttonWithText = (text, within = "document") =>
  `([...${within}.querySelectorAll("button")].find((b) => b.textContent.trim() === ${JSON.stringify(text)} && !b.disabled) ?? null)`;
const menuItem = (pattern) => `([...document.querySelectorAll("[role=menuitem]")].find((e) => ${pattern}.test(e.textContent.trim())) ?? null)`;
const dialog = "document.querySelector('[role=dialog]')";
const navigatorRow = (name) =>
  `([...document.querySelectorAll("[role=tree] [role=treeitem] *")].find((e) => e.children.length === 0 && e.textContent.trim() === ${JSON.stringify(name)}) ?? null)`;
const tabs = `[...document.querySelectorAll("[role=tablist] [role=tab]")]`;
const activeTab = `(${tabs}.find((t) => t.getAttribute("aria-selected") === "true") ?? null)`;
const rows = `[...document.querySelectorAll("[data-testid=message-row]")]`;

describe("the controls of the first hour", () => {
  const broker = requireBroker();
  const run = randomUUID().slice(0, 8);
  const clusterName = `first-${run}`;
  const topic = `first-${run}-orders`;
  const createdTopic = `first-${run}-made`;
  let session;
  let clusterId;

  // Three messages whose badges differ: none, JSON with a header, JSON.
  const seed = () => {
    const produce = (line, header) =>
      execFileSync("kcat", ["-P", "-b", broker.plaintext, "-t", topic, "-K", "\t", ...(header ? ["-H", header] : [])], { input: `${line}\n` });
    produce("k1\tplain text");
    produce('k2\t{"status":"error"}', "trace=abc");
    produce('k3\t{"status":"ok"}');
  };

  // Double-clicks the navigator row of the topic, which opens a new topic-browser tab on it.
  const openTopicTab = async () => {
    const before = await session.execute(`return ${tabs}.length`);
    const topicRow = `([...document.querySelectorAll('[data-node-id^="topic:"]')].find((row) => row.getAttribute("aria-label") === ${JSON.stringify(topic)} || row.firstElementChild?.textContent.includes(${JSON.stringify(topic)}))?.firstElementChild ?? null)`;
    // The folder's rows are drawn only in view: open it unless it is open already.
    const folderOpen = `return ${navigatorRow("Topics")}?.closest("[role=treeitem]")?.getAttribute("aria-expanded") === "true"`;
    if (!(await session.execute(`return !!${topicRow}`))) {
      await revealRow(session, "the Topics folder", navigatorRow("Topics"));
      if (!(await session.execute(folderOpen))) await pointerClick(session, "the Topics folder", navigatorRow("Topics"));
    }
    const row = await locateRow(session, "the topic's row", topicRow);
    await session.doubleClickAt(row.x, row.y);
    await session.waitFor("a new tab", `return ${tabs}.length === ${before + 1}`);
    // The next double click must not join this one.
    await sleep(600);
  };

  before(async () => {
    seed();
    session = await startApplication();
  });

  let step = 0;
  afterEach(async () => {
    step += 1;
    await screenshotAtEnd(session, `everyday-controls-${step}.png`);
  });

  after(async () => {
    if (!session) return;
    if (clusterId) {
      for (const topicName of [topic, createdTopic]) await session.invoke("kafka_delete_topic", { clusterId, topicName }).catch(() => {});
      await session.invoke("kafka_disconnect", { clusterId }).catch(() => {});
      await session.invoke("kafka_delete_cluster", { clusterId }).catch(() => {});
    }
    await session.end();
  });

  test("saves a new cluster with Enter in the editor, once Save is enabled", async () => {
    await pointerClick(session, "the Add Cluster button", byLabel("Add Cluster"));
    await session.waitFor("the cluster editor", `return !!${dialog}?.textContent.includes("Add Kafka Cluster")`);
    // Enter with the servers still empty saves nothing.
    await session.typeInto("the Cluster Name field", "return document.getElementById('cluster-name')", clusterName + ENTER);
    await sleep(300);
    assert.ok(await session.execute(`return !!${dialog}`), "the editor stays open while Save is disabled");
    await session.typeInto("the Bootstrap Servers field", "return document.getElementById('cluster-servers')", broker.plaintext + ENTER);
    await session.waitFor("the editor to close after saving", `return !${dialog}`);
    const listed = await session.invoke("kafka_list_clusters");
    clusterId = listed.value.clusters.find((c) => c.name === clusterName)?.id;
    assert.ok(clusterId, "the cluster is saved");
    const row = await locateRow(session, "the cluster's row", navigatorRow(clusterName));
    await session.doubleClickAt(row.x, row.y);
    await locateRow(session, "the connected cluster's Topics folder", navigatorRow("Topics"));
  });

  test("creates a topic with Enter, and shows a failed creation in the dialog, not behind it", async () => {
    await pointerClick(session, "the cluster's menu button", byLabel(`Actions for ${clusterName}`));
    await pointerClick(session, "the Manage Topics entry", menuItem(/^Manage Topics$/));
    for (const attempt of ["created", "refused"]) {
      await pointerClick(session, "the Create Topic button", buttonWithText("Create Topic"));
      await session.waitFor("the Create Topic dialog", `return !!${dialog}?.textContent.includes("Create Topic")`);
      await session.typeInto("the Topic Name field", "return document.getElementById('topic-name')", createdTopic + ENTER);
      if (attempt === "created") {
        await session.waitFor("the dialog to close", `return !${dialog}`, 30000);
        await session.waitFor("the success line", `return document.body.textContent.includes(${JSON.stringify(`Topic "${createdTopic}" created successfully`)})`);
        continue;
      }
      const error = `${dialog}?.querySelector("[role=alert]")`;
      const text = await waitForValue(session, "the error in the dialog", `return ${error}?.textContent ?? null`, 30000);
      assert.match(text, /already exists/i);
      const spot = await locate(session, "the error text", error);
      assert.ok(spot.reached, `the error in the dialog is covered by ${spot.hit}`);
      // Nothing of it on the page behind the dimmed dialog.
      const behind = await session.execute(`return [...document.querySelectorAll("p")].filter((p) => !p.closest("[role=dialog]") && /already exists/i.test(p.textContent)).length`);
      assert.equal(behind, 0);
      await pointerClick(session, "the Cancel button", buttonWithText("Cancel", dialog));
      await session.waitFor("the dialog to close", `return !${dialog}`);
    }
  });

  test("puts every column's header above its values, in rows with different badges", async () => {
    await openTopicTab();
    await pointerClick(session, "the Earliest start", buttonWithText("Earliest"));
    await pointerClick(session, "the Start button", buttonWithText("Start"));
    await session.waitFor("the three messages", `return ${rows}.length === 3`, 30000);
    const layout = await session.execute(`
      const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, right: r.right, width: r.width }; };
      const header = document.querySelector("[data-column]").parentElement;
      const cells = (row) => Object.fromEntries([...row.querySelectorAll("[data-column]")].map((c) => [c.dataset.column, box(c)]));
      return {
        header: cells(header),
        headerTexts: [...header.querySelectorAll("[data-column]")].map((c) => c.textContent),
        rows: ${rows}.map((row) => cells(row.querySelector("[role=button]"))),
        badges: ${rows}.map((row) => [...row.querySelectorAll('[data-column="badges"] [data-slot=badge]')].map((b) => ({ text: b.textContent, ...box(b) }))),
      };
    `);
    assert.deepEqual(layout.headerTexts, ["Time", "Offset", "Key", "Badges", "Value"]);
    assert.deepEqual(layout.badges.map((row) => row.map((b) => b.text)), [["JSON"], ["JSON", "H:1"], []]);
    assert.ok(layout.header.badges.width > 0, "the badges column has a width");
    for (const [index, row] of layout.rows.entries()) {
      for (const [column, cell] of Object.entries(layout.header)) {
        assert.ok(Math.abs(row[column].left - cell.left) < 0.5, `row ${index}, ${column}: ${row[column].left} under a header at ${cell.left}`);
      }
      for (const badge of layout.badges[index]) assert.ok(badge.right <= row.badges.right + 0.5, `row ${index}: ${badge.text} passes its column`);
    }
  });

  test("closes the row's context menu and the Export menu with Escape", async () => {
    const row = await locate(session, "the newest row", `${rows}[0].querySelector("[role=button]")`);
    assert.ok(row.reached, `the row is covered by ${row.hit}`);
    await session.contextClickAt(row.x, row.y);
    await session.waitFor("the row's menu", `return !!${menuItem(/^Copy whole message/)}`);
    await session.pressKeys([ESCAPE]);
    await session.waitFor("the row's menu to close", `return !${menuItem(/^Copy whole message/)}`);

    await pointerClick(session, "the Export button", buttonWithText("Export"));
    await session.waitFor("the Export menu", `return !!${menuItem(/^CSV \(\.csv\)$/)}`);
    await session.pressKeys([ESCAPE]);
    await session.waitFor("the Export menu to close", `return !${menuItem(/^CSV \(\.csv\)$/)}`);
    assert.ok(await session.execute(`return !!${buttonWithText("Stop")}`), "Escape leaves the consumer running");
  });

  test("marks a JSON Path filter that does not parse as invalid and applies it once it parses", async () => {
    await pointerClick(session, "the Add filter button", byLabel("Add filter"));
    await pointerClick(session, "the Add Filter menu", buttonWithText("Add Filter"));
    await pointerClick(session, "the JSON Path filter", menuItem(/^JSON Path/));
    const field = `document.querySelector('input[placeholder="value.status = \\'error\\'"]')`;
    await session.typeInto("the expression", `return ${field}`, "value.status");
    const problem = await waitForValue(session, "the invalid mark", `return document.querySelector("[role=alert]")?.textContent ?? null`);
    assert.match(problem, /^Invalid JSON Path expression/);
    const chip = `document.querySelector('button[aria-invalid="true"]')`;
    assert.equal(await session.execute(`return ${chip}?.textContent`), "value.status");
    assert.match(await session.execute("return document.body.textContent"), /(?<!\d)3 \/ 3(?!\d)/);
    await session.typeInto("the expression", `return ${field}`, " = 'error'");
    await session.waitFor("the filter applied", `return /(?<!\\d)1 \\/ 3(?!\\d)/.test(document.body.textContent) && !${chip}`);
    await pointerClick(session, "the Remove filter button", byLabel("Remove filter"));
    await session.waitFor("all three messages again", `return !/\\d \\/ 3(?!\\d)/.test(document.body.textContent)`);
    await pointerClick(session, "the filter panel's Back button", byLabel("Back"));
  });

  test("takes a click anywhere on a tab of a full strip, and keeps the active tab in view", async () => {
    const strip = `document.querySelector("[role=tablist]")`;
    const inView = `(() => { const s = ${strip}.getBoundingClientRect(), t = ${activeTab}.getBoundingClientRect(); return t.left >= s.left - 0.5 && t.right <= s.right + 0.5; })()`;
    for (let opened = 0; opened < 12 && !(await session.execute(`return ${strip}.scrollWidth > ${strip}.clientWidth + 100`)); ++opened) {
      await openTopicTab();
      assert.ok(await session.execute(`return ${inView}`), `the new tab ${opened + 1} opens in view`);
    }
    assert.ok(await session.execute(`return ${strip}.scrollWidth > ${strip}.clientWidth`), "the tabs overflow the strip");
    // Each tab wholly in view takes a click on its lower edge, where a scrollbar would lie.
    const shown = await session.execute(`
      const s = ${strip}.getBoundingClientRect();
      return ${tabs}.map((t, index) => ({ index, box: t.getBoundingClientRect().toJSON() })).filter(({ box }) => box.left >= s.left && box.right <= s.right);
    `);
    assert.ok(shown.length >= 3, JSON.stringify(shown));
    for (const { index, box } of shown.reverse()) {
      assert.equal(box.height, 36);
      const x = box.left + box.width / 3;
      const y = box.bottom - 3;
      const hit = await session.execute(`const hit = document.elementFromPoint(${x}, ${y}); return ${tabs}[${index}].contains(hit)`);
      assert.ok(hit, `tab ${index}: its lower edge is what a pointer there hits`);
      await session.clickAt(x, y);
      await session.waitFor(`tab ${index} active`, `return ${tabs}[${index}].getAttribute("aria-selected") === "true"`);
    }
    // The wheel scrolls the strip sideways; the tab a click activates comes into view whole.
    const spot = await locate(session, "the strip", strip);
    await session.wheelAt(spot.x, spot.y, 400);
    await session.waitFor("the strip scrolled", `return ${strip}.scrollLeft > 0`);
  });
});

// In a window of its own: the keys typed into the code editor start from a fresh keyboard.
describe("a query file beside a topic browser on the same topic", () => {
  const broker = requireBroker();
  const run = randomUUID().slice(0, 8);
  const clusterName = `files-${run}`;
  const topic = `files-${run}-orders`;
  let session;
  let clusterId;
  const browserTab = `(${tabs}.find((t) => t.querySelector('[title="Active consumer"]')) ?? null)`;

  before(async () => {
    for (const line of ["k1\tone", "k2\ttwo", "k3\tthree"]) execFileSync("kcat", ["-P", "-b", broker.plaintext, "-t", topic, "-K", "\t"], { input: `${line}\n` });
    session = await startApplication();
    const saved = await session.invoke("kafka_save_cluster", { name: clusterName, bootstrapServers: [broker.plaintext], authMethod: "NONE", authConfig: { type: "None" }, readOnly: false });
    assert.equal(saved.ok, true, JSON.stringify(saved));
    clusterId = saved.value.clusterId;
    // The navigator lists the clusters stored when the page starts.
    await session.end();
    session = await startApplication();
    const row = await locateRow(session, "the cluster's row", navigatorRow(clusterName));
    await session.doubleClickAt(row.x, row.y);
    await revealRow(session, "the Topics folder", navigatorRow("Topics"));
    await pointerClick(session, "the Topics folder", navigatorRow("Topics"));
    const topicRow = await locateRow(session, "the topic's row", navigatorRow(topic));
    await session.doubleClickAt(topicRow.x, topicRow.y);
    await pointerClick(session, "the Earliest start", buttonWithText("Earliest"));
    await pointerClick(session, "the Start button", buttonWithText("Start"));
    await session.waitFor("the topic browser's three messages", `return ${rows}.length === 3`, 30000);
  });

  let step = 0;
  afterEach(async () => {
    step += 1;
    await screenshotAtEnd(session, `everyday-controls-files-${step}.png`);
  });

  after(async () => {
    if (!session) return;
    if (clusterId) {
      await session.invoke("kafka_delete_topic", { clusterId, topicName: topic }).catch(() => {});
      await session.invoke("kafka_disconnect", { clusterId }).catch(() => {});
      await session.invoke("kafka_delete_cluster", { clusterId }).catch(() => {});
    }
    await session.end();
  });

  test("shows and stops in a query file only what it started, and completes OFFSET earliest in place", async () => {
    await pointerClick(session, "the running topic browser's tab", browserTab);
    assert.ok(await session.execute(`return !!${buttonWithText("Stop")}`), "the topic browser's consumer runs");
    const folder = await locateRow(session, "the Query Editor folder", navigatorRow("Query Editor"));
    await session.doubleClickAt(folder.x, folder.y);
    await pointerClick(session, "the Create Query File button", buttonWithText("Create Query File"));
    await session.waitFor("the code editor", "return !!document.querySelector('.monaco-editor .view-lines .view-line')");
    // The new file reads no topic yet; then the topic the browser reads: no panel of the browser's consumer either way.
    await sleep(500);
    assert.equal(await session.execute(`return document.querySelectorAll('[data-testid="inline-result"]').length`), 0);
    await pointerClick(session, "the editor's text", "document.querySelector('.monaco-editor .view-lines .view-line')");
    await session.pressKeys([CONTROL, "a"]);
    const statement = `FROM topic('${topic}') OFFSET earliest`;
    await session.typeKeys(statement);
    // Enter after the whole word takes no completion: it starts the next line.
    await session.pressKeys([ENTER]);
    await session.typeKeys("-- next");
    const key = `kafka-query-files-${clusterId}`;
    await session.waitFor(
      "the typed text in the store",
      `return JSON.parse(localStorage.getItem(${JSON.stringify(key)}) ?? "[]").some((f) => f.content === ${JSON.stringify(`${statement}\n-- next`)})`,
    );
    await sleep(500);
    assert.equal(await session.execute(`return document.querySelectorAll('[data-testid="inline-result"]').length`), 0, "no panel of the browser's consumer");
    assert.equal(await session.execute(`return !!${buttonWithText("Stop All")}`), false);

    await session.pressKeys([CONTROL, ENTER]);
    await session.waitFor("the file's own live panel with the three messages", `
      const panels = [...document.querySelectorAll('[data-testid="inline-result"]')];
      return panels.length === 1 && !!panels[0].querySelector(".inline-result__live") && panels[0].querySelectorAll(".inline-result__entry-header").length === 3`, 30000);
    await pointerClick(session, "the Stop All button", buttonWithText("Stop All"));
    await session.waitFor("the file's consumer stopped", `return !document.querySelector(".inline-result__live") && !${buttonWithText("Stop All")}`);
    // The topic browser's consumer runs on.
    assert.ok(await session.execute(`return !!${browserTab}`), "the topic browser keeps its consumer");
  });

  test("renames a query file with Enter in the rename dialog", async () => {
    const fileRow = `[...document.querySelectorAll('[data-node-id^="queryFile"]')][0] ?? null`;
    if (!(await session.execute(`return !!(${fileRow})`))) {
      await revealRow(session, "the Query Editor folder", navigatorRow("Query Editor"));
      await pointerClick(session, "the Query Editor folder", navigatorRow("Query Editor"));
    }
    const fileLeaf = `([...document.querySelectorAll("[role=tree] [role=treeitem] *")].find((e) => e.children.length === 0 && /^query-\\d+$/.test(e.textContent.trim())) ?? null)`;
    await revealRow(session, "the query file in the navigator", fileLeaf);
    const file = await session.execute(`return ${fileLeaf}.textContent.trim()`);
    const row = await locateRow(session, "the query file's row", navigatorRow(file));
    await session.contextClickAt(row.x, row.y);
    await pointerClick(session, "the Rename entry", menuItem(/^Rename$/));
    await session.waitFor("the rename dialog", `return document.activeElement?.id === "query-name"`);
    await session.pressKeys([CONTROL, "a"]);
    await session.typeKeys(`renamed-${run}`);
    await session.pressKeys([ENTER]);
    await session.waitFor("the dialog to close", `return !${dialog}`);
    await locateRow(session, "the renamed file in the navigator", navigatorRow(`renamed-${run}`));
  });
});
