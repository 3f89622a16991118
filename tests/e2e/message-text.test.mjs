// End-to-end test of message texts beyond ASCII in the real window: keys,
// values and header values in Latin-1, beyond it and beyond the BMP reach the
// topic browser as they were written.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";

import { requireBroker } from "./broker.mjs";
import { addConnectedCluster, bufferedCount, closeAllTabs, openTopicBrowser } from "./kafka-views.mjs";
import { startApplication } from "./navigator.mjs";

const texts = ["Café crème", "5 € net", "日本語のテキスト", "rocket 🚀 launch", "plain ascii"];

describe("message texts beyond ASCII", () => {
  let session;
  const broker = requireBroker();
  const suffix = randomUUID().slice(0, 8);
  const topic = `text-${suffix}`;

  before(async () => {
    // One message per text, its key and its header the same text, with ASCII messages around them in the same batch.
    for (const [n, text] of texts.entries()) {
      execFileSync("kcat", ["-P", "-b", broker.plaintext, "-t", topic, "-K", "\t", "-H", `note=${text}`], {
        input: `${text}\t${JSON.stringify({ n, text })}\n`,
      });
    }
    session = await startApplication({ hookBridge: false });
  });

  after(async () => {
    await closeAllTabs(session).catch(() => {});
    await session?.end();
  });

  test("shows keys, values and headers as they were written", async () => {
    await addConnectedCluster(session, `text-${suffix}`, broker.plaintext);
    await openTopicBrowser(session, topic, { from: "Earliest", max: 100 });
    await session.waitFor(`${texts.length} messages in the tab`, `return ${bufferedCount} >= ${texts.length}`, 60000);
    const rows = await session.execute(`return [...document.querySelectorAll('[data-testid="message-row"]')].map((row) => row.textContent)`);
    assert.equal(rows.length, texts.length, JSON.stringify(rows));
    // Newest first; a row shows its key just before the value's format, then the value.
    [...texts].reverse().forEach((text, i) => {
      assert.ok(rows[i].includes(`${text}JSON`), `row ${i}: ${rows[i]}`);
      assert.ok(rows[i].endsWith(JSON.stringify({ n: texts.length - 1 - i, text })), `row ${i}: ${rows[i]}`);
    });
    // The rocket's row opened shows its header.
    const rocketRow = `[...document.querySelectorAll('[data-testid="message-row"]')].find((row) => row.textContent.includes("🚀"))`;
    await session.clickOn("the rocket's row", `return ${rocketRow}.querySelector('[role="button"]')`);
    await session.waitFor("the rocket's details", `return ${rocketRow}.textContent.includes("note=rocket 🚀 launch")`, 10000);
  });
});
