// The scale benchmark's page part: the real window against a broker that holds
// thousands of topics and groups (bench/scale-bench.sh makes them). It times
// opening and using the navigator's big folders and Topic Management, frames
// from requestAnimationFrame and input delay from the event to the next frame,
// and the web process's memory, and prints them as one table.

import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";

import { call, startApplication } from "../tests/e2e/navigator.mjs";
import { addConnectedCluster } from "../tests/e2e/kafka-views.mjs";

const broker = process.env.OVREL_KAFKA_PLAINTEXT;
const driverPid = Number(process.env.OVREL_E2E_DRIVER_PID);
const topicPrefix = process.env.OVREL_SCALE_BENCH_TOPIC_PREFIX;
const topicCount = Number(process.env.OVREL_SCALE_BENCH_TOPICS);
if (!broker || !driverPid || !topicPrefix || !topicCount) throw new Error("scale-bench: run it through bench/scale-bench.sh");

const results = [];
const record = (name, value) => {
  results.push([name, value]);
  console.log(`scale bench: ${name}: ${typeof value === "number" ? value.toFixed(1) : value}`);
};

// ---- Memory: PSS of the application's processes, the web process on its own -----------

function children(pid) {
  const found = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === pid) found.push(Number(name));
    } catch {
      // Gone meanwhile.
    }
  }
  return found;
}

function appPid() {
  for (const pid of children(driverPid)) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`).endsWith("/ovrel")) return pid;
    } catch {
      // Not ours to read.
    }
  }
  throw new Error("scale-bench: the application's process was not found");
}

const pssOf = (pid) => {
  try {
    return Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))?.[1] ?? 0) / 1024;
  } catch {
    return 0;
  }
};
const commOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
};

function memory(root) {
  const tree = [root];
  for (let i = 0; i < tree.length; ++i) tree.push(...children(tree[i]));
  let web = 0;
  let all = 0;
  for (const pid of tree) {
    const pss = pssOf(pid);
    all += pss;
    if (commOf(pid).startsWith("WebKitWebProces")) web += pss;
  }
  return { web, all };
}

// ---- Page scripts -----------------------------------------------------------------

const tree = `document.querySelector('[role=tree][aria-label="Clusters"]')`;
const category = (type) => `document.querySelector('[data-node-id^="category:"][data-node-id$=":${type}"]')`;

// Notes when the answer to each of the page's calls arrives, by the call's name, so a timing can
// tell the page's share (from the answer to the frame) from the backend's.
const watchAnswers = `const bridge = window.__ovrelBridge;
  if (!bridge.__benchAnswers) {
    const names = new Map();
    const arrivals = (bridge.__benchAnswers = []);
    const handler = window.webkit.messageHandlers.ovrel;
    const post = handler.postMessage.bind(handler);
    handler.postMessage = (text) => {
      try { const call = JSON.parse(text); names.set(call.id, call.name); } catch {}
      return post(text);
    };
    const receive = bridge.receive;
    bridge.receive = function (text) {
      const id = typeof text === "string" ? Number(/^\\{"id":(\\d+)/.exec(text)?.[1]) : NaN;
      if (names.has(id)) arrivals.push({ name: names.get(id), at: performance.now() });
      return receive.call(this, text);
    };
  }`;

// Runs the action in the page and answers the ms until the condition holds at a frame, the longest
// frame meanwhile, and the ms from the last answer to the named call until then.
const timedUntil = (action, condition, answer = "", timeoutMs = 600_000) => `const done = arguments[0];
  ${watchAnswers}
  const arrivals = window.__ovrelBridge.__benchAnswers;
  const started = performance.now();
  let last = started, longest = 0;
  (() => { ${action} })();
  const check = (now) => {
    longest = Math.max(longest, now - last); last = now;
    if ((() => { ${condition} })()) {
      const arrived = arrivals.filter((a) => a.name === ${JSON.stringify(answer)} && a.at >= started).at(-1);
      return done({ ms: performance.now() - started, longest, share: arrived ? now - arrived.at : null });
    }
    if (now - started > ${timeoutMs}) return done({ ms: null, longest, share: null });
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);`;

// Frame times over a while, with the work given run at each frame.
const framesWhile = (ms, perFrame = "") => `const done = arguments[0];
  const times = [];
  const started = performance.now();
  const tick = (now) => {
    times.push(now);
    if (now - started > ${ms}) return done(times.slice(1).map((t, i) => t - times[i]));
    (() => { ${perFrame} })();
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

// Dispatches events one after another and answers each one's delay until the next frame.
const inputDelays = (count, dispatch) => `const done = arguments[0];
  const delays = [];
  const one = (i) => {
    if (i === ${count}) return done(delays);
    const started = performance.now();
    (() => { ${dispatch} })(i);
    requestAnimationFrame(() => { delays.push(performance.now() - started); setTimeout(() => one(i + 1), 50); });
  };
  one(0);`;

function quantile(values, q) {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  return sorted.length === 0 ? NaN : sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function recordSpread(name, values) {
  record(`${name} p50 (ms)`, quantile(values, 0.5));
  record(`${name} p95 (ms)`, quantile(values, 0.95));
}

// The folder's row is drawn only while in view: the tree scrolls back to its top first.
async function clickCategory(session, type, condition, label, answer = "") {
  await session.execute(`${tree}.scrollTop = 0`);
  await session.waitFor(`the ${type} folder's row`, `return !!${category(type)}`);
  const result = await session.executeAsync(timedUntil(`${category(type)}.querySelector("div").click();`, condition, answer));
  record(`${label} (ms)`, result.ms ?? NaN);
  if (answer) record(`${label}, the page's share after the ${answer} answer (ms)`, result.share ?? NaN);
  record(`${label}, longest frame (ms)`, result.longest);
}

// ---- The run ---------------------------------------------------------------------

const session = await startApplication({ hookBridge: false });
const clusterName = `scale-${Date.now().toString(36)}`;
// A frozen page may hold one timed script for minutes: it is waited for, not cut off.
await fetch(`${process.env.OVREL_E2E_DRIVER_URL}${session.route("/timeouts")}`, {
  method: "POST",
  headers: { "Content-Type": "application/json" },
  body: JSON.stringify({ script: 900_000 }),
});
try {
  const pid = appPid();
  await addConnectedCluster(session, clusterName, broker);
  await session.waitFor("the groups counted", `return !!${category("consumerGroups")}?.textContent.match(/\\d/)`, 600_000);
  await sleep(3000);
  const idle = memory(pid);
  record("memory idle, web process PSS (MB)", idle.web);
  record("memory idle, all window processes PSS (MB)", idle.all);
  recordSpread("idle page frame", await session.executeAsync(framesWhile(3000)));

  const firstTopic = `${topicPrefix}00000`;
  const topicRow = (name) => `document.querySelector(${JSON.stringify(`[role=treeitem][aria-label="${name}"]`)})`;
  await clickCategory(session, "topics", `return !!${topicRow(firstTopic)}`, `open the Topics folder of ${topicCount} topics`, "kafka_list_topics");
  await sleep(2000);
  record("page elements with the Topics folder open", await session.execute("return document.querySelectorAll('*').length"));
  const open = memory(pid);
  record("memory with the Topics folder open, web process PSS above idle (MB)", open.web - idle.web);
  record("memory with the Topics folder open, all window processes PSS above idle (MB)", open.all - idle.all);

  recordSpread("scroll the Topics folder, frame", await session.executeAsync(framesWhile(4000, `${tree}.scrollTop += 120;`)));
  await session.execute(`${tree}.scrollTop = 0`);
  await sleep(500);
  const clickRow = `const rows = [...document.querySelectorAll("[role=treeitem][data-node-id^='topic:']")]; rows[(arguments[0] * 3) % rows.length].firstElementChild.click();`;
  recordSpread("click a topic row, input delay", await session.executeAsync(inputDelays(15, clickRow.replace("arguments[0]", "i"))));
  const arrow = `${tree}.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true }));`;
  recordSpread("ArrowDown in the Topics folder, input delay", await session.executeAsync(inputDelays(15, arrow)));

  // A topic's details with the big folder open.
  const detailsOpen = `return [...document.querySelectorAll("[role=tab], button")].some((e) => e.textContent.trim() === "Config")`;
  const opened = await session.executeAsync(
    timedUntil(`document.querySelector("[role=treeitem][data-node-id^='topic:']").firstElementChild.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: 100, clientY: 200 }));
      [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Open Details")?.click();`, detailsOpen),
  );
  record("open a topic's details with the Topics folder open (ms)", opened.ms ?? NaN);
  record("open a topic's details with the Topics folder open, longest frame (ms)", opened.longest);

  // The Consumer Groups folder.
  await clickCategory(session, "topics", `return !${topicRow(firstTopic)}`, "close the Topics folder");
  await clickCategory(session, "consumerGroups", `return !!document.querySelector("[data-node-id^='consumerGroup:']")`, "open the Consumer Groups folder", "kafka_list_consumer_groups");
  await sleep(1000);
  recordSpread("scroll the Consumer Groups folder, frame", await session.executeAsync(framesWhile(3000, `${tree}.scrollTop += 120;`)));
  await clickCategory(session, "consumerGroups", `return !document.querySelector("[data-node-id^='consumerGroup:']")`, "close the Consumer Groups folder");

  // Topic Management: opened from the Topics folder's row by double click.
  const manage = await session.executeAsync(
    timedUntil(
      `${category("topics")}.querySelector("div").dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));`,
      `return [...document.querySelectorAll("td")].some((td) => td.textContent === ${JSON.stringify(firstTopic)})`,
      "kafka_list_topics",
    ),
  );
  record("open Topic Management (ms)", manage.ms ?? NaN);
  record("open Topic Management, the page's share after the kafka_list_topics answer (ms)", manage.share ?? NaN);
  record("open Topic Management, longest frame (ms)", manage.longest);
  await sleep(2000);
  const managed = memory(pid);
  record("memory in Topic Management, web process PSS above idle (MB)", managed.web - idle.web);
  const search = `document.querySelector('[aria-label="Search topics"]')`;
  const typeChar = `const input = ${search};
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, input.value + "00999"[arguments[0]]);
    input.dispatchEvent(new Event("input", { bubbles: true }));`;
  const keyToFrame = await session.executeAsync(inputDelays(5, typeChar.replace("arguments[0]", "i")));
  recordSpread("Topic Management search key, input delay", keyToFrame);
  await session.waitFor("the search's result", `return document.body.innerText.includes(" topic")`);
  const cleared = await session.executeAsync(
    timedUntil(
      `const input = ${search}; Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, ""); input.dispatchEvent(new Event("input", { bubbles: true }));`,
      `return document.body.innerText.includes(${JSON.stringify(`${topicCount} topics`)}) || document.body.innerText.match(/\\d+ topics/)?.[0] !== undefined && !document.body.innerText.includes("1 topic\\n")`,
    ),
  );
  record("clear the Topic Management search (ms)", cleared.ms ?? NaN);

  // The backend's own answers at this size, beside the AdminClient's figures bench/scale-bench.sh printed.
  const { clusters } = await call(session, "kafka_list_clusters", {});
  const clusterId = clusters.find((cluster) => cluster.name === clusterName)?.id;
  const timedCall = async (label, name, args) => {
    for (let run = 1; run <= 3; ++run) {
      const began = performance.now();
      const answer = await session.invoke(name, { clusterId, ...args });
      record(`${label}, run ${run} (ms)`, answer.ok ? performance.now() - began : `failed: ${answer.error?.message}`);
    }
  };
  await timedCall(`kafka_list_topics of ${topicCount} topics`, "kafka_list_topics", {});
  await timedCall(`kafka_list_consumer_groups of ${process.env.OVREL_SCALE_BENCH_GROUPS ?? "all"} groups`, "kafka_list_consumer_groups", {});
  for (const topicName of ["wide-1000-00000", "wide-5000-00000"]) await timedCall(`kafka_get_topic_details of ${topicName}`, "kafka_get_topic_details", { topicName });
} catch (error) {
  await session.screenshot("scale-bench-failure.png").catch(() => {});
  throw error;
} finally {
  await session.end().catch(() => {});
}

console.log("\n==== The page at scale");
for (const [name, value] of results) console.log(`${name.padEnd(86)} ${typeof value === "number" ? value.toFixed(1).padStart(10) : value}`);
