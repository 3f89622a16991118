// The page benchmark: drives the real window as the end-to-end tests do and
// prints each figure beside its reference from the same run: the idle page's
// frame times, kcat's rate on the same topic, and a bare web view's memory.
// scripts/page-bench.sh runs it inside the end-to-end session.

import { spawn } from "node:child_process";
import { closeSync, openSync, readFileSync, readdirSync, readlinkSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { once } from "node:events";
import { setTimeout as sleep } from "node:timers/promises";

import { startApplication } from "../tests/e2e/navigator.mjs";
import { Session } from "../tests/e2e/webdriver.mjs";
import { addConnectedCluster, bufferedCount, buttonWithText, byLabel, clickWhenReachable, closeAllTabs, openTopicBrowser, setValue } from "../tests/e2e/kafka-views.mjs";

const broker = process.env.OVREL_KAFKA_PLAINTEXT;
const runs = Number(process.env.OVREL_BENCH_RUNS ?? 3);
const ingestCount = Number(process.env.OVREL_PAGE_BENCH_MESSAGES ?? 1_000_000);
const liveCount = Number(process.env.OVREL_PAGE_BENCH_LIVE ?? 50_000);
const filterSizes = (process.env.OVREL_PAGE_BENCH_FILTER_SIZES ?? "1000,10000,50000").split(",").map(Number);
const regexLength = Number(process.env.OVREL_PAGE_BENCH_REGEX_LENGTH ?? 22);
// OVREL_PAGE_BENCH_ONLY runs one part: startup, idle (the idle page's memory), live, filters (memory, filters and regex),
// soak or ingest.
const only = process.env.OVREL_PAGE_BENCH_ONLY ?? "";
if (!["", "startup", "idle", "live", "filters", "soak", "ingest"].includes(only))
  throw new Error(`page-bench: OVREL_PAGE_BENCH_ONLY=${only} is none of startup, idle, live, filters, soak, ingest`);
// The soak runs in the first run only: OVREL_PAGE_BENCH_SOAK_MINUTES long (0 leaves it out).
const soakMinutes = Number(process.env.OVREL_PAGE_BENCH_SOAK_MINUTES ?? 10);
const soakRate = Number(process.env.OVREL_PAGE_BENCH_SOAK_RATE ?? 2000);
const soakMax = 50_000;
const stagesShown = process.env.OVREL_PAGE_BENCH_STAGES === "1";
const bareWebView = process.env.OVREL_BARE_WEBVIEW;
const intakeFloor = process.env.OVREL_INTAKE_FLOOR;
const driverPid = Number(process.env.OVREL_E2E_DRIVER_PID);
if (!broker || !bareWebView || !intakeFloor || !driverPid) throw new Error("page-bench: run it through scripts/page-bench.sh");

const stamp = () => Date.now().toString(36);

// ---- Processes and their memory ------------------------------------------------

function parentsOf() {
  const parents = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  return parents;
}

function processTree(root) {
  const parents = parentsOf();
  const tree = [root];
  for (let i = 0; i < tree.length; ++i) for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  return tree;
}

function appPid() {
  const parents = parentsOf();
  for (const [pid, parent] of parents) {
    if (parent !== driverPid) continue;
    try {
      if (readlinkSync(`/proc/${pid}/exe`).endsWith("/ovrel")) return pid;
    } catch {
      // Not ours to read.
    }
  }
  throw new Error("page-bench: the application's process was not found");
}

// PSS and RSS in MB of one process.
function memoryOf(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(text)?.[1] ?? 0) / 1024;
    return { pss: field("Pss"), rss: field("Rss") };
  } catch {
    return { pss: 0, rss: 0 };
  }
}

function processName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
}

// The process and everything it started (the web view's processes), summed, and PSS by process name; the
// process itself, the application's or the bare web view's window, is named "UI process" in both.
function treeMemory(root) {
  const total = { pss: 0, rss: 0 };
  const byProcess = new Map();
  for (const pid of processTree(root)) {
    const one = memoryOf(pid);
    total.pss += one.pss;
    total.rss += one.rss;
    const name = pid === root ? "UI process" : processName(pid);
    byProcess.set(name, (byProcess.get(name) ?? 0) + one.pss);
  }
  return { ...total, own: memoryOf(root), byProcess };
}

// Each process's share of a figure, beside the same process's share when idle.
function recordByProcess(what, memory, idleMemory) {
  for (const [name, pss] of memory.byProcess) {
    record(`memory: ${what}, ${name} PSS (MB)`, pss);
    if (idleMemory) record(`memory: ${what} above idle, ${name} PSS (MB)`, pss - (idleMemory.byProcess.get(name) ?? 0));
  }
}

// A tab's loading peaks for a few tenths of a second: sampled four times a second, its top could fall between two samples.
const MEMORY_SAMPLE_MS = 50;

// Samples the tree's memory until stopped; yields the peaks, of the tree and of each process by name.
function memorySampler(root) {
  const peak = { pss: 0, rss: 0, ownRss: 0, byProcess: new Map() };
  const timer = setInterval(() => {
    const now = treeMemory(root);
    peak.pss = Math.max(peak.pss, now.pss);
    peak.rss = Math.max(peak.rss, now.rss);
    peak.ownRss = Math.max(peak.ownRss, now.own.rss);
    for (const [name, pss] of now.byProcess) peak.byProcess.set(name, Math.max(peak.byProcess.get(name) ?? 0, pss));
  }, MEMORY_SAMPLE_MS);
  return () => {
    clearInterval(timer);
    return peak;
  };
}

// The process's start on the wall clock, from its age: its start in ticks since boot against the time since
// boot now, both on the same clock (USER_HZ is 100 on Linux). The boot time /proc/stat gives (btime) is cut to
// whole seconds, so a start computed from it could be up to a second early.
function processStartMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const startTicks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
  const now = Date.now();
  const uptimeSeconds = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  return now - (uptimeSeconds * 1000 - startTicks * 10);
}

// The bare web view's memory, measured while no application runs: PSS splits a
// shared page among the processes that map it, so a floor measured beside the
// running application would carry only part of the WebKit libraries it maps.
async function floorMemory(args = []) {
  const started = performance.now();
  const floor = spawn(bareWebView, args, { stdio: ["ignore", "pipe", "inherit"] });
  let loaded = "";
  floor.stdout.on("data", (chunk) => {
    loaded += chunk;
    if (loaded.includes("loaded") && args.length === 0)
      record("start-up: bare web view, process start to its static page loaded (ms)", performance.now() - started);
  });
  for (let i = 0; i < 200 && !loaded.includes("loaded"); ++i) await sleep(10);
  await sleep(2000);
  const memory = treeMemory(floor.pid);
  floor.kill();
  await once(floor, "exit");
  return memory;
}

// ---- Kafka through kcat ----------------------------------------------------------

// The messages are a mix, as real topics carry: 70 % nested JSON objects with a free-text field, 25 % text with a
// few characters beyond ASCII, 5 % bytes that are not UTF-8; nine in ten keyed, a header on every one. Each message
// is drawn from its index alone, so every run writes the same topic.
function draw(i, salt) {
  let x = Math.imul(i + 1, 0x9e3779b1) ^ Math.imul(salt + 1, 0x85ebca6b);
  x = Math.imul(x ^ (x >>> 15), 0x2c1b3c6d);
  x = Math.imul(x ^ (x >>> 12), 0x297a2d39);
  return ((x ^ (x >>> 15)) >>> 0) / 2 ** 32;
}

const WORDS = ["order", "shipped", "customer", "payment", "delayed", "warehouse", "invoice", "refund", "priority", "parcel", "courier", "returned", "stock", "address", "confirmed", "pending"];
const BEYOND_ASCII = ["café", "Zürich", "crème", "façade", "naïve", "€"];

// Words (and now and then one of `rare`) appended to `text` until it takes `bytes` bytes in UTF-8.
function filled(text, bytes, i, rare = []) {
  let out = text;
  for (let w = 0; Buffer.byteLength(out) < bytes; ++w) {
    const pick = draw(i, 100 + w);
    const word = rare.length > 0 && pick < 0.04 ? rare[Math.floor(pick * 1000) % rare.length] : WORDS[Math.floor(pick * WORDS.length)];
    out += (out.length > 0 ? " " : "") + word;
  }
  while (Buffer.byteLength(out) > bytes) out = out.slice(0, -1);
  return out;
}

function jsonValue(i, bytes, needle) {
  const customer = { id: Math.floor(draw(i, 1) * 100_000), tier: draw(i, 2) < 0.3 ? "gold" : "silver" };
  const order =
    bytes >= 600
      ? {
          id: `ord-${i}`,
          status: WORDS[i % WORDS.length],
          customer: { ...customer, address: { city: "Lyon", zip: String(69000 + (i % 100)), country: "FR" } },
          items: [1, 2, 3].map((k) => ({ sku: `SKU-${(i * k) % 9973}`, qty: 1 + (i % 4), price: Math.round(draw(i, k) * 10_000) / 100 })),
          shipping: { method: "express", carrier: { name: "courier", service: { level: 2, tracked: true } } },
        }
      : { id: `ord-${i}`, customer };
  const rest = `,"order":${JSON.stringify(order)},"meta":{"source":"bench","version":3}}`;
  const head = `{"n":${i},"text":"`;
  const room = Math.max(8, bytes - head.length - rest.length - 1);
  return head + filled(needle ? "needle" : "", room, i) + '"' + rest;
}

function textValue(i, bytes, needle) {
  return filled(`Note ${i}: ${needle ? "needle " : ""}${BEYOND_ASCII[i % BEYOND_ASCII.length]}`, bytes, i, BEYOND_ASCII);
}

// Bytes of 0x80 and above: never a line's end or the key's delimiter, rarely a valid UTF-8 sequence.
function binaryValue(i, bytes) {
  const value = Buffer.alloc(bytes);
  for (let k = 0; k < bytes; ++k) value[k] = 0x80 | Math.floor(draw(i, 1000 + k) * 128);
  return value;
}

/** Message `i` of the mix, about `bytes` long; `needle` puts the word in its text (not in the 5 % of bytes). */
function mixedMessage(i, bytes, { needle = false } = {}) {
  const kind = draw(i, 10);
  const value = kind < 0.05 ? binaryValue(i, bytes) : Buffer.from(kind < 0.3 ? textValue(i, bytes, needle) : jsonValue(i, bytes, needle));
  return { key: draw(i, 11) < 0.9 ? `user-${Math.floor(draw(i, 12) * 5000)}` : null, value };
}

const plainMessage = (value) => ({ key: null, value: Buffer.from(value) });

// One kcat per set of headers (its -H holds for every message); a line without a tab has no key.
function kcatWriter(topic, headers) {
  const args = ["-P", "-b", broker, "-t", topic, "-K", "\t", "-X", "linger.ms=20", ...headers.flatMap((h) => ["-H", h])];
  const kcat = spawn("kcat", args, { stdio: ["pipe", "ignore", "inherit"] });
  return {
    async write(messages) {
      if (messages.length === 0) return;
      const parts = [];
      for (const { key, value } of messages) {
        if (key !== null) parts.push(Buffer.from(key + "\t"));
        parts.push(value, NEWLINE);
      }
      if (!kcat.stdin.write(Buffer.concat(parts))) await once(kcat.stdin, "drain");
    },
    async end() {
      kcat.stdin.end();
      if (kcat.exitCode === null) await once(kcat, "exit");
    },
  };
}
const NEWLINE = Buffer.from("\n");

// Writes messages to the topic: one header on each, two on the share `twoHeaders` of them.
function topicWriter(topic, { twoHeaders = 0 } = {}) {
  const one = kcatWriter(topic, ["trace-id=page-bench"]);
  const two = twoHeaders > 0 ? kcatWriter(topic, ["trace-id=page-bench", "source=page-bench"]) : null;
  return {
    async write(first, messages) {
      if (!two) return one.write(messages);
      const withTwo = messages.filter((_, k) => draw(first + k, 13) < twoHeaders);
      const withOne = messages.filter((_, k) => draw(first + k, 13) >= twoHeaders);
      await Promise.all([one.write(withOne), two.write(withTwo)]);
    },
    end: () => Promise.all([one.end(), two?.end()]),
  };
}

// Writes `count` messages of about `bytes` each; `perSecond` of them each second when paced.
async function produce(topic, count, bytes, { perSecond = 0, messageFor = mixedMessage, twoHeaders = 0 } = {}) {
  const writer = topicWriter(topic, { twoHeaders });
  const started = performance.now();
  const chunk = perSecond ? Math.max(1, perSecond / 20) : 5000;
  for (let i = 0; i < count; ) {
    const due = perSecond ? Math.min(count, Math.floor(((performance.now() - started) / 1000) * perSecond)) : Math.min(count, i + chunk);
    const messages = [];
    for (; i < due; ++i) messages.push(messageFor(i, bytes));
    await writer.write(i - messages.length, messages);
    if (perSecond) await sleep(50);
  }
  await writer.end();
}

// Feeds every topic `perSecond` messages a second, paced by the wall clock, until stopped; returns the stop.
function feed(topics, bytes, perSecond) {
  const writers = topics.map((topic) => topicWriter(topic));
  let running = true;
  const done = (async () => {
    const started = performance.now();
    let written = 0;
    while (running) {
      const due = Math.floor(((performance.now() - started) / 1000) * perSecond);
      const messages = [];
      for (let i = written; i < due; ++i) messages.push(mixedMessage(i, bytes, { needle: i % 2 === 1 }));
      await Promise.all(writers.map((writer) => writer.write(written, messages)));
      written = due;
      await sleep(50);
    }
    await Promise.all(writers.map((writer) => writer.end()));
    return written;
  })();
  return async () => {
    running = false;
    return done;
  };
}

// kcat reading the whole topic from its start, a JSON text a message.
const kcatReadArgs = (topic) => ["-C", "-b", broker, "-t", topic, "-o", "beginning", "-e", "-J", "-q"];

async function kcatRate(topic, count) {
  const started = performance.now();
  const kcat = spawn("kcat", kcatReadArgs(topic), { stdio: ["ignore", "pipe", "inherit"] });
  let lines = 0;
  kcat.stdout.on("data", (chunk) => {
    for (let i = 0; i < chunk.length; ++i) if (chunk[i] === 10) ++lines;
  });
  await once(kcat, "exit");
  if (lines < count) throw new Error(`kcat read ${lines} of ${count}`);
  return count / ((performance.now() - started) / 1000);
}

// What any page takes in through the shell's channel: the topic as kcat -J prints it, in batch events into a
// bare page that only parses them (ovrel-intake-floor). The tab's ingest does the same and keeps, files and shows.
async function intakeFloorRate(topic, count) {
  const file = join(process.env.OVREL_E2E_OUT ?? tmpdir(), `intake-floor-${stamp()}.jsonl`);
  try {
    const out = openSync(file, "w");
    let dump;
    try {
      dump = spawn("kcat", kcatReadArgs(topic), { stdio: ["ignore", out, "inherit"] });
    } finally {
      closeSync(out);
    }
    const [dumped] = await once(dump, "exit");
    if (dumped !== 0) throw new Error(`kcat ended with ${dumped} while writing ${file}`);
    const floor = spawn(intakeFloor, [file], { stdio: ["ignore", "pipe", "inherit"] });
    let output = "";
    floor.stdout.on("data", (chunk) => (output += chunk));
    const [status] = await once(floor, "exit");
    const match = /^floor: (\d+) messages in ([\d.]+) s$/m.exec(output);
    if (status !== 0 || !match || Number(match[1]) < count) throw new Error(`ovrel-intake-floor: ${output.trim() || `ended with ${status}`}`);
    return Number(match[1]) / Number(match[2]);
  } finally {
    rmSync(file, { force: true });
  }
}

// ---- The page ---------------------------------------------------------------------

// First content: the first display frame that shows the title bar and the navigator.
async function startUp() {
  const session = await Session.start();
  const pid = appPid();
  const started = processStartMs(pid);
  const shown = await session.executeAsync(`const done = arguments[0];
    const ready = () => !!document.querySelector("header") && !!${byLabel("Add Cluster")};
    const wait = () => requestAnimationFrame(() => (ready() ? done(performance.timeOrigin + performance.now()) : wait()));
    ready() ? done(performance.timeOrigin + performance.now()) : wait();`);
  const navigation = await session.execute(`const n = performance.getEntriesByType("navigation")[0];
    return { origin: performance.timeOrigin, response: n.responseEnd, script: n.domInteractive, loaded: n.domContentLoadedEventEnd };`);
  await session.end();
  record("start-up: process start to navigation start (ms)", navigation.origin - started);
  record("start-up: navigation start to the page's script run (ms)", navigation.loaded);
  return shown - started;
}

// Counts display frames and keeps their times, from now until read.
const startFrameLog = `window.__benchFrames = { times: [] };
  const log = window.__benchFrames;
  const tick = (t) => { if (window.__benchFrames !== log) return; log.times.push(t); requestAnimationFrame(tick); };
  requestAnimationFrame(tick);`;
const readFrameLog = `const log = window.__benchFrames; window.__benchFrames = null;
  const deltas = log.times.slice(1).map((t, i) => t - log.times[i]);
  return { frames: log.times.length, deltas };`;

async function frameTimes(session, ms) {
  await session.execute(startFrameLog);
  await sleep(ms);
  return session.execute(readFrameLog);
}

// Times the page's own work by where it runs, summed per display frame: the shell's messages (their parsing
// and the event handlers), frame callbacks and the microtasks after them (React's renders of store changes),
// resize observers (the virtual list measuring rows), timers, and reads of the layout that force style and
// layout at once (counted also in the stage they happen in). The rest of a frame is the engine's own
// work (style, layout, painting) or idle.
const startStageLog = `if (!window.__benchStages) {
    const log = (window.__benchStages = { sums: {}, frames: [] });
    const add = (stage, ms) => { log.sums[stage] = (log.sums[stage] ?? 0) + ms; };
    const timed = (stage, work, after) => function (...args) {
      const started = performance.now();
      try { return work.apply(this, args); } finally {
        const ended = performance.now();
        add(stage, ended - started);
        if (after) queueMicrotask(() => add(after, performance.now() - ended));
      }
    };
    const bridge = window.__ovrelBridge;
    bridge.receive = timed("shell messages", bridge.receive);
    const frame = window.requestAnimationFrame.bind(window);
    log.frame = frame;
    window.requestAnimationFrame = (callback) => frame(timed("frame callbacks", callback, "microtasks after frame callbacks"));
    const Observer = window.ResizeObserver;
    window.ResizeObserver = class extends Observer {
      constructor(callback) { super(timed("resize observers", callback, "microtasks after resize observers")); }
    };
    // Reads of the layout that force style and layout to be brought up to date at once.
    for (const [proto, name] of [[Element.prototype, "getBoundingClientRect"], [Element.prototype, "getClientRects"]]) proto[name] = timed("forced layout " + name, proto[name]);
    for (const [proto, name] of [[Element.prototype, "scrollTop"], [Element.prototype, "scrollHeight"], [Element.prototype, "clientHeight"], [HTMLElement.prototype, "offsetHeight"], [HTMLElement.prototype, "offsetWidth"], [HTMLElement.prototype, "offsetTop"]]) {
      const property = Object.getOwnPropertyDescriptor(proto, name);
      Object.defineProperty(proto, name, { ...property, get: timed("forced layout " + name, property.get) });
    }
    const timeout = window.setTimeout.bind(window);
    window.setTimeout = (callback, ...rest) => timeout(typeof callback === "function" ? timed("timers", callback, "microtasks after timers") : callback, ...rest);
  }
  const log = window.__benchStages;
  log.frames = [];
  log.sums = {};
  let last = 0;
  const tick = (t) => {
    if (!log.frames) return;
    if (last) log.frames.push({ ms: t - last, ...log.sums });
    last = t;
    log.sums = {};
    log.frame(tick);
  };
  log.frame(tick);`;
const readStageLog = `const log = window.__benchStages; const frames = log.frames; log.frames = null; return frames;`;

// Each stage's mean per frame over all frames and over the slowest twentieth (what sets the p95).
function recordStages(prefix, frames) {
  const stages = [...new Set(frames.flatMap((frame) => Object.keys(frame)))].filter((stage) => stage !== "ms");
  const slowest = [...frames].sort((a, b) => b.ms - a.ms).slice(0, Math.max(1, Math.ceil(frames.length / 20)));
  const mean = (list, read) => list.reduce((sum, frame) => sum + read(frame), 0) / list.length;
  const own = stages.filter((stage) => !stage.startsWith("forced layout"));
  const rest = (frame) => frame.ms - own.reduce((sum, stage) => sum + (frame[stage] ?? 0), 0);
  for (const [name, read] of [["frame", (frame) => frame.ms], ...stages.map((stage) => [stage, (frame) => frame[stage] ?? 0]), ["the rest (engine, idle)", rest]]) {
    record(`${prefix}: ${name}, mean per frame (ms)`, mean(frames, read));
    record(`${prefix}: ${name}, mean in the slowest 5% of frames (ms)`, mean(slowest, read));
  }
}

async function roundTrip(session) {
  const started = performance.now();
  await session.execute("return 1");
  return performance.now() - started;
}

// ---- Statistics ---------------------------------------------------------------

function quantile(values, q) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}
const median = (values) => quantile(values, 0.5);

const results = new Map();
function record(name, value) {
  if (!results.has(name)) results.set(name, []);
  results.get(name).push(value);
}

// ---- The scenarios -------------------------------------------------------------

async function ingest(session, pid, topic) {
  const idleRss = memoryOf(pid).rss;
  await session.execute(startFrameLog);
  if (stagesShown) await session.execute(startStageLog);
  const sampler = memorySampler(pid);
  const cpuBefore = webCpuSeconds();
  // From the Start click, as kcat's time runs from its start: opening the tab is not taking in the topic.
  const started = await openTopicBrowser(session, topic, { max: ingestCount });
  const trips = [];
  for (;;) {
    const tripStarted = performance.now();
    const count = await session.execute(`return ${bufferedCount}`);
    trips.push(performance.now() - tripStarted);
    if (count >= ingestCount) break;
    if (performance.now() - started > 600_000) throw new Error(`ingest stalled at ${count}`);
    await sleep(100);
  }
  const seconds = (performance.now() - started) / 1000;
  const cpuAfter = webCpuSeconds();
  const peak = sampler();
  const frames = await session.execute(readFrameLog);
  if (stagesShown) {
    recordStages("ingest stages", await session.execute(readStageLog));
    record("ingest stages: web process CPU, main threads (s)", cpuAfter.main - cpuBefore.main);
    record("ingest stages: web process CPU, all threads (s)", cpuAfter.all - cpuBefore.all);
    record("ingest stages: application process CPU, all threads (s)", cpuAfter.app - cpuBefore.app);
  }
  record("ingest: into the tab (msg/s)", ingestCount / seconds);
  record("ingest: frames drawn", frames.frames);
  const retainedAfterIngest = await retainedMessages(session);
  if (retainedAfterIngest) for (const [holder, count] of Object.entries(retainedAfterIngest.byHolder)) record(`ingest: messages kept by ${holder}`, count);
  record("ingest: seconds", seconds);
  record("ingest: script round trip median (ms)", median(trips));
  record("ingest: script round trip p95 (ms)", quantile(trips, 0.95));
  record("ingest: script round trip worst (ms)", Math.max(...trips));
  record("ingest: peak RSS, all processes (MB)", peak.rss);
  record("ingest: peak RSS, ovrel process (MB)", peak.ownRss);
  record("ingest: peak RSS, ovrel process above its idle RSS (MB)", peak.ownRss - idleRss);
  await session.clickOn("Stop", `return ${buttonWithText("Stop")}`);
}

// CPU seconds the web view's processes spent, all threads and the main threads (where script, style, layout
// and painting run), and the application's own process (the backend and the shell that delivers to the page):
// steadier than frame times on a loaded machine.
function webCpuSeconds() {
  const ticks = (path) => {
    const stat = readFileSync(path, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(fields[11]) + Number(fields[12]);
  };
  let all = 0;
  let main = 0;
  const app = appPid();
  let appTicks = 0;
  try {
    appTicks = ticks(`/proc/${app}/stat`);
  } catch {
    // Gone meanwhile.
  }
  for (const pid of processTree(app).slice(1)) {
    try {
      all += ticks(`/proc/${pid}/stat`);
      main += ticks(`/proc/${pid}/task/${pid}/stat`);
    } catch {
      // Gone meanwhile.
    }
  }
  return { all: all / 100, main: main / 100, app: appTicks / 100 };
}

async function live(session, topic) {
  if (stagesShown) await session.execute(startStageLog);
  const idle = await frameTimes(session, 3000);
  if (stagesShown) recordStages("idle page stages", await session.execute(readStageLog));
  await openTopicBrowser(session, topic, { from: "Latest", max: liveCount });
  await sleep(1000);
  await session.execute(startFrameLog);
  if (stagesShown) await session.execute(startStageLog);
  const cpuBefore = webCpuSeconds();
  await produce(topic, liveCount, 1024, { perSecond: 5000 });
  const busy = await session.execute(readFrameLog);
  const cpuAfter = webCpuSeconds();
  if (stagesShown) {
    recordStages("live 5,000 msg/s stages", await session.execute(readStageLog));
    record("live 5,000 msg/s stages: web process CPU, main threads (s)", cpuAfter.main - cpuBefore.main);
    record("live 5,000 msg/s stages: web process CPU, all threads (s)", cpuAfter.all - cpuBefore.all);
  }
  record("live 5,000 msg/s: idle page frame p95 (ms)", quantile(idle.deltas, 0.95));
  record("live 5,000 msg/s: frame p95 (ms)", quantile(busy.deltas, 0.95));
  record("live 5,000 msg/s: frames/s", busy.frames / (liveCount / 5000));
  record("live 5,000 msg/s: idle frames/s", idle.frames / 3);
}

// Adds a text filter through the filter panel; the chip in the filter bar then toggles it. With `typed`, the value is
// typed a character at a time and each keystroke timed from its input to the next frame.
async function addTextFilter(session, value, operator, typed = null) {
  // The panel opens on the bar's button; a click that only closed a tooltip is repeated.
  for (let attempt = 0; !(await session.execute(`return !!${buttonWithText("Add Filter")}`)); ++attempt) {
    if (attempt === 10) throw new Error("the filter panel does not open");
    await clickWhenReachable(session, "Add filter", `return ${byLabel("Add filter")}`);
    await sleep(300);
  }
  await clickWhenReachable(session, "Add Filter", `return ${buttonWithText("Add Filter")}`);
  await session.clickOn("Text", `return [...document.querySelectorAll("[role=menuitem]")].find((e) => e.textContent.includes("Search in key + value")) ?? null`);
  // The new filter's card is the last one.
  if (operator) {
    await session.clickOn("the operator picker", `return [...document.querySelectorAll('[aria-label="Operator"]')].at(-1)`);
    await session.clickOn(`the ${operator} operator`, `return [...document.querySelectorAll("[role=menuitem]")].find((e) => e.textContent.trim() === ${JSON.stringify(operator)}) ?? null`);
  }
  const input = `[...document.querySelectorAll('input[placeholder="Search text..."]')].at(-1)`;
  if (typed) {
    for (let n = 1; n <= value.length; ++n) {
      typed.push(
        await session.executeAsync(`const done = arguments[0];
          const started = performance.now();
          ${setValue(input, value.slice(0, n))}
          requestAnimationFrame(() => done(performance.now() - started));`),
      );
    }
  } else await session.execute(setValue(input, value));
  await session.clickOn("Back", `return document.querySelector('[aria-label="Filters"] [aria-label="Back"]')`);
}

// Clicks the first filter chip that shows `label` and waits for the next frame after the view changed.
const toggleChip = (label) => `const done = arguments[0];
  const chip = [...document.querySelectorAll("button.rounded-full")].find((b) => b.textContent.includes(${JSON.stringify(label)}));
  const shown = () => document.querySelectorAll('[data-testid="message-row"]').length + "/" + document.body.innerText.length;
  const before = shown();
  const started = performance.now();
  chip.click();
  const wait = () => requestAnimationFrame(() => (shown() !== before || performance.now() - started > 20000 ? done(performance.now() - started) : wait()));
  wait();`;

// The reference for a text filter: a bare lower-case-and-includes loop over as many synthetic 1 KiB values, in the page.
const bareFilterLoop = (size) => `const values = [];
  for (let i = 0; i < ${size}; ++i) values.push(("Value " + i + " ").padEnd(1024, i % 2 ? "needle m" : "m"));
  const started = performance.now();
  let hits = 0;
  for (const value of values) if (value.toLowerCase().includes("needle")) ++hits;
  return [performance.now() - started, hits];`;

async function filters(session, pid, topics, idleMemory) {
  const largest = Math.max(...filterSizes);
  const [loopMs] = await session.execute(bareFilterLoop(largest));
  record(`filter reference: lower-case-and-includes loop over ${largest} x 1 KiB in the page (ms)`, loopMs);
  // The reference leaves its values and their lower-case copies, about 100 MB, as garbage the page would keep into the
  // loading below; collected now, so the memory figures that follow are the page's own. The engine gives the freed
  // memory back to the system a little later.
  await session.execute("window.__ovrelCollectGarbage?.()");
  await sleep(2000);
  record(`memory: before loading ${largest} x 1 KiB, above idle, PSS (MB)`, treeMemory(pid).pss - idleMemory.pss);
  for (const [size, topic] of topics) {
    const sampler = size === largest ? memorySampler(pid) : null;
    // Where the peak comes from: the memory above idle after each step over the largest buffer, and the peak of its
    // loading alone.
    const afterStep = (step) => size === largest && record(`memory: with ${size} x 1 KiB, after ${step}, above idle, PSS (MB)`, treeMemory(pid).pss - idleMemory.pss);
    const loadSampler = size === largest ? memorySampler(pid) : null;
    await openTopicBrowser(session, topic, { max: size });
    await session.waitFor(`${size} messages in the tab`, `return ${bufferedCount} >= ${size}`, 600_000);
    await session.clickOn("Stop", `return ${buttonWithText("Stop")}`);
    if (size === largest) {
      const loadPeak = loadSampler();
      record(`memory: peak while loading ${size} x 1 KiB above idle, PSS (MB)`, loadPeak.pss - idleMemory.pss);
      recordByProcess(`peak while loading ${size} x 1 KiB`, loadPeak, idleMemory);
      afterStep("loading");
      await sleep(2000);
      const memory = treeMemory(pid);
      record(`memory: ${size} x 1 KiB in one tab, PSS (MB)`, memory.pss);
      record(`memory: ${size} x 1 KiB in one tab, RSS (MB)`, memory.rss);
      record(`memory: ${size} x 1 KiB above idle, PSS (MB)`, memory.pss - idleMemory.pss);
      recordByProcess(`${size} x 1 KiB in one tab`, memory, idleMemory);
    }
    await addTextFilter(session, "needle");
    const times = [];
    for (let i = 0; i < 4; ++i) times.push(await session.executeAsync(toggleChip("needle")));
    record(`filter change over ${size} x 1 KiB (ms)`, median(times));
    afterStep("a text filter switched");
    if (size === largest) {
      // The text filter off, another typed: each keystroke, and the last one, which the view shows.
      await session.executeAsync(toggleChip("needle"));
      const keystrokes = [];
      await addTextFilter(session, "shipped", undefined, keystrokes);
      record(`text filter typed over ${size} x 1 KiB, a keystroke, median (ms)`, median(keystrokes));
      record(`text filter typed over ${size} x 1 KiB, a keystroke, worst (ms)`, Math.max(...keystrokes));
      afterStep("a text filter typed");
      await session.executeAsync(toggleChip("shipped"));
      // A regular expression over the whole buffer: a field, a number and the needle.
      const pattern = '"n":\\d+5,"text":"needle';
      await addTextFilter(session, pattern, "regex");
      const regexTimes = [];
      for (let i = 0; i < 4; ++i) regexTimes.push(await session.executeAsync(toggleChip(pattern)));
      record(`regex filter change over ${size} x 1 KiB (ms)`, median(regexTimes));
      afterStep("a regex filter switched");
      await scrollThrough(session);
      afterStep("scrolling");
      const peak = sampler();
      record(`memory: peak with ${size} x 1 KiB (filters, scrolling), PSS (MB)`, peak.pss);
      record(`memory: peak with ${size} x 1 KiB above idle, PSS (MB)`, peak.pss - idleMemory.pss);
      // The regular expression off, a text beyond ASCII typed (the mix's texts hold it): each keystroke, and the
      // memory's peak while it is typed, apart from the peak above.
      await session.executeAsync(toggleChip(pattern));
      const typingSampler = memorySampler(pid);
      const beyondAscii = [];
      await addTextFilter(session, "Zürich", undefined, beyondAscii);
      const typingPeak = typingSampler();
      record(`text filter beyond ASCII typed over ${size} x 1 KiB, a keystroke, median (ms)`, median(beyondAscii));
      record(`text filter beyond ASCII typed over ${size} x 1 KiB, a keystroke, worst (ms)`, Math.max(...beyondAscii));
      record(`memory: peak while typing it over ${size} x 1 KiB above idle, PSS (MB)`, typingPeak.pss - idleMemory.pss);
    }
    await closeAllTabs(session);
  }
}

// Scrolls the message list down and back up again, a screen at a time.
async function scrollThrough(session) {
  await session.executeAsync(`const done = arguments[0];
    const row = document.querySelector('[data-testid="message-row"]');
    let list = row?.parentElement ?? null;
    while (list && list.scrollHeight <= list.clientHeight + 1) list = list.parentElement;
    if (!list) return done(0);
    let steps = 0;
    const down = () => {
      list.scrollTop += list.clientHeight;
      if (++steps < 60) requestAnimationFrame(down);
      else requestAnimationFrame(up);
    };
    const up = () => {
      list.scrollTop -= list.clientHeight;
      if (--steps > 0) requestAnimationFrame(up);
      else done(0);
    };
    requestAnimationFrame(down);`);
}

async function regexFreeze(session, topic) {
  await openTopicBrowser(session, topic, { max: 10 });
  await session.waitFor("ten messages", `return ${bufferedCount} >= 10`, 60_000);
  const started = performance.now();
  await addTextFilter(session, "(a+)+$", "regex");
  await roundTrip(session);
  record(`regex (a+)+$ over ten ${regexLength}-character values: window busy (ms)`, performance.now() - started);
  await closeAllTabs(session);
}

// ---- The two-tab soak ------------------------------------------------------------

const webProcessPss = (memory) => [...memory.byProcess].reduce((sum, [name, pss]) => (name.startsWith("WebKitWebProc") ? sum + pss : sum), 0);

// The web process's anonymous private dirty memory (MB): what WebKit's memory pressure handler reads as its footprint.
function webProcessFootprint(root) {
  let kb = 0;
  for (const pid of processTree(root)) {
    if (!processName(pid).startsWith("WebKitWebProc")) continue;
    let anonymous = false;
    try {
      for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
        const mapping = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/.exec(line);
        if (mapping) anonymous = mapping[1] === "" || mapping[1] === "[heap]" || mapping[1].startsWith("[stack");
        else if (anonymous && line.startsWith("Private_Dirty:")) kb += Number(/(\d+)/.exec(line)[1]);
      }
    } catch {
      // Gone meanwhile.
    }
  }
  return kb / 1024;
}

// The tab's estimate of its buffered messages (MB), from its status line; null when it shows none.
const bufferedMegabytes = `(() => {
  const text = [...document.querySelectorAll("span")].map((s) => s.textContent.trim()).find((t) => /^[\\d.]+ (MB|KB|B)$/.test(t));
  if (!text) return null;
  const [number, unit] = text.split(" ");
  return Number(number) / (unit === "MB" ? 1 : unit === "KB" ? 1024 : 1024 * 1024);
})()`;

// Both tabs' buffers at once, by the page's own count; null from a page without it. The shown tab's view alone
// leaves the other's figure seconds old, which while they fill reads low.
const allBufferedMegabytes = "return window.__ovrelBufferedBytes ? window.__ovrelBufferedBytes() / (1024 * 1024) : null";

// Clicks the tab of the topic and waits for the frame that shows its view.
const switchTo = (topic) => `const done = arguments[0];
  const tab = [...document.querySelectorAll("[role=tab]")].find((t) => t.textContent.includes(${JSON.stringify(topic)}));
  const started = performance.now();
  tab.click();
  const shown = () => tab.getAttribute("aria-selected") === "true" && !!document.querySelector('[aria-label="Max"]');
  const wait = () => requestAnimationFrame(() => (shown() || performance.now() - started > 20000 ? done(performance.now() - started) : wait()));
  wait();`;

// The messages the page's state keeps reachable, by holder and in all (the page's own count); null without it.
const retainedMessages = (session) => session.execute("return window.__ovrelRetainedMessages ? window.__ovrelRetainedMessages() : null");

function recordRetained(what, retained) {
  if (!retained) return;
  for (const [holder, count] of Object.entries(retained.byHolder)) record(`soak: messages kept by ${holder} ${what}`, count);
  record(`soak: messages the page's state keeps ${what}, distinct`, retained.total);
  record(`soak: of 1000 sampled arrivals, not yet collected ${what}`, retained.sampledAlive);
}

// Least squares slope of the samples' values (MB) against their minutes.
function slopePerMinute(samples) {
  if (samples.length < 2) return NaN;
  const mx = samples.reduce((sum, s) => sum + s.minute, 0) / samples.length;
  const my = samples.reduce((sum, s) => sum + s.mb, 0) / samples.length;
  const sxy = samples.reduce((sum, s) => sum + (s.minute - mx) * (s.mb - my), 0);
  const sxx = samples.reduce((sum, s) => sum + (s.minute - mx) ** 2, 0);
  return sxy / sxx;
}

// Two tabs, the second with a text filter, each on a topic fed at `soakRate` messages a second of the 1 KiB mix;
// every two seconds the other tab is clicked, and a paused consumer (its buffer full) resumed.
async function soak(session, pid, topics, idleMemory) {
  const [first, second] = topics;
  const idleFootprint = webProcessFootprint(pid);
  await openTopicBrowser(session, first, { from: "Latest", max: soakMax });
  await openTopicBrowser(session, second, { from: "Latest", max: soakMax });
  await addTextFilter(session, "needle");
  const idleWeb = webProcessPss(idleMemory);
  // What the two open tabs cost before any message arrives; the margin over twice their buffers below includes it.
  await sleep(2000);
  record("soak: web process PSS with both tabs open, before the feed, above idle (MB)", webProcessPss(treeMemory(pid)) - idleWeb);
  const stopFeed = feed(topics, 1024, soakRate);
  const started = performance.now();
  const minutes = () => (performance.now() - started) / 60_000;
  const samples = new Map();
  const buffered = new Map();
  const clicks = [];
  let resumes = 0;
  let worstMargin = -Infinity;
  let worstMarginMinute = 0;
  // The same margin with each tab's buffer as its view last showed it, for a reference in the same run.
  let worstShownMargin = -Infinity;
  let worstBuffered = 0;
  let shown = second;
  let nextMinute = 1;
  let allBuffered = null;
  const sample = () => {
    const memory = treeMemory(pid);
    const minute = minutes();
    for (const [name, pss] of memory.byProcess) {
      if (!samples.has(name)) samples.set(name, []);
      samples.get(name).push({ minute, mb: pss });
    }
    const shownBuffered = [...buffered.values()].reduce((sum, mb) => sum + mb, 0);
    const bufferedNow = allBuffered ?? shownBuffered;
    const margin = webProcessPss(memory) - idleWeb - 2 * bufferedNow;
    if ((allBuffered !== null || buffered.size === 2) && margin > worstMargin) [worstMargin, worstMarginMinute] = [margin, minute];
    // Read from the tabs' views, a tab's buffer is not known until it has been shown once: it would count as empty.
    if (buffered.size === 2) worstShownMargin = Math.max(worstShownMargin, webProcessPss(memory) - idleWeb - 2 * shownBuffered);
    worstBuffered = Math.max(worstBuffered, bufferedNow);
    if (minute >= nextMinute) {
      for (const [name, pss] of memory.byProcess) record(`soak: minute ${nextMinute}, ${name} PSS (MB)`, pss);
      record(`soak: minute ${nextMinute}, the tabs' buffered messages (MB)`, bufferedNow);
      ++nextMinute;
    }
  };
  try {
    while (minutes() < soakMinutes) {
      shown = shown === first ? second : first;
      clicks.push(await session.executeAsync(switchTo(shown)));
      if (await session.execute(`return !!${buttonWithText("Resume")}`)) {
        await session.execute(`${buttonWithText("Resume")}.click()`);
        ++resumes;
      }
      buffered.set(shown, (await session.execute(`return ${bufferedMegabytes}`)) ?? 0);
      allBuffered = await session.execute(allBufferedMegabytes);
      sample();
      await sleep(2000);
    }
  } finally {
    record("soak: messages fed into each tab's topic", await stopFeed());
  }
  record("soak: minutes", minutes());
  record("soak: resumes after a full buffer", resumes);
  for (const [name, list] of samples) {
    const late = list.filter((s) => s.minute >= soakMinutes / 2);
    record(`soak: ${name} PSS, median (MB)`, median(list.map((s) => s.mb)));
    record(`soak: ${name} PSS, max (MB)`, Math.max(...list.map((s) => s.mb)));
    record(`soak: ${name} PSS slope over the second half (MB/min)`, slopePerMinute(late));
  }
  record("soak: idle web process PSS (MB)", idleWeb);
  record("soak: idle web process footprint, anonymous private dirty (MB)", idleFootprint);
  record("soak: the tabs' buffered messages, max (MB)", worstBuffered);
  record("soak: web process PSS above idle less 2 x buffered, worst (MB; goal <= 0)", worstMargin);
  record("soak: web process PSS above idle less 2 x buffered, worst, at minute", worstMarginMinute);
  record("soak: … the same with each tab's buffer as its view last showed it (MB)", worstShownMargin);
  record("soak: tab switch while streaming, median (ms)", median(clicks));
  record("soak: tab switch while streaming, p95 (ms)", quantile(clicks, 0.95));
  record("soak: tab switch while streaming, worst (ms)", Math.max(...clicks));

  // The same clicks with both consumers stopped: the reference.
  for (const topic of topics) {
    await session.executeAsync(switchTo(topic));
    if (await session.execute(`return !!${buttonWithText("Stop")}`)) await session.clickOn("Stop", `return ${buttonWithText("Stop")}`);
  }
  const quiet = [];
  for (let i = 0; i < 20; ++i) {
    shown = shown === first ? second : first;
    quiet.push(await session.executeAsync(switchTo(shown)));
    await sleep(200);
  }
  record("soak: tab switch with the consumers stopped, median (ms)", median(quiet));
  record("soak: tab switch with the consumers stopped, p95 (ms)", quantile(quiet, 0.95));

  record("soak: web process PSS before closing the tabs (MB)", webProcessPss(treeMemory(pid)));
  recordRetained("before closing the tabs", await retainedMessages(session));
  await closeAllTabs(session);
  const closed = performance.now();
  for (const seconds of [10, 30, 60]) {
    await sleep(closed + seconds * 1000 - performance.now());
    const web = webProcessPss(treeMemory(pid));
    record(`soak: web process PSS ${seconds} s after closing the tabs (MB)`, web);
    record(`soak: web process PSS ${seconds} s after closing, above idle (MB; goal <= 50 at 60 s)`, web - idleWeb);
    record(`soak: web process footprint ${seconds} s after closing, above idle (MB)`, webProcessFootprint(pid) - idleFootprint);
  }
  recordRetained("60 s after closing the tabs", await retainedMessages(session));
  // Allocation in the page makes the engine collect: memory still held after it is referenced, not merely uncollected.
  await session.execute(`let kept = 0;
    for (let round = 0; round < 40; ++round) { const block = new Array(500000).fill(round).map((n, i) => ({ n, i })); kept += block.length; }
    return kept;`);
  // The collection it sets off may take a while to give the memory back: the lowest of 20 seconds.
  let lowest = Infinity;
  for (let i = 0; i < 10; ++i) {
    await sleep(2000);
    lowest = Math.min(lowest, webProcessPss(treeMemory(pid)));
  }
  record("soak: web process PSS after allocation in the page, lowest in 20 s, above idle (MB)", lowest - idleWeb);
  recordRetained("after allocation in the page", await retainedMessages(session));
}

async function activityLog(session, run) {
  const header = `document.querySelector('button[aria-controls="activity-log-content-ovrel"]')`;
  if ((await session.execute(`return ${header}.getAttribute("aria-expanded")`)) !== "true") await session.clickOn("the activity-log header", `return ${header}`);
  // 6,000 backend log events, 250 every 50 ms, through the page's own receiver.
  await session.execute(`
    let sent = 0;
    const timer = setInterval(() => {
      for (let i = 0; i < 250; ++i, ++sent)
        window.__ovrelBridge.receive(JSON.stringify({ event: "kafka-backend-log", payload: { level: "info", message: "bench entry " + sent + " of run ${run}", category: "api" } }));
      if (sent >= 6000) clearInterval(timer);
    }, 50);`);
  const clicks = [];
  const started = performance.now();
  for (let i = 0; i < 6; ++i) {
    await sleep(200);
    // Two clicks on the header: closed, then open again.
    for (let j = 0; j < 2; ++j) {
      clicks.push(
        await session.executeAsync(`const done = arguments[0];
          const header = ${header};
          const before = header.getAttribute("aria-expanded");
          const started = performance.now();
          header.click();
          const wait = () => requestAnimationFrame(() => (header.getAttribute("aria-expanded") !== before || performance.now() - started > 60000 ? done(performance.now() - started) : wait()));
          wait();`),
      );
    }
  }
  await session.waitFor("the log to settle", `return (${header}.textContent.match(/(\\d[\\d,.]*) entr/)?.[1] ?? "").replace(/\\D/g, "") >= 5000`, 120_000);
  // Closed again, so it covers nothing in the next scenarios or runs.
  await session.execute(`if (${header}.getAttribute("aria-expanded") === "true") ${header}.click();`);
  record("activity log: click takes effect, median (ms)", median(clicks));
  record("activity log: click takes effect, worst (ms)", Math.max(...clicks));
  record("activity log: settled after (s)", (performance.now() - started) / 1000);
}

// Every topic of a run, filled before the cluster connects, so the navigator lists them all.
async function prepareTopics(run) {
  const name = (what) => `page-${what}-${stamp()}-${run}`;
  const topics = { empty: name("empty"), live: name("live"), regex: name("regex"), ingest: name("ingest"), filters: new Map(), soak: [] };
  await produce(topics.empty, 1, 200);
  if (only === "idle") return topics;
  if (soaks(run)) {
    topics.soak = [name("soak-a"), name("soak-b")];
    for (const topic of topics.soak) await produce(topic, 1, 1024);
    if (only === "soak") return topics;
  }
  if (only !== "ingest") {
    await produce(topics.live, 1, 200);
    if (only === "live") return topics;
    await produce(topics.regex, 10, 0, { messageFor: () => plainMessage("a".repeat(regexLength) + "b") });
    for (const size of filterSizes) {
      const topic = name(`filter-${size}`);
      await produce(topic, size, 1024, { messageFor: (i, bytes) => mixedMessage(i, bytes, { needle: i % 2 === 1 }) });
      topics.filters.set(size, topic);
    }
    if (only === "filters") return topics;
  }
  await produce(topics.ingest, ingestCount, 200, { twoHeaders: 0.2 });
  record("ingest: kcat -J rate on the same topic (msg/s)", await kcatRate(topics.ingest, ingestCount));
  record("ingest: a bare page parsing the same messages through the shell's channel (msg/s)", await intakeFloorRate(topics.ingest, ingestCount));
  return topics;
}

const soaks = (run) => run === 1 && soakMinutes > 0 && (only === "" || only === "soak");

async function benchRun(run) {
  if (only === "" || only === "startup") record("start-up: process start to first content (ms)", await startUp());
  if (only === "startup") return;
  const topics = await prepareTopics(run);
  const measuresIdle = only === "" || only === "idle" || only === "filters";
  const floor = measuresIdle ? await floorMemory() : null;
  const floorWithoutCompositing = measuresIdle ? await floorMemory(["--no-compositing"]) : null;

  const session = await startApplication({ hookBridge: false });
  const pid = appPid();
  try {
    await addConnectedCluster(session, `bench-${stamp()}-${run}`, broker);
    await openTopicBrowser(session, topics.empty, { from: "Latest", max: 1000 });
    await sleep(3000);
    if (only === "ingest") {
      await ingest(session, pid, topics.ingest);
      return;
    }
    if (only === "live") {
      await live(session, topics.live);
      return;
    }
    const idle = treeMemory(pid);
    if (only === "soak") {
      await soak(session, pid, topics.soak, idle);
      return;
    }
    record("memory: bare web view floor, PSS (MB)", floor.pss);
    record("memory: bare web view floor, RSS (MB)", floor.rss);
    record("memory: bare web view without compositing, PSS (MB)", floorWithoutCompositing.pss);
    record("memory: idle with one empty tab, PSS (MB)", idle.pss);
    record("memory: idle with one empty tab, RSS (MB)", idle.rss);
    record("memory: idle above the floor, PSS (MB)", idle.pss - floor.pss);
    record("memory: idle above the floor without compositing, PSS (MB)", idle.pss - floorWithoutCompositing.pss);
    recordByProcess("idle with one empty tab", idle);
    if (only === "idle") {
      recordByProcess("bare web view floor", floor);
      recordByProcess("bare web view without compositing", floorWithoutCompositing);
      return;
    }
    if (only !== "filters") await live(session, topics.live);
    await closeAllTabs(session);
    await filters(session, pid, topics.filters, idle);
    await regexFreeze(session, topics.regex);
    if (only === "filters") return;
    if (soaks(run)) await soak(session, pid, topics.soak, idle);
    await activityLog(session, run);
    await ingest(session, pid, topics.ingest);
  } catch (error) {
    await session.screenshot("page-bench-failure.png").catch(() => {});
    console.error(await session.execute("return document.body.innerText.slice(0, 2000)").catch(() => ""));
    throw error;
  } finally {
    await session.end().catch(() => {});
  }
}

function printTable(title) {
  console.log(`\n==== ${title}`);
  console.log(`${"figure".padEnd(76)} ${"min".padStart(9)} ${"median".padStart(9)} ${"max".padStart(9)}`);
  const shown = (v) => (v >= 100 ? v.toFixed(0) : v.toFixed(1)).padStart(9);
  for (const [name, values] of results) {
    const valid = values.filter((v) => v !== null && Number.isFinite(v));
    if (valid.length === 0) console.log(`${name.padEnd(76)} ${"n/a".padStart(9)}`);
    else console.log(`${name.padEnd(76)} ${shown(Math.min(...valid))} ${shown(median(valid))} ${shown(Math.max(...valid))}`);
  }
}

const settings = `${ingestCount} ingested, ${liveCount} live, filters over ${filterSizes.join(", ")}`;
for (let run = 1; run <= runs; ++run) {
  console.log(`page bench: run ${run} of ${runs}`);
  await benchRun(run);
  if (run < runs) printTable(`The page after ${run} of ${runs} runs (${settings})`);
}
printTable(`The page: ${settings}; ${runs} runs`);
