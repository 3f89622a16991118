// The views of a connected cluster as the user reaches them: the navigator's
// cluster and topics, a topic-browser tab and its consumer. Page scripts find
// what the user sees by role, label and text.

import { setTimeout as sleep } from "node:timers/promises";

import { addClusterThroughEditor } from "./cluster-editor.mjs";
import { hitAtCentre } from "./navigator.mjs";
import { locate } from "./pointer.mjs";

export const byLabel = (label) => `document.querySelector(${JSON.stringify(`[aria-label="${label}"]`)})`;
export const buttonWithText = (text, within = "document") =>
  `[...${within}.querySelectorAll("button")].find((b) => b.textContent.trim() === ${JSON.stringify(text)} && !b.disabled) ?? null`;
export const rowOf = (prefix, name) =>
  `[...document.querySelectorAll('[data-node-id^="${prefix}"]')].find((row) => row.textContent.includes(${JSON.stringify(name)}))`;

// Sets a controlled input's value as typing would.
export const setValue = (element, value) => `{
  const input = ${element};
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, ${JSON.stringify(String(value))});
  input.dispatchEvent(new Event("input", { bubbles: true }));
}`;

// Clicks, as the user would, the element a page script finds, once nothing
// covers its centre (a view that is still appearing, a closing pop-up).
export async function clickWhenReachable(session, description, script) {
  await session.waitFor(`${description} to be reachable`, hitAtCentre(script));
  await session.clickOn(description, script);
}

const categoryRow = (category) => `document.querySelector('[data-node-id^="category:"][data-node-id$=":${category}"]')`;

// The navigator draws only the rows in view: a row not drawn yet is looked for
// by scrolling the tree a drawn window at a time, from the top again at the end.
const navigatorTree = `document.querySelector('[role=tree][aria-label="Clusters"]')`;
const scrolledTo = (row) => `{
  const found = ${row};
  if (found) {
    found.scrollIntoView({ block: "nearest" });
    return true;
  }
  const tree = ${navigatorTree};
  if (!tree) return false;
  const atEnd = tree.scrollTop + tree.clientHeight >= tree.scrollHeight - 1;
  tree.scrollTop = atEnd ? 0 : tree.scrollTop + tree.clientHeight + 200;
  return false;
}`;

// Scrolls the navigator until the row is drawn.
export async function revealRow(session, description, row) {
  await session.waitFor(description, scrolledTo(row), 90000);
}

// The centre of a navigator row, scrolled into view first, as a pointer would reach it.
export async function locateRow(session, description, row) {
  await revealRow(session, description, row);
  return locate(session, description, row, 30000);
}

// Waits for a navigator row, then double-clicks it as the user would to open it.
async function openRow(session, description, row) {
  await revealRow(session, description, row);
  await session.execute(`${row}.querySelector("div").dispatchEvent(new MouseEvent("dblclick", { bubbles: true }))`);
}

// Expands a category of the cluster in the navigator ("topics", "queryEditor", ...).
export async function expandCategory(session, category) {
  const row = categoryRow(category);
  await revealRow(session, `the ${category} category`, row);
  if ((await session.execute(`return ${row}.getAttribute("aria-expanded")`)) !== "true") await session.execute(`${row}.querySelector("div").click()`);
}

// Saves a cluster of the broker through the editor dialog and connects it with a double click.
export async function addConnectedCluster(session, name, broker) {
  await addClusterThroughEditor(session, name, broker);
  await openRow(session, "the saved cluster", rowOf("cluster:", name));
  await session.waitFor("the connected cluster's topics", `return !!${categoryRow("topics")}`, 30000);
}

// Opens a topic-browser tab on the topic and starts its consumer.
// Answers when (performance.now()) the Start click that the page took was made.
export async function openTopicBrowser(session, topic, { from = "Earliest", max }) {
  await expandCategory(session, "topics");
  // A double click on a topic opens its topic browser.
  await openRow(session, `the topic ${topic} in the navigator`, rowOf("topic:", topic));
  await clickWhenReachable(session, from, `return ${buttonWithText(from)}`);
  await session.execute(setValue(byLabel("Max"), max));
  await session.waitFor("the Max value", `return ${byLabel("Max")}.value === ${JSON.stringify(String(max))}`);
  // A click the page did not take (the button still reads Start) is repeated.
  let startedAt = performance.now();
  for (let attempt = 0; await session.execute(`return !!${buttonWithText("Start")}`); ++attempt) {
    if (attempt === 5) throw new Error("the consumer does not start");
    startedAt = performance.now();
    await clickWhenReachable(session, "Start", `return ${buttonWithText("Start")}`);
    await sleep(2000);
  }
  await session.waitFor("the running consumer", `return !!${buttonWithText("Stop")}`, 30000);
  return startedAt;
}


// The tab's count of buffered messages, from its status line.
export const bufferedCount = `(() => {
  const text = [...document.querySelectorAll("span")].map((s) => s.textContent).find((t) => /^(\\d+) messages|^Showing \\d+ of \\d+ buffered/.test(t)) ?? "";
  const match = /^(\\d+) messages/.exec(text) ?? /of (\\d+) buffered/.exec(text);
  return match ? Number(match[1]) : 0;
})()`;

// Stops the tab's consumer, then closes every tab.
export async function closeAllTabs(session) {
  if (await session.execute(`return !!${buttonWithText("Stop")}`)) await session.clickOn("Stop", `return ${buttonWithText("Stop")}`);
  await session.waitFor("the stopped consumer", `return !${buttonWithText("Stop")}`, 10_000);
  // Tabs whose consumers still run ask first.
  for (let i = 0; i < 20; ++i) {
    const left = await session.execute(`
      const confirm = [...document.querySelectorAll("[role=alertdialog] button, [role=dialog] button")].find((b) => b.textContent.trim() === "Close");
      if (confirm) { confirm.click(); return true; }
      const close = document.querySelector('button[aria-label^="Close "]');
      if (close) close.click();
      return !!close;`);
    if (!left) break;
    await sleep(200);
  }
}

