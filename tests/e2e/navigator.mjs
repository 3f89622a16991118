// Page scripts and steps for tests that drive the cluster navigator against
// the test broker: starting the window, bridge calls, and connecting a
// cluster through its row's menu as the user does.

import assert from "node:assert/strict";

import { Session } from "./webdriver.mjs";

export const byLabel = (label) => `return document.querySelector(${JSON.stringify(`[aria-label="${label}"]`)})`;
// The clickable part of a tree row (the treeitem also holds its children).
export const treeRow = (name) =>
  `return document.querySelector(${JSON.stringify(`[role=treeitem][aria-label="${name}"]`)})?.firstElementChild ?? null`;
export const menuItem = (text) =>
  `return [...document.querySelectorAll("[role=menuitem]")].find((e) => e.textContent.trim() === ${JSON.stringify(text)}) ?? null`;

// True when the element the script finds is what a pointer at its centre hits.
export const hitAtCentre = (script) => `
  const target = (() => { ${script} })();
  if (!target) return false;
  const box = target.getBoundingClientRect();
  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  return !!hit && (hit === target || target.contains(hit));`;

// Starts the application and waits for its navigator. `hookBridge` lets the
// test call commands and see events; a test that streams many messages goes
// without, so the page does not also record each one.
export async function startApplication({ hookBridge = true } = {}) {
  const session = await Session.start();
  try {
    await session.waitFor("the navigator", `return !!(${byLabel("Add Cluster").slice(7)})`, 30000);
    if (hookBridge) await session.hookBridge();
  } catch (error) {
    await session.end().catch(() => {});
    throw error;
  }
  return session;
}

// One bridge call that must succeed; answers its value.
export async function call(session, name, args) {
  const answer = await session.invoke(name, args);
  assert.equal(answer.ok, true, `${name}: ${JSON.stringify(answer.error)}`);
  return answer.value;
}

// Opens the cluster row's menu with the pointer and chooses Connect.
export async function connectThroughMenu(session, clusterName) {
  const actions = byLabel(`Actions for ${clusterName}`);
  await session.elementBy(`the menu button of ${clusterName}`, actions);
  assert.equal(await session.execute(hitAtCentre(actions)), true, "the menu button is what a pointer hits");
  await session.clickOn(`the menu button of ${clusterName}`, actions);
  await session.clickOn("the Connect entry", menuItem("Connect"));
}
