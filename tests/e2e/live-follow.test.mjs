// End-to-end tests of a topic-browser tab following a live stream in the real
// window against the test broker: a stream of hundreds a second is redrawn
// about ten times a second, one of thousands and a flood about twice a second,
// while the live dot pulses; while following, the newest message is the top
// row; scrolled away with the wheel, the row under the reader stays put while
// more arrive; Follow brings the newest back to the top.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { randomUUID } from "node:crypto";
import { setTimeout as sleep } from "node:timers/promises";

import { requireBroker } from "./broker.mjs";
import { addConnectedCluster, bufferedCount, buttonWithText, clickWhenReachable, closeAllTabs, openTopicBrowser } from "./kafka-views.mjs";
import { startApplication } from "./navigator.mjs";

// The message list's scroller (the navigator's tree is windowed too).
const scroller = `[...document.querySelectorAll('[data-virtuoso-scroller="true"]')].find((s) => s.querySelector('[data-testid="message-row"]'))`;
const numberOf = (row) => `(${row} ? Number(/"n":(\\d+)/.exec(${row}.textContent)?.[1]) : null)`;
const topRow = numberOf(`document.querySelector('[data-testid="message-row"]')`);
// The row under a point 100 px below the list's top, where the reader looks.
const rowInView = numberOf(`(() => {
  const box = ${scroller}.getBoundingClientRect();
  return document.elementFromPoint(box.left + box.width / 2, box.top + 100)?.closest('[data-testid="message-row"]');
})()`);

// How many rows of the list lie wholly above that point: at the newest, the
// row under it is that many below the top row.
const rowsAbovePoint = `(() => {
  const box = ${scroller}.getBoundingClientRect();
  return [...${scroller}.querySelectorAll('[data-testid="message-row"]')].filter((row) => row.getBoundingClientRect().bottom <= box.top + 100).length;
})()`;

// Counts the redraws of the rows from now on (each is one burst of text changes), and reads the live dot's
// opacity every 50 ms; readRedraws() ends the watch.
const watchRedraws = `const seen = (window.__liveSeen = { redraws: [], opacities: new Set() });
  new MutationObserver((changes) => {
    if (!changes.some((change) => change.target.parentElement?.closest('[data-testid="message-row"]'))) return;
    const now = performance.now();
    if (now - (seen.redraws.at(-1) ?? -Infinity) > 20) seen.redraws.push(now);
  }).observe(document.body, { subtree: true, characterData: true, childList: true });
  seen.timer = setInterval(() => {
    const live = [...document.querySelectorAll("span")].find((span) => span.textContent.trim() === "LIVE");
    const dot = live?.querySelector("span");
    if (dot) seen.opacities.add(dot.style.opacity);
  }, 50);`;
const readRedraws = `const seen = window.__liveSeen; clearInterval(seen.timer);
  return { redraws: seen.redraws.length, span: seen.redraws.at(-1) - seen.redraws[0], opacities: [...seen.opacities] };`;

describe("following a live stream", () => {
  let session;
  const broker = requireBroker();
  const topic = `follow-${randomUUID().slice(0, 8)}`;
  const floodTopic = `${topic}-flood`;
  const floodCount = 150_000;
  let next = 0;

  // Writes numbered messages, `perTick` of them every 50 ms, as a live producer would.
  async function produce(count, perTick = 100) {
    const kcat = spawn("kcat", ["-P", "-b", broker.plaintext, "-t", topic, "-X", "linger.ms=5"], { stdio: ["pipe", "ignore", "inherit"] });
    for (let sent = 0; sent < count; sent += perTick) {
      const lines = Array.from({ length: Math.min(perTick, count - sent) }, () => JSON.stringify({ n: next++, text: "f".repeat(100) }));
      kcat.stdin.write(lines.join("\n") + "\n");
      await sleep(50);
    }
    kcat.stdin.end();
    await once(kcat, "exit");
  }

  before(async () => {
    execFileSync("kcat", ["-P", "-b", broker.plaintext, "-t", topic], { input: JSON.stringify({ n: -1 }) + "\n" });
    const flood = Array.from({ length: floodCount }, (_, n) => JSON.stringify({ n, text: "f".repeat(100) })).join("\n") + "\n";
    execFileSync("kcat", ["-P", "-b", broker.plaintext, "-t", floodTopic], { input: flood });
    session = await startApplication({ hookBridge: false });
    await addConnectedCluster(session, `follow-${topic}`, broker.plaintext);
    await openTopicBrowser(session, topic, { from: "Latest", max: 20000 });
  });

  after(async () => {
    await closeAllTabs(session).catch(() => {});
    await session?.end();
  });

  // A few hundred messages a second are drawn with about every sixth frame; thousands a second (each redraw brings more
  // rows than the window shows) about twice a second. Drawn with every frame, either would be a redraw each frame.
  for (const { perSecond, title, perSecondAtMost, perSecondAtLeast } of [
    { perSecond: 500, title: "redraws a stream of hundreds a second about ten times a second while the live dot pulses", perSecondAtMost: 12, perSecondAtLeast: 4 },
    { perSecond: 2000, title: "redraws a stream of thousands a second about twice a second while the live dot pulses", perSecondAtMost: 3, perSecondAtLeast: 1 },
  ]) {
    test(title, async () => {
      const before = await session.execute(`return ${bufferedCount}`);
      await session.execute(watchRedraws);
      await produce(3 * perSecond, perSecond / 20);
      await session.waitFor(`${3 * perSecond} more messages in the tab`, `return ${bufferedCount} >= ${before + 3 * perSecond}`, 30000);
      await session.waitFor("the newest message as the top row", `return ${topRow} === ${next - 1}`, 5000);
      const seen = await session.execute(readRedraws);
      const seconds = Math.ceil(seen.span / 1000);
      assert.ok(seen.redraws >= 3 && seen.redraws <= perSecondAtMost * seconds + 2, `${seen.redraws} redraws in ${Math.round(seen.span)} ms`);
      assert.ok(seen.redraws >= perSecondAtLeast * Math.floor(seen.span / 1000), `${seen.redraws} redraws in ${Math.round(seen.span)} ms`);
      assert.ok(seen.opacities.length >= 3, `the live dot's opacities: ${seen.opacities.join(", ")}`);
    });
  }

  test("shows the newest message as the top row while following", async () => {
    const before = await session.execute(`return ${bufferedCount}`);
    await produce(2000);
    await session.waitFor("2,000 more messages in the tab", `return ${bufferedCount} >= ${before + 2000}`, 30000);
    // Arrivals are drawn a moment after the count shows them.
    await session.waitFor("the newest message as the top row", `return ${topRow} === ${next - 1}`, 5000);
    assert.equal(await session.execute(`return ${rowInView}`), next - 1 - (await session.execute(`return ${rowsAbovePoint}`)));
  });

  test("keeps the row under the reader in place while messages arrive, and Follow goes back to the newest", async () => {
    const box = await session.execute(`const box = ${scroller}.getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`);
    await session.wheelAt(box.x, box.y, 600);
    await session.waitFor("follow mode to end", `return !!(${buttonWithText("Follow")})`);
    await sleep(300);
    const held = await session.execute(`return ${rowInView}`);
    assert.ok(held !== null && held < next - 10, `row in view after scrolling: ${held}`);

    const before = await session.execute(`return ${bufferedCount}`);
    await produce(1000);
    await session.waitFor("1,000 more messages in the tab", `return ${bufferedCount} >= ${before + 1000}`, 30000);
    await sleep(300);
    assert.equal(await session.execute(`return ${rowInView}`), held);

    await clickWhenReachable(session, "Follow", `return ${buttonWithText("Follow")}`);
    await session.waitFor("the newest message at the top of the view", `return ${rowInView} === ${next - 1} - ${rowsAbovePoint}`, 10000);
    assert.equal(await session.execute(`return ${topRow}`), next - 1);
  });

  // Last, as it closes the followed tab.
  test("redraws a flood of waiting messages about twice a second and ends on the newest", async () => {
    await closeAllTabs(session);
    await session.execute(watchRedraws);
    // How long the tab's count took from its first message to the last: the flood's length as the reader sees it.
    await session.execute(`const load = (window.__floodLoad = {});
      load.timer = setInterval(() => {
        const count = ${bufferedCount};
        if (count > 0) load.first ??= performance.now();
        if (count >= ${floodCount}) { load.last = performance.now(); clearInterval(load.timer); }
      }, 20);`);
    // A topic read from its start arrives as fast as the page takes it in: at the pace of a slower stream, ten
    // redraws a second.
    await openTopicBrowser(session, floodTopic, { from: "Earliest", max: 2 * floodCount });
    await session.waitFor(`${floodCount} messages in the tab`, `return ${bufferedCount} >= ${floodCount}`, 60000);
    await session.waitFor("the newest message as the top row", `return ${topRow} === ${floodCount - 1}`, 5000);
    const seen = await session.execute(readRedraws);
    const loadMs = await session.execute("const load = window.__floodLoad; return load.last - load.first;");
    const drawn = `${seen.redraws} redraws in ${Math.round(seen.span)} ms, the flood shown in ${Math.round(loadMs)} ms`;
    assert.ok(seen.redraws <= 3 * Math.ceil(seen.span / 1000) + 2, drawn);
    // Drawn on the way at least every half second or so, not only once it has all arrived.
    assert.ok(seen.redraws >= Math.floor(loadMs / 600), drawn);
  });
});
