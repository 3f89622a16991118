// End-to-end tests of the query editor in the real window, against the test
// broker: a statement typed into the code editor and run, its inline result
// panel and every control of it used with a real pointer, the results tab,
// and the code lenses that run, stop and count.

import { after, afterEach, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { setTimeout as sleep } from "node:timers/promises";

import { requireBroker } from "./broker.mjs";
import { addClusterThroughEditor } from "./cluster-editor.mjs";
import { startApplication } from "./navigator.mjs";
import { locate, pointerClick, waitForValue } from "./pointer.mjs";
import { screenshotAtEnd } from "./webdriver.mjs";

const CONTROL = "\uE009";
const ENTER = "\uE007";
const ESCAPE = "\uE00C";

const byLabel = (label, within = "document") => `${within}.querySelector(${JSON.stringify(`[aria-label="${label}"]`)})`;
const byTitle = (title, within = "document") => `${within}.querySelector(${JSON.stringify(`[title="${title}"]`)})`;
const panelOf = (topic) =>
  `([...document.querySelectorAll('[data-testid="inline-result"]')].find((p) => p.querySelector(".inline-result__topic")?.textContent === ${JSON.stringify(topic)}) ?? null)`;
// The code lenses, top to bottom.
const lensesInOrder = `[...document.querySelectorAll(".codelens-decoration a")].sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top)`;
const lensTitled = (pattern) => `(${lensesInOrder}.find((a) => ${pattern}.test(a.textContent)) ?? null)`;
const lensTexts = `return ${lensesInOrder}.map((a) => a.textContent)`;

// What a panel shows: its count, LIVE, whether it is open, and its entries as "P0 @1 value".
const panelState = (topic) => `
  const panel = ${panelOf(topic)};
  if (!panel) return null;
  const content = panel.querySelector(".inline-result__content");
  const zone = panel.closest(".inline-result-zone-container").getBoundingClientRect();
  // A zone just added is laid out by the editor's next frame.
  if (zone.height === 0) return null;
  return {
    count: panel.querySelector(".inline-result__count").textContent,
    live: !!panel.querySelector(".inline-result__live"),
    expanded: panel.classList.contains("inline-result--expanded"),
    contentHeight: content ? Math.round(content.getBoundingClientRect().height) : null,
    zoneHeight: Math.round(zone.height),
    // The panel stays inside its zone, off the lines and lenses below it.
    fitsZone: panel.getBoundingClientRect().bottom <= zone.bottom,
    entries: [...panel.querySelectorAll(".inline-result__entry-header")].map((e) =>
      [e.querySelector(".inline-result__partition").textContent, e.querySelector(".inline-result__offset").textContent, e.querySelector(".inline-result__value-preview").textContent].join(" ")),
  };
`;

// The label of a navigator row (a row's element holds the rows below it too).
const navigatorRow = (name) =>
  `([...document.querySelectorAll("[role=tree] [role=treeitem] *")].find((e) => e.children.length === 0 && e.textContent.trim() === ${JSON.stringify(name)}) ?? null)`;

describe("the query editor", () => {
  const broker = requireBroker();
  const run = randomUUID().slice(0, 8);
  const clusterName = `qe-${run}`;
  const earliestTopic = `qe-${run}-orders`;
  const latestTopic = `qe-${run}-events`;
  const text = `FROM topic('${earliestTopic}') OFFSET earliest\nFROM topic('${latestTopic}') OFFSET latest`;
  const seeded = [
    { key: "k1", value: '{"n":1,"status":"ok"}' },
    { value: "second message" },
    { key: "k3", value: '{"n":3,"status":"error"}' },
  ];
  // As the entry rows show them, newest first.
  const seededEntries = seeded.map((m, offset) => `P0 @${offset} ${m.value}`).reverse();
  let session;
  let clusterId;

  const publish = async (topicName, message) => {
    const answer = await session.invoke("kafka_publish_message", { clusterId, request: { topicName, headers: [], ...message } });
    assert.ok(answer.ok, JSON.stringify(answer));
  };
  // The predicate is page code over the panel's state s.
  const waitForPanel = (description, topic, predicate) =>
    waitForValue(session, description, `const s = (() => { ${panelState(topic)} })(); return s && (${predicate}) ? s : null`);
  const waitForLenses = (description, titles) =>
    waitForValue(session, description, `const t = ${lensesInOrder}.map((a) => a.textContent); return JSON.stringify(t) === ${JSON.stringify(JSON.stringify(titles))}`);
  const waitForLens = (description, pattern, timeoutMs) =>
    waitForValue(session, description, `return ${lensTitled(pattern)}?.textContent ?? null`, timeoutMs);
  // Drags the panel's resize handle by dy and waits for the content height; gives the panel's state.
  const resizePanel = async (topic, dy, height) => {
    const spot = await locate(session, "the resize handle", byLabel("Resize results area", panelOf(topic)));
    assert.ok(spot.reached, `the resize handle: a pointer at its centre reaches ${spot.hit} instead`);
    await session.dragBetween([spot.x, spot.y], [spot.x, spot.y + dy]);
    return waitForPanel(`the content ${height} pixels high`, topic, `s.contentHeight === ${height}`);
  };

  before(async () => {
    session = await startApplication();
    await addClusterThroughEditor(session, clusterName, broker.plaintext);
    const listed = await session.invoke("kafka_list_clusters");
    clusterId = listed.value.clusters.find((c) => c.name === clusterName).id;
    const row = await locate(session, "the cluster's row", navigatorRow(clusterName));
    await session.doubleClickAt(row.x, row.y);
    // The connected cluster's Query Editor folder opens the overview of its query files.
    const folder = await locate(session, "the connected cluster's Query Editor folder", navigatorRow("Query Editor"), 30000);
    await session.doubleClickAt(folder.x, folder.y);
    for (const topicName of [earliestTopic, latestTopic]) {
      const created = await session.invoke("kafka_create_topic", { clusterId, topicName, numPartitions: 1, replicationFactor: 1 });
      assert.ok(created.ok, JSON.stringify(created));
    }
    for (const message of seeded) await publish(earliestTopic, message);
  });

  // A picture of the window after each test, into build/e2e/.
  let step = 0;
  afterEach(async () => {
    step += 1;
    await screenshotAtEnd(session, `query-editor-${step}.png`);
  });

  after(async () => {
    if (!session) return;
    for (const topicName of [earliestTopic, latestTopic]) await session.invoke("kafka_delete_topic", { clusterId, topicName }).catch(() => {});
    // Disconnecting stops the cluster's consumers.
    await session.invoke("kafka_disconnect", { clusterId }).catch(() => {});
    await session.invoke("kafka_delete_cluster", { clusterId }).catch(() => {});
    await session.end();
  });

  test("takes a typed statement and runs it with Ctrl+Enter, filling its panel", async () => {
    await pointerClick(session, "the overview's Create Query File button", `[...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Create Query File") ?? null`);
    await session.waitFor("the code editor", "return !!document.querySelector('.monaco-editor .view-lines .view-line')");
    await pointerClick(session, "the editor's text", "document.querySelector('.monaco-editor .view-lines .view-line')");
    await session.pressKeys([CONTROL, "a"]);
    const [first, second] = text.split("\n");
    await session.typeKeys(first);
    // Escape closes the completion list so that Enter breaks the line.
    await session.pressKeys([ESCAPE]);
    await session.pressKeys([ENTER]);
    await session.typeKeys(second);
    await session.pressKeys([ESCAPE]);
    await session.waitFor(
      "the typed text in the query file store",
      `return JSON.parse(localStorage.getItem(${JSON.stringify(`kafka-query-files-${clusterId}`)}) ?? "[]").some((f) => f.content === ${JSON.stringify(text)})`,
    );
    await waitForLenses("a ▶ Run lens on each statement", ["▶ Run", "▶ Run"]);

    await session.pressKeys([CONTROL, ENTER]);
    const state = await waitForPanel("the panel with the three messages", earliestTopic, 's.entries.length === 3');
    assert.equal(state.count, "3");
    assert.ok(state.live && state.expanded, JSON.stringify(state));
    assert.deepEqual(state.entries, seededEntries);
    await waitForLens("the lens counting three messages", /^■ Stop \| 3 messages$/);

    // Ctrl+Enter on the running statement stops it; its results stay.
    await session.pressKeys([CONTROL, ENTER]);
    await waitForPanel("the stopped panel", earliestTopic, '!s.live && s.count === "3"');
    await waitForLenses("the ▶ Run lenses again", ["▶ Run", "▶ Run"]);
    await pointerClick(session, "the stopped panel's Clear messages button", byTitle("Clear messages", panelOf(earliestTopic)));
    await session.waitFor("the cleared panel to go", `return !${panelOf(earliestTopic)}`);
  });

  test("runs the statement from its ▶ Run lens clicked with the pointer", async () => {
    await pointerClick(session, "the first ▶ Run lens", `(${lensesInOrder}[0] ?? null)`);
    await waitForLens("the lens of the new consumer counting three messages", /^■ Stop \| 3 messages$/);
    const state = await waitForPanel("the live panel", earliestTopic, 's.live && s.entries.length === 3');
    assert.equal(state.count, "3");
    assert.equal(await session.execute(`return document.querySelectorAll('[data-testid="inline-result"]').length`), 1);
  });

  test("leaves clicks and selection in the editor's text to the editor", async () => {
    // Beside the panel the zone lets the pointer through to the text layer.
    const gap = await session.execute(`
      const zone = ${panelOf(earliestTopic)}.closest(".inline-result-zone-container").getBoundingClientRect();
      const x = zone.left + zone.width / 2, y = zone.bottom - 4;
      return { x, y, hit: document.elementFromPoint(x, y).className };
    `);
    assert.match(gap.hit, /view-lines/);
    const line = (topic) => `[...document.querySelectorAll(".view-lines .view-line")].find((l) => l.textContent.includes(${JSON.stringify(topic)}))`;
    const secondLine = await session.execute(`const r = ${line(latestTopic)}.getBoundingClientRect(); return { left: r.left, top: r.top, height: r.height }`);
    await session.clickAt(secondLine.left + 40, secondLine.top + secondLine.height / 2);
    await session.waitFor(
      "the cursor on the second line",
      `const c = document.querySelector(".cursors-layer .cursor").getBoundingClientRect(); return Math.abs(c.top - ${secondLine.top}) < 4`,
    );
    assert.ok(await session.execute("return !!document.activeElement.closest('.monaco-editor')"));
    await session.dragBetween([secondLine.left + 10, secondLine.top + secondLine.height / 2], [secondLine.left + 120, secondLine.top + secondLine.height / 2]);
    await session.waitFor("a selection in the text", "return document.querySelectorAll('.view-overlays .selected-text').length > 0");
  });

  test("keeps the completion list above the panel it opens over", async () => {
    // The cursor after "FROM " on the first line, where the list offers "topic", right over the panel below.
    const from = await session.execute(`
      const line = [...document.querySelectorAll(".view-lines .view-line")].find((l) => l.textContent.includes(${JSON.stringify(earliestTopic)}));
      const tokens = [...line.querySelectorAll("span span")];
      const blank = tokens[tokens.findIndex((t) => t.textContent === "FROM") + 1].getBoundingClientRect();
      return { x: blank.right - 1, y: blank.top + blank.height / 2 };
    `);
    await session.clickAt(from.x, from.y);
    await session.pressKeys([CONTROL, " "]);
    const list = await locate(session, "the completion list", `document.querySelector(".suggest-widget.visible")`);
    assert.ok(list.reached, `the completion list: a pointer at its centre reaches ${list.hit} instead`);
    const overlap = await session.execute(`
      const a = document.querySelector(".suggest-widget.visible").getBoundingClientRect(), b = ${panelOf(earliestTopic)}.getBoundingClientRect();
      return a.bottom > b.top && a.top < b.bottom && a.right > b.left && a.left < b.right;
    `);
    assert.ok(overlap, "the list opens over the panel");
    assert.ok((await session.execute(`return document.querySelector(".suggest-widget.visible").textContent`)).includes("topic"));
    // A click in the text closes the list.
    const second = await session.execute(`const r = [...document.querySelectorAll(".view-lines .view-line")].find((l) => l.textContent.includes(${JSON.stringify(latestTopic)})).getBoundingClientRect(); return { x: r.left + 40, y: r.top + r.height / 2 }`);
    await session.clickAt(second.x, second.y);
    await session.waitFor("the list to close", `return !document.querySelector(".suggest-widget.visible")`);
  });

  test("hides the panel and shows it again from the Show Results lens and from the header", async () => {
    for (const showWith of ["the Show Results lens", "the header's hidden-results button"]) {
      await pointerClick(session, "the panel's Hide results button", byTitle("Hide results", panelOf(earliestTopic)));
      await session.waitFor("the panel to go", `return !${panelOf(earliestTopic)}`);
      await waitForLens("the Show Results lens", /^Show Results$/);
      const show = showWith === "the Show Results lens" ? lensTitled(/^Show Results$/) : byTitle("Show 1 hidden result");
      await pointerClick(session, showWith, show);
      await waitForPanel(`the panel shown again by ${showWith}`, earliestTopic, 's.entries.length === 3');
      assert.equal(await session.execute(`return !!${byTitle("Show 1 hidden result")}`), false);
      assert.ok(!(await session.execute(lensTexts)).includes("Show Results"));
    }
  });

  test("collapses and expands the panel from its chevron and from its header", async () => {
    const header = `${panelOf(earliestTopic)}.querySelector(".inline-result__topic")`;
    const steps = [
      ["the chevron", byLabel("Collapse results", panelOf(earliestTopic)), false],
      ["the chevron", byLabel("Expand results", panelOf(earliestTopic)), true],
      ["the header", header, false],
      ["the header", header, true],
    ];
    for (const [what, control, expanded] of steps) {
      await pointerClick(session, `${what} to ${expanded ? "expand" : "collapse"}`, control);
      const state = await waitForPanel(`the panel ${expanded ? "expanded" : "collapsed"}`, earliestTopic, `s.expanded === ${expanded}`);
      // The zone is the header, the content when open, and a 16-pixel gap.
      assert.equal(state.zoneHeight, expanded ? 36 + 200 + 16 : 36 + 16, `${what}: ${JSON.stringify(state)}`);
      assert.equal(state.contentHeight, expanded ? 200 : null);
      assert.ok(state.fitsZone, JSON.stringify(state));
    }
  });

  test("resizes the panel by dragging its handle, within 100 to 400 pixels", async () => {
    for (const [dy, height] of [[100, 300], [-250, 100]]) {
      const state = await resizePanel(earliestTopic, dy, height);
      assert.equal(state.zoneHeight, 36 + height + 16);
      assert.ok(state.fitsZone, JSON.stringify(state));
    }
  });

  test("keeps the panel's size, its collapsed state and its hiding when the user comes back from another tab", async () => {
    const tabTitled = (title) => `([...document.querySelectorAll("[role=tab]")].find((t) => t.textContent.includes(${JSON.stringify(title)})) ?? null)`;
    // The editor is mounted only while its tab is shown: going away and back builds it anew.
    const awayAndBack = async () => {
      await pointerClick(session, "the query files overview's tab", tabTitled(`${clusterName} Query Files`));
      await session.waitFor("the overview shown", `return ${tabTitled(`${clusterName} Query Files`)}.getAttribute("aria-selected") === "true" && !document.querySelector(".monaco-editor")`);
      await pointerClick(session, "the query file's tab", tabTitled("query-1"));
      await session.waitFor("the code editor back", "return !!document.querySelector('.monaco-editor .view-lines .view-line')");
    };

    await resizePanel(earliestTopic, 150, 250);
    await awayAndBack();
    let state = await waitForPanel("the panel back", earliestTopic, "s.entries.length > 0");
    assert.equal(state.contentHeight, 250, JSON.stringify(state));
    assert.equal(state.zoneHeight, 36 + 250 + 16);

    await pointerClick(session, "the chevron to collapse", byLabel("Collapse results", panelOf(earliestTopic)));
    await waitForPanel("the panel collapsed", earliestTopic, "!s.expanded");
    await awayAndBack();
    state = await waitForPanel("the panel back", earliestTopic, "true");
    assert.equal(state.expanded, false, JSON.stringify(state));
    assert.equal(state.zoneHeight, 36 + 16);
    await pointerClick(session, "the chevron to expand", byLabel("Expand results", panelOf(earliestTopic)));
    state = await waitForPanel("the panel expanded", earliestTopic, "s.expanded");
    assert.equal(state.contentHeight, 250, JSON.stringify(state));

    await pointerClick(session, "the panel's Hide results button", byTitle("Hide results", panelOf(earliestTopic)));
    await session.waitFor("the panel to go", `return !${panelOf(earliestTopic)}`);
    await awayAndBack();
    await waitForLens("the Show Results lens", /^Show Results$/);
    assert.equal(await session.execute(`return !!${panelOf(earliestTopic)}`), false);
    await pointerClick(session, "the header's hidden-results button", byTitle("Show 1 hidden result"));
    state = await waitForPanel("the panel shown again", earliestTopic, "s.entries.length > 0");
    assert.equal(state.contentHeight, 250, JSON.stringify(state));

    // Back to the smallest height, which the wheel test below scrolls in.
    await resizePanel(earliestTopic, -250, 100);
  });

  test("opens an entry and copies its value", async () => {
    const newest = `${panelOf(earliestTopic)}.querySelector(".inline-result__entry-header")`;
    await pointerClick(session, "the newest entry", newest);
    const body = await waitForValue(session, "the open entry", `return ${panelOf(earliestTopic)}.querySelector(".inline-result__value")?.textContent ?? null`);
    assert.equal(body, JSON.stringify({ n: 3, status: "error" }, null, 2));
    // The page may not read the clipboard back, so the text handed to it is noted on the way.
    await session.execute(`
      const clipboard = navigator.clipboard;
      const write = clipboard.writeText.bind(clipboard);
      window.__copied = [];
      clipboard.writeText = (text) => write(text).then(() => { window.__copied.push(text); });
      return null;
    `);
    await pointerClick(session, "the Copy button", byTitle("Copy value", panelOf(earliestTopic)));
    await session.waitFor("the Copied label", `return ${byTitle("Copy value", panelOf(earliestTopic))}.textContent === "Copied"`);
    assert.deepEqual(await session.execute("return window.__copied"), [seeded[2].value]);
  });

  test("opens the panel's messages in a Results tab", async () => {
    await pointerClick(session, "the Open in full tab button", byTitle("Open in full tab", panelOf(earliestTopic)));
    const tab = `[...document.querySelectorAll("[role=tab]")].find((t) => t.textContent.includes(${JSON.stringify(`Results: ${earliestTopic}`)}))`;
    await session.waitFor("the active results tab", `return ${tab}?.getAttribute("aria-selected") === "true"`);
    const inTab = await waitForValue(session, "the tab's entries", `
      const rows = [...document.querySelectorAll(".inline-result__entry-header")];
      return rows.length === 3 ? rows.map((e) => [e.querySelector(".inline-result__partition").textContent, e.querySelector(".inline-result__offset").textContent, e.querySelector(".inline-result__value-preview").textContent].join(" ")) : null;
    `);
    assert.deepEqual(inTab, seededEntries);
    await pointerClick(session, "the query file's tab", `[...document.querySelectorAll("[role=tab]")].find((t) => t.getAttribute("aria-selected") !== "true" && t.textContent.includes("query-1"))`);
    await waitForPanel("the panel back in the editor", earliestTopic, 's.entries.length === 3');
  });

  test("scrolls the panel's list with the mouse wheel and leaves the text where it is", async () => {
    for (let i = 0; i < 6; i++) await publish(earliestTopic, { value: `more ${i}` });
    await waitForPanel("nine messages", earliestTopic, 's.count === "9"');
    // The lens above the text is in place, so the text stands still.
    await waitForLens("the lens counting nine messages", /^■ Stop \| 9 messages$/);
    const scroller = `${panelOf(earliestTopic)}.querySelector('[data-testid="virtuoso-scroller"]')`;
    const firstLineTop = `([...document.querySelectorAll(".view-lines .view-line")].find((l) => l.textContent.includes(${JSON.stringify(earliestTopic)}))?.getBoundingClientRect().top ?? null)`;
    // The list follows its end as it grows; from its top it has room to scroll down.
    await session.execute(`${scroller}.scrollTop = 0; return null`);
    const textTop = await session.execute(`return ${firstLineTop}`);
    const spot = await locate(session, "the panel's list", scroller);
    assert.ok(spot.reached, `the panel's list: a pointer at its centre reaches ${spot.hit} instead`);
    await session.wheelAt(spot.x, spot.y, 20);
    await session.waitFor("the list to scroll", `return ${scroller}.scrollTop > 0`);
    await sleep(300);
    assert.equal(await session.execute(`return ${firstLineTop}`), textTop);
  });

  test("stops the consumer from the panel, after which a new message is not counted", async () => {
    await publish(earliestTopic, { value: "counted" });
    await waitForPanel("the tenth message", earliestTopic, 's.count === "10"');
    await waitForLens("the lens counting ten messages", /^■ Stop \| 10 messages$/);
    const consumerId = (await session.execute(`return ${lensTitled(/^■ Stop/)}.title`)).match(/Consumer ID: (\S+)/)[1];

    await pointerClick(session, "the panel's Stop consumer button", byTitle("Stop consumer", panelOf(earliestTopic)));
    await waitForPanel("the stopped panel", earliestTopic, '!s.live');
    await waitForLenses("the ▶ Run lenses again", ["▶ Run", "▶ Run"]);
    // Counted in the page: the whole event record is too large to hand back.
    const eventsBefore = await session.execute("return window.__ovrelBridge.__e2e.events.length");
    await publish(earliestTopic, { value: "not counted" });
    await sleep(3000);
    const delivered = await session.execute(
      `const [from, id] = arguments;
      return window.__ovrelBridge.__e2e.events.slice(from).filter((e) => e.event === "kafka-messages-batch" && e.payload?.consumerId === id).length`,
      eventsBefore,
      consumerId,
    );
    assert.equal(delivered, 0);
    const state = await session.execute(`return (() => { ${panelState(earliestTopic)} })()`);
    assert.equal(state.count, "10");
  });

  test("counts the first message of an OFFSET latest query in its lens, also when the editor loses the focus meanwhile", async () => {
    await pointerClick(session, "the second statement's ▶ Run lens", `(${lensesInOrder}.filter((a) => a.textContent === "▶ Run")[1] ?? null)`);
    await waitForPanel("the waiting live panel", latestTopic, 's.live && s.count === "0" && !s.expanded');
    await waitForLens("the ■ Stop lens", /^■ Stop$/);
    await session.execute(`document.querySelector(".monaco-editor textarea")?.focus(); return null`);
    await publish(latestTopic, { value: "first" });
    // The focus leaves the editor right after the panel counted the message.
    await session.executeAsync(`
      const done = arguments[0];
      const check = () => {
        if (${panelOf(latestTopic)}?.querySelector(".inline-result__count").textContent === "1") setTimeout(() => { document.activeElement.blur(); done(null); }, 50);
        else requestAnimationFrame(check);
      };
      check();
    `);
    await waitForPanel("the expanded panel with the message", latestTopic, 's.expanded && s.entries.length === 1');
    await waitForLens("the lens counting one message", /^■ Stop \| 1 message$/, 5000);
  });
});
