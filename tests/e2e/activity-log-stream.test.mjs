// The activity-log panel in the real window under a stream of backend log
// events, each pushed to the page in a task of its own as the shell pushes
// them: the log keeps the 5,000 newest and a click still takes effect while
// the stream runs. How long the click took and the frame times are printed
// as figures, never asserted.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";

import { Session } from "./webdriver.mjs";

const header = "return document.querySelector('button[aria-controls=\"activity-log-content-ovrel\"]')";
const expanded = `return ${header.slice(7)}?.getAttribute("aria-expanded")`;
const EVENTS = 6000;

// 250 events every 50 ms, as the backend reports them.
const startStream = `
  const [total] = arguments;
  const bridge = window.__ovrelBridge;
  const stream = { sent: 0, received: 0, done: false, frames: [] };
  window.__logStream = stream;
  const frame = (time) => { stream.frames.push(time); if (!stream.done) requestAnimationFrame(frame); };
  requestAnimationFrame(frame);
  const tick = setInterval(() => {
    for (let i = 0; i < 250 && stream.sent < total; i++) {
      const n = stream.sent++;
      const text = JSON.stringify({ event: "kafka-backend-log", payload: { level: "info", message: "stream entry " + n, category: "api" } });
      setTimeout(() => { bridge.receive(text); stream.received++; }, 0);
    }
    if (stream.sent >= total) {
      clearInterval(tick);
      setTimeout(() => { stream.done = true; }, 0);
    }
  }, 50);
`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? NaN : sorted[Math.floor(sorted.length / 2)];
}

describe("the activity-log panel under a stream of events", () => {
  let session;

  before(async () => {
    session = await Session.start();
    await session.waitFor("the page's bridge and the log header", `return !!(window.__ovrelBridge && window.__ovrelBridge.receive) && !!(${header.slice(7)})`);
    if ((await session.execute(expanded)) !== "true") await session.clickOn("the activity-log header", header);
    await session.waitFor("the open panel", `return ${expanded.slice(7)} === "true"`);
  });

  after(async () => {
    await session?.execute("if (window.__logStream) window.__logStream.done = true").catch(() => {});
    await session?.end();
  });

  test("answers clicks on its header while 6,000 events stream in, and keeps the 5,000 newest", async (t) => {
    await session.execute(startStream, EVENTS);
    await session.waitFor("a thousand streamed events", "return window.__logStream.sent >= 1000", 30000);

    const latencies = [];
    for (const want of ["false", "true"]) {
      const started = Date.now();
      await session.clickOn("the activity-log header", header);
      await session.waitFor(`the panel's expanded state to become ${want}`, `return ${expanded.slice(7)} === ${JSON.stringify(want)}`, 60000);
      latencies.push(Date.now() - started);
    }
    const receivedAtClicks = await session.execute("return window.__logStream.received");

    await session.waitFor("the end of the stream", "return window.__logStream.done", 120000);
    await session.waitFor("the header to count 5000 entries", `return /^5000 entries$/.test(${header.slice(7)}.querySelector(".activity-log-panel__header-count").textContent.trim())`, 60000);
    await session.waitFor(
      "the newest entry in the list",
      `return [...document.querySelectorAll(".activity-log-entry")].some((row) => row.textContent.includes("stream entry ${EVENTS - 1}"))`,
      30000,
    ).catch(async (error) => {
      const rows = await session.execute(`const s = document.querySelector("#activity-log-content-ovrel [data-virtuoso-scroller]"); return { rows: [...document.querySelectorAll(".activity-log-entry")].map((r) => r.textContent.slice(12, 40)), top: s?.scrollTop, height: s?.scrollHeight, client: s?.clientHeight }`);
      t.diagnostic(JSON.stringify(rows));
      throw error;
    });

    const frames = await session.execute("const f = window.__logStream.frames; return f.slice(1).map((time, i) => time - f[i])");
    t.diagnostic(`header clicks took ${latencies.join(" ms and ")} ms to take effect (window round trips included), with ${receivedAtClicks} of ${EVENTS} events taken in by then`);
    t.diagnostic(`frames during the stream: ${frames.length}, median ${median(frames).toFixed(1)} ms, worst ${Math.max(...frames).toFixed(1)} ms`);
  });
});
