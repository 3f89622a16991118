// End-to-end tests of live messages in the real window against the test
// broker: a topic streamed into a topic-browser tab arrives whole, once and
// newest first; a closed tab leaves none of its messages in the page's state;
// the code editor is evaluated only when a query editor opens.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { randomUUID } from "node:crypto";

import { requireBroker } from "./broker.mjs";
import { addConnectedCluster, bufferedCount, clickWhenReachable, closeAllTabs, expandCategory, openTopicBrowser } from "./kafka-views.mjs";
import { startApplication } from "./navigator.mjs";

const count = 5000;

describe("live messages", () => {
  let session;
  const broker = requireBroker();
  const suffix = randomUUID().slice(0, 8);
  const topic = `live-${suffix}`;

  before(async () => {
    // Numbered values, oldest first, all waiting before the tab starts.
    const lines = Array.from({ length: count }, (_, n) => JSON.stringify({ n, text: "x".repeat(200) })).join("\n") + "\n";
    execFileSync("kcat", ["-P", "-b", broker.plaintext, "-t", topic], { input: lines });
    session = await startApplication({ hookBridge: false });
  });

  after(async () => {
    await closeAllTabs(session).catch(() => {});
    await session?.end();
  });

  test("has not evaluated the code editor before a query editor is opened", async () => {
    assert.equal(await session.execute("return typeof globalThis.MonacoEnvironment"), "undefined");
    assert.equal(await session.execute("return document.querySelectorAll('.monaco-editor').length"), 0);
  });

  test("streams every waiting message of a topic into its tab once, newest first", async () => {
    await addConnectedCluster(session, `live-${suffix}`, broker.plaintext);
    await openTopicBrowser(session, topic, { from: "Earliest", max: 2 * count });
    await session.waitFor(`${count} messages in the tab`, `return ${bufferedCount} >= ${count}`, 60000);
    // Nothing more comes: no message was delivered twice.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(await session.execute(`return ${bufferedCount}`), count);
    const shown = await session.execute(`return [...document.querySelectorAll('[data-testid="message-row"]')].map((row) => Number(/"n":(\\d+)/.exec(row.textContent)?.[1]))`);
    assert.ok(shown.length >= 5, JSON.stringify(shown));
    assert.deepEqual(shown.slice(0, 5), [count - 1, count - 2, count - 3, count - 4, count - 5]);
  });

  test("keeps none of a tab's messages reachable from the page's state once the tab is closed, its consumer still running", async () => {
    const retained = "return window.__ovrelRetainedMessages()";
    assert.ok((await session.execute(retained)).total >= count, JSON.stringify(await session.execute(retained)));
    // More arrive while the tab closes, so the stopping consumer's last batches come after the close.
    const producing = (async () => {
      const kcat = spawn("kcat", ["-P", "-b", broker.plaintext, "-t", topic, "-X", "linger.ms=5"], { stdio: ["pipe", "ignore", "inherit"] });
      for (let tick = 0; tick < 60; ++tick) {
        kcat.stdin.write(Array.from({ length: 50 }, (_, n) => JSON.stringify({ n: count + tick * 50 + n, text: "y".repeat(200) })).join("\n") + "\n");
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      kcat.stdin.end();
      await once(kcat, "exit");
    })();
    await session.waitFor("more messages in the tab", `return ${bufferedCount} > ${count}`, 30000);
    await clickWhenReachable(session, "the tab's close button", `return document.querySelector('button[aria-label^="Close "]')`);
    await clickWhenReachable(session, "Close in the confirmation", `return [...document.querySelectorAll("[role=alertdialog] button, [role=dialog] button")].find((b) => b.textContent.trim() === "Close")`);
    await session.waitFor("the tab closed", `return !document.querySelector('button[aria-label^="Close "]')`);
    await producing;
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const { byHolder, total } = await session.execute(retained);
    assert.deepEqual({ byHolder, total }, {
      byHolder: { "topic-browser tabs": 0, "drawn copy of the tabs": 0, "filtered views": 0, "consumer results": 0 },
      total: 0,
    });
  });

  test("evaluates the code editor when a query editor opens", async () => {
    await expandCategory(session, "queryEditor");
    await clickWhenReachable(session, "New Query", `return document.querySelector('[data-node-id$=":newQuery"] button')`);
    await session.waitFor("the code editor", "return !!document.querySelector('.monaco-editor')", 20000);
    assert.equal(await session.execute("return typeof globalThis.MonacoEnvironment"), "object");
  });
});
