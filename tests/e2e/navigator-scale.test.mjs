// End-to-end test of a Topics folder of some thousands of topics in the real
// window: the folder opens, only a window of its rows exists in the page, the
// rows keep the navigator's name order, and a topic far down is reached both
// by scrolling and by the tree's keys, where a pointer hits it.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { requireBroker } from "./broker.mjs";
import { call, connectThroughMenu, hitAtCentre, startApplication, treeRow } from "./navigator.mjs";
import { locate } from "./pointer.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");
const TOPICS = Number(process.env.OVREL_E2E_SCALE_TOPICS ?? 3000);

// Kafka's AdminClient with the broker's jars: thousands of topics in a few batches.
function admin(env, ...args) {
  const jars = join(root, "build/kafka", `jars-${env.version ?? "3.9.1"}`, "*");
  return execFileSync("java", ["-cp", jars, join(root, "bench/scale-bench-admin.java"), args[0], env.plaintext, ...args.slice(1)], {
    timeout: 600_000,
    encoding: "utf8",
    stdio: ["ignore", "pipe", "inherit"],
  });
}

const ARROW_UP = "\uE013";
const END = "\uE010";
const HOME = "\uE011";

describe("a Topics folder of thousands of topics", () => {
  let session;
  let clusterId;
  const env = requireBroker();
  const suffix = randomUUID().slice(0, 8);
  const name = `scale-${suffix}`;
  // Named to sort after any other topic of the broker, so the folder ends with them.
  const prefix = `zzzz-many-${suffix}-`;
  const names = Array.from({ length: TOPICS }, (_, index) => `${prefix}${String(index).padStart(5, "0")}`);
  const tree = `document.querySelector('[role=tree][aria-label="Clusters"]')`;
  const drawnTopics = `return [...document.querySelectorAll("[role=treeitem][data-node-id^='topic:']")].map((e) => e.getAttribute("aria-label")).filter((name) => name.startsWith(${JSON.stringify(prefix)}))`;

  before(async () => {
    admin(env, "topics", prefix, String(TOPICS), "1");
    session = await startApplication();
    ({ clusterId } = await call(session, "kafka_save_cluster", {
      name,
      bootstrapServers: [env.plaintext],
      authMethod: "NONE",
      authConfig: { type: "None" },
    }));
    // The navigator lists the clusters it loaded at start.
    await session.execute("location.reload(); return null");
    await session.waitFor("the navigator again", `return !!document.querySelector('[aria-label="Add Cluster"]')`, 30_000);
    await session.hookBridge();
  });

  after(async () => {
    try {
      admin(env, "delete", prefix);
      // The broker drops thousands of topics for a while after it took the request; the next test file
      // lists topics of its own, so the listing is first waited for to hold none of these.
      const deadline = Date.now() + 120_000;
      while (session) {
        const listed = await session.invoke("kafka_list_topics", { clusterId });
        if (listed.ok && !listed.value.topics.some((topic) => topic.name.startsWith(prefix))) break;
        if (Date.now() > deadline) throw new Error(`the broker still lists topics named ${prefix}...`);
        await new Promise((resolve) => setTimeout(resolve, 1000));
      }
    } finally {
      if (session) {
        await session.invoke("kafka_disconnect", { clusterId }).catch(() => {});
        await session.invoke("kafka_delete_cluster", { clusterId }).catch(() => {});
        await session.end();
      }
    }
  });

  // Whether the drawn rows lie edge to edge, each box holding all of its row's space: the windowed list
  // places rows by their boxes, so space outside them (a margin) would put rows apart from where it thinks.
  const tiled = (rows) => `const boxes = [...${rows}].map((e) => e.getBoundingClientRect());
    return boxes.length > 1 && boxes.slice(1).every((box, i) => Math.abs(box.top - boxes[i].bottom) < 0.5);`;

  // A failed wait tells where the tree was scrolled and which rows it drew.
  const explained = async (error) => {
    const seen = await session.execute(
      `const body = ${tree}; return { top: body.scrollTop, height: body.scrollHeight, view: body.clientHeight, rows: [...body.querySelectorAll("[role=treeitem]")].map((e) => e.getAttribute("aria-label")) }`,
    );
    throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
  };

  test("opens with only a window of rows, in name order, and reaches its last topic by scrolling and by keys", async () => {
    await connectThroughMenu(session, name);
    const category = `return document.querySelector(${JSON.stringify(`[data-node-id="category:${clusterId}:topics"]`)})?.firstElementChild ?? null`;
    await session.elementBy("the Topics category", category, 30_000);
    assert.equal(await session.execute(hitAtCentre(category)), true, "the category row is what a pointer hits");
    await session.clickOn("the Topics category", category);
    await session.waitFor("the folder's rows", `return !!document.querySelector("[role=treeitem][data-node-id^='topic:']")`, 60_000);

    // Only a window: the folder's thousands of rows are not all in the page.
    const treeitems = await session.execute(`return document.querySelectorAll("[role=treeitem]").length`);
    assert.ok(treeitems < 150, `${treeitems} rows in the page for ${TOPICS} topics`);

    // Scrolling to the end draws the last topic, just above the Consumer Groups folder.
    await session.execute(`const body = ${tree}; body.scrollTop = body.scrollHeight;`);
    const last = names.at(-1);
    await session.waitFor("the last topic's row", `return !!(${treeRow(last).slice(7)})`).catch(explained);
    assert.equal(await session.execute(hitAtCentre(treeRow(last))), true, "the last topic is where a pointer hits it");
    assert.equal(await session.execute(tiled(`document.querySelectorAll("[role=treeitem][data-node-id^='topic:']")`)), true, "the topic rows lie edge to edge");
    const end = await session.execute(drawnTopics);
    assert.deepEqual(end, names.slice(TOPICS - end.length), "the drawn rows end the folder in name order");
    assert.ok(end.length < 150);

    // Keys: Home brings the first row back into view; End then Up three times (past Alerts,
    // Brokers and Consumer Groups) the last topic.
    await session.clickOn("the last topic", treeRow(last));
    await session.pressKeys([HOME]);
    await session.waitFor("the cluster row in view", `return (() => { ${hitAtCentre(treeRow(name))} })()`);
    assert.equal(await session.execute(`return !!(${treeRow(last).slice(7)})`), false, "the last topic left the page");
    await session.pressKeys([END]);
    for (let step = 0; step < 3; step++) await session.pressKeys([ARROW_UP]);
    await session.waitFor("the last topic in view", `return (() => { ${hitAtCentre(treeRow(last))} })()`);
    const focused = await session.execute(`return (${treeRow(last).slice(7)})?.className.includes("ring-2") ?? false`);
    assert.equal(focused, true, "the last topic holds the tree's focus");

    // A topic in the middle, reached by scrolling up from the end by its distance in rows (only the
    // three folders after the topics lie below them).
    const middle = Math.floor(TOPICS / 2);
    await session.execute(
      `const body = ${tree};
       const tops = [${JSON.stringify(names.at(-2))}, ${JSON.stringify(last)}].map((name) => body.querySelector(\`[role=treeitem][aria-label="\${name}"]\`).getBoundingClientRect().top);
       body.scrollTop = body.scrollHeight - body.clientHeight - ${TOPICS - middle + 3} * (tops[1] - tops[0]);`,
    );
    // Rows not yet drawn are estimated, so the view lands within a few rows of the middle.
    const near = JSON.stringify(names.slice(middle - 50, middle + 50));
    await session
      .waitFor("topics from the middle", `return ${near}.some((name) => !!document.querySelector('[role=treeitem][aria-label="' + name + '"]'))`)
      .catch(explained);
    const around = await session.execute(drawnTopics);
    const at = names.indexOf(around[0]);
    assert.ok(Math.abs(at - middle) < 60, `the view is near the middle (at ${at})`);
    assert.deepEqual(around, names.slice(at, at + around.length), "the rows in the middle keep the name order");
  });

  test("lists them in Topic Management, whose action buttons name themselves in one hint under the pointer", async () => {
    const category = `return document.querySelector(${JSON.stringify(`[data-node-id="category:${clusterId}:topics"]`)})?.firstElementChild ?? null`;
    await session.execute(`${tree}.scrollTop = 0`);
    const spot = await locate(session, "the Topics category", category.slice(7));
    assert.ok(spot.reached, `a pointer on the Topics category reaches ${spot.hit}`);
    await session.doubleClickAt(spot.x, spot.y);
    const search = `document.querySelector('[aria-label="Search topics"]')`;
    await session.waitFor("Topic Management's rows", `return document.querySelectorAll("tr[data-index]").length > 0`, 60_000);
    assert.equal(await session.execute(tiled(`document.querySelectorAll("tr[data-index]")`)), true, "the table's rows lie edge to edge");

    const topic = names[1234];
    await session.typeInto("the search field", `return ${search}`, topic);
    const configure = `document.querySelector(${JSON.stringify(`[aria-label="Configure ${topic}"]`)})`;
    const remove = `document.querySelector(${JSON.stringify(`[aria-label="Delete ${topic}"]`)})`;
    await session.waitFor("the one topic found", `return document.querySelectorAll("tr[data-index]").length === 1 && !!${configure}`, 30_000);
    // The hint shows above the button the pointer is on, and follows it to the next one.
    const hint = `[...document.querySelectorAll("[data-slot=tooltip-content]")].find((e) => !e.hasAttribute("data-ending-style"))`;
    for (const [button, text] of [[configure, "Configure"], [remove, "Delete"]]) {
      const at = await locate(session, `the ${text} button`, button);
      assert.ok(at.reached, `a pointer on the ${text} button reaches ${at.hit}`);
      await session.pointer([{ move: [at.x, at.y] }]);
      await session.waitFor(`the ${text} hint`, `const hint = ${hint}; return hint?.textContent === ${JSON.stringify(text)} && hint.getBoundingClientRect().bottom <= ${button}.getBoundingClientRect().top`);
    }
    await session.pointer([{ move: [5, 5] }]);
    await session.waitFor("the hint to close", `return !${hint}`);
  });
});
