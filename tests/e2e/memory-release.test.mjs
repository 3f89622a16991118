// End-to-end tests of giving a closed tab's memory back in the real window: the
// shell's web process extension gives the page a collector it cannot replace,
// and once a tab holding messages closes the engine collects them, although
// nothing in the idle page allocates.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { randomUUID } from "node:crypto";
import { setTimeout as sleep } from "node:timers/promises";

import { requireBroker } from "./broker.mjs";
import { addConnectedCluster, bufferedCount, closeAllTabs, openTopicBrowser } from "./kafka-views.mjs";
import { startApplication } from "./navigator.mjs";

const count = 20_000;
const batch = 100;

describe("memory of closed tabs", () => {
  let session;
  const broker = requireBroker();
  const suffix = randomUUID().slice(0, 8);
  const topic = `release-${suffix}`;

  before(async () => {
    execFileSync("kcat", ["-P", "-b", broker.plaintext, "-t", topic], { input: JSON.stringify({ n: 0 }) + "\n" });
    session = await startApplication({ hookBridge: false });
  });

  after(async () => {
    await closeAllTabs(session).catch(() => {});
    await session?.end();
  });

  test("gives the page a collector that it can neither replace nor delete", async () => {
    const collector = await session.execute(`
      const before = window.__ovrelCollectGarbage;
      const described = Object.getOwnPropertyDescriptor(window, "__ovrelCollectGarbage");
      window.__ovrelCollectGarbage = () => "replaced";
      delete window.__ovrelCollectGarbage;
      return {
        type: typeof before,
        kept: window.__ovrelCollectGarbage === before,
        writable: described?.writable,
        configurable: described?.configurable,
        listed: Object.keys(window).includes("__ovrelCollectGarbage"),
        answer: String(before?.("ignored", 1)),
      };`);
    assert.deepEqual(collector, { type: "function", kept: true, writable: false, configurable: false, listed: false, answer: "undefined" });
  });

  test("collects a closed tab's messages while the idle page allocates nothing", async () => {
    await addConnectedCluster(session, `release-${suffix}`, broker.plaintext);
    await openTopicBrowser(session, topic, { from: "Earliest", max: count });
    // Streamed in small batches, so that many frames' arrivals are sampled.
    const kcat = spawn("kcat", ["-P", "-b", broker.plaintext, "-t", topic, "-X", "linger.ms=5"], { stdio: ["pipe", "ignore", "inherit"] });
    for (let tick = 0; tick < count / batch; ++tick) {
      kcat.stdin.write(Array.from({ length: batch }, (_, n) => JSON.stringify({ n: tick * batch + n, text: "x".repeat(500) })).join("\n") + "\n");
      await sleep(20);
    }
    kcat.stdin.end();
    await once(kcat, "exit");
    await session.waitFor(`${count} messages in the tab`, `return ${bufferedCount} >= ${count}`, 60_000);
    const alive = () => session.execute("return window.__ovrelRetainedMessages().sampledAlive");
    const held = await alive();
    assert.ok(held >= 50, `sampled arrivals before closing: ${held}`);

    await closeAllTabs(session);
    await session.waitFor("the tab closed", `return !document.querySelector('button[aria-label^="Close "]')`);
    // Each look is a few counts read from the page, far too little to start a collection.
    const seen = [];
    for (let second = 0; second < 30; ++second) {
      seen.push(await alive());
      if (seen.at(-1) === 0) break;
      await sleep(1000);
    }
    assert.equal(seen.at(-1), 0, `sampled arrivals still alive, one look a second after closing: ${seen.join(", ")}`);
  });
});
