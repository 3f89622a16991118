// End-to-end tests of the real application: the window, its page, the bridge
// between page and shell, the backend behind it, local storage and the keyring.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";

import { Session } from "./webdriver.mjs";

const pageUrl = "ovrel://localhost/index.html";
const downloadDir = process.env.OVREL_E2E_DOWNLOADS;

describe("the application window", () => {
  let session;

  before(async () => {
    session = await Session.start();
  });

  after(async () => {
    await session?.end();
  });

  test("opens titled Ovrel at 1400 by 900 with its page rendered", async () => {
    assert.equal(await session.title(), "Ovrel");
    assert.equal(await session.url(), pageUrl);
    await session.waitFor("the page to render", "return document.getElementById('root')?.children.length > 0");
    const rect = await session.windowRect();
    assert.equal(rect.width, 1400);
    assert.equal(rect.height, 900);
    // Two frames, so the screenshot shows the painted page.
    await session.executeAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(null)))");
    await session.screenshot("window.png");
  });

  test("draws its page directly, without accelerated compositing", async () => {
    assert.equal(await session.execute("return matchMedia('(-webkit-transform-3d)').matches"), false);
  });

  test("cannot be made smaller than 1000 by 700", async () => {
    await session.setWindowRect({ width: 600, height: 400 });
    const rect = await session.windowRect();
    assert.ok(rect.width >= 1000 && rect.height >= 700, `window became ${rect.width}x${rect.height}`);
    await session.setWindowRect({ width: 1400, height: 900 });
  });

  test("loads its one script and style sheet and fails unknown paths", async () => {
    const result = await session.executeAsync(`
      const done = arguments[0];
      const scripts = [...document.querySelectorAll("script[src]")].map((s) => s.getAttribute("src"));
      const sheets = [...document.querySelectorAll("link[rel=stylesheet]")].map((l) => l.getAttribute("href"));
      const status = async (path) => { try { return (await fetch(path)).status; } catch { return "failed"; } };
      Promise.all([status("/index.html"), status("/assets/missing.js"), status("/../etc/passwd")])
        .then(([page, missing, escape]) => done({ scripts, sheets, page, missing, escape }));
    `);
    assert.equal(result.scripts.length, 1);
    assert.match(result.scripts[0], /^\/assets\/index-[\w-]+\.js$/);
    assert.equal(result.sheets.length, 1);
    assert.match(result.sheets[0], /^\/assets\/index-[\w-]+\.css$/);
    assert.equal(result.page, 200);
    assert.equal(result.missing, "failed");
    assert.equal(result.escape, "failed");
  });

  test("gives its page a secure context with notifications already permitted", async () => {
    const result = await session.execute(
      "return { secure: window.isSecureContext, uuid: typeof crypto.randomUUID, notifications: Notification.permission }",
    );
    assert.deepEqual(result, { secure: true, uuid: "function", notifications: "granted" });
  });

  test("refuses inline scripts and requests to other origins", async () => {
    const result = await session.executeAsync(`
      const done = arguments[0];
      window.__inlineRan = false;
      const script = document.createElement("script");
      script.textContent = "window.__inlineRan = true";
      document.head.appendChild(script);
      fetch("https://example.com/").then(() => "fetched", () => "refused")
        .then((remote) => done({ inline: window.__inlineRan, remote }));
    `);
    assert.deepEqual(result, { inline: false, remote: "refused" });
  });

  test("saves a text the page downloads through an object URL and keeps the page", async () => {
    const name = `activity-${randomUUID()}.log`;
    await session.execute(
      `const a = document.createElement("a");
       a.href = URL.createObjectURL(new Blob(["first line\\n"], { type: "text/plain" }));
       a.download = arguments[0];
       document.body.appendChild(a);
       a.click();
       a.remove();
       return null;`,
      name,
    );
    const file = path.join(downloadDir, name);
    const deadline = Date.now() + 5000;
    while (!existsSync(file) && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 100));
    assert.ok(existsSync(file), `${file} was not written`);
    assert.equal(readFileSync(file, "utf8"), "first line\n");
    assert.equal(await session.url(), pageUrl);
  });

  test("stays on its page when the page tries to navigate away", async () => {
    await session.execute("window.location.href = 'https://example.com/'; return null");
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await session.url(), pageUrl);
    await session.execute("window.location.href = 'file:///etc/hostname'; return null");
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await session.url(), pageUrl);
    await session.execute("window.open('https://example.com/', '_blank'); window.open('/index.html'); return null");
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal((await session.windowHandles()).length, 1);
    assert.equal(await session.url(), pageUrl);
  });
});

describe("the command bridge", () => {
  let session;

  before(async () => {
    session = await Session.start();
  });

  after(async () => {
    await session?.end();
  });

  test("answers kafka_list_clusters from the backend", async () => {
    const answer = await session.invoke("kafka_list_clusters");
    assert.equal(typeof answer.ok, "boolean");
    if (answer.ok) assert.ok(Array.isArray(answer.value.clusters), JSON.stringify(answer));
    else assert.ok(answer.error !== undefined, JSON.stringify(answer));
  });

  test("delivers the backend's activity-log event of a command to the page", async () => {
    const before = (await session.events()).length;
    await session.invoke("kafka_list_clusters");
    await session.waitFor(
      "a kafka-backend-log event",
      `return window.__ovrelBridge.__e2e.events.slice(${before}).some((e) => e.event === "kafka-backend-log")`,
    );
    const events = (await session.events()).slice(before).filter((e) => e.event === "kafka-backend-log");
    assert.equal(typeof events[0].payload, "object");
    assert.equal(typeof events[0].payload.level, "string");
  });

  test("rejects an unknown kafka_ name with the plain not-found text", async () => {
    for (const name of ["kafka_list_topic", "kafka_no_such_command"]) {
      const answer = await session.invoke(name);
      assert.equal(answer.ok, false);
      assert.equal(answer.error, `command ${name} not found`);
    }
  });

  test("refuses shell commands outside the grants with a plain text", async () => {
    for (const name of ["window_set_title", "shell_execute", "Kafka_connect"]) {
      const answer = await session.invoke(name);
      assert.equal(answer.ok, false);
      assert.equal(typeof answer.error, "string");
      assert.ok(answer.error.includes(name), answer.error);
    }
  });

  test("refuses open_url for schemes other than mailto, tel, http and https", async () => {
    for (const url of ["file:///etc/passwd", "javascript:alert(1)", "ovrel://localhost/index.html"]) {
      const answer = await session.invoke("open_url", { url });
      assert.equal(answer.ok, false);
      assert.equal(typeof answer.error, "string");
    }
  });

  test("answers a malformed call with a rejection and keeps running", async () => {
    assert.equal(await session.postRaw("this is not JSON", null, 300), null);
    const missingName = await session.postRaw(JSON.stringify({ id: 2 ** 41, args: {} }), 2 ** 41);
    assert.equal(missingName.ok, false);
    assert.equal(typeof missingName.error, "string");
    const badArgs = await session.postRaw(JSON.stringify({ id: 2 ** 41 + 1, name: "kafka_list_clusters", args: [1] }), 2 ** 41 + 1);
    assert.equal(badArgs.ok, false);
    const deep = "[".repeat(100000) + "]".repeat(100000);
    const deepArgs = await session.postRaw(`{"id": ${2 ** 41 + 2}, "name": "kafka_list_clusters", "args": {"x": ${deep}}}`, 2 ** 41 + 2);
    assert.deepEqual({ ok: deepArgs.ok, error: deepArgs.error }, { ok: false, error: "bridge message is JSON nested deeper than 512 levels" });
    assert.equal(await session.postRaw(`{"id": ${deep}, "name": "kafka_list_clusters"}`, null, 300), null);
    const answer = await session.invoke("kafka_list_clusters");
    assert.equal(typeof answer.ok, "boolean");
  });

  test("answers every call whose id reads, however the rest of it fails to read", async () => {
    const base = 2 ** 42;
    const unreadable = [
      `{"id": ${base}, "name": "kafka_create_topic", "args": {"clusterId": "c", "topicName": "\\ud800"}}`,
      `{"id": ${base + 1}, "name": "kafka_list_clusters", "args": {"a": "x\u0000y"}}`,
      `{"id": ${base + 2}, "name": "kafka_get_broker_config", "args": {"clusterId": "c", "brokerId": 1e400}}`,
      `{"id": ${base + 3}, "name": "kafka_list_clusters", "args": {"a": [[[{`,
    ];
    for (const [index, text] of unreadable.entries()) {
      const answer = await session.postRaw(text, base + index);
      assert.notEqual(answer, null, text.slice(0, 80));
      assert.equal(answer.ok, false);
      assert.ok(answer.error.startsWith("bridge message is not JSON"), answer.error);
    }
    const nul = await session.invoke("kafka_create_topic", { clusterId: "c", topicName: "nul\u0000topic", numPartitions: 1, replicationFactor: 1 });
    assert.deepEqual({ ok: nul.ok, error: nul.error }, { ok: false, error: "invalid args `topicName` for command `kafka_create_topic`: text holds a NUL character" });
    const unknown = await session.invoke("x".repeat(100000));
    assert.equal(unknown.error, `command ${"x".repeat(200)}\u2026 not found`);
  });

  test("keeps a credential in the keyring and rejects a missing one with NOT_FOUND", async () => {
    const serviceKey = `kafka:sasl:${randomUUID()}`;
    const secret = `secret-${randomUUID()}`;
    const stored = await session.invoke("store_credential", { serviceKey, account: "alice@localhost:9092", secret });
    assert.deepEqual(stored, { id: stored.id, ok: true, value: null });
    const found = await session.invoke("get_credential", { serviceKey });
    assert.deepEqual(found.value, { secret });
    const deleted = await session.invoke("delete_credential", { serviceKey });
    assert.equal(deleted.ok, true);
    const missing = await session.invoke("get_credential", { serviceKey });
    assert.equal(missing.ok, false);
    assert.equal(missing.error.code, "NOT_FOUND");
    assert.equal(typeof missing.error.message, "string");
    assert.ok(!JSON.stringify(missing).includes(secret));
  });

  test("replaces a stored credential when it is stored again", async () => {
    const serviceKey = `kafka:sasl:${randomUUID()}`;
    await session.invoke("store_credential", { serviceKey, account: "alice@a:9092", secret: "first" });
    await session.invoke("store_credential", { serviceKey, account: "bob@b:9092", secret: "second" });
    const found = await session.invoke("get_credential", { serviceKey });
    assert.deepEqual(found.value, { secret: "second" });
    await session.invoke("delete_credential", { serviceKey });
  });
});

describe("the title bar's window commands", () => {
  test("answer minimize, toggle maximize and start dragging with null", async () => {
    const session = await Session.start();
    try {
      for (const name of ["window_toggle_maximize", "window_toggle_maximize", "window_start_dragging", "window_minimize"]) {
        const answer = await session.invoke(name);
        assert.deepEqual({ ok: answer.ok, value: answer.value }, { ok: true, value: null }, name);
      }
    } finally {
      await session.end();
    }
  });

  test("end the application when the page's Close button is clicked", async () => {
    const session = await Session.start();
    let gone = false;
    try {
      await session.waitFor("the title bar", "return !!document.querySelector('button[aria-label=\"Close\"]')");
      // The window may be gone before the driver reports the click, which
      // then fails; whether the window went is checked below.
      await session.click('button[aria-label="Close"]').catch(() => {});
      const deadline = Date.now() + 10000;
      while (!(gone = await session.isGone()) && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 100));
      assert.ok(gone, "the window is still there");
    } finally {
      await session.end().catch(() => {});
    }
  });
});

// Real pointer input through the X server, for what only the window manager's
// side of the window sees: its resize edges and its drag region.
const pointer = {
  window() {
    const ids = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Ovrel$"], { encoding: "utf8" }).trim().split("\n");
    assert.equal(ids.length, 1, "exactly one application window is visible");
    return ids[0];
  },
  geometry(id) {
    const text = execFileSync("xdotool", ["getwindowgeometry", "--shell", id], { encoding: "utf8" });
    return Object.fromEntries(text.trim().split("\n").map((line) => line.split("=")).map(([k, v]) => [k, Number(v)]));
  },
  drag(from, ...path) {
    const step = (args) => execFileSync("xdotool", [...args, "sleep", "0.2"]);
    step(["mousemove", String(from[0]), String(from[1])]);
    step(["mousedown", "1"]);
    for (const [x, y] of path) step(["mousemove", String(x), String(y)]);
    step(["mouseup", "1"]);
  },
};

describe("the window frame", () => {
  let session;

  before(async () => {
    session = await Session.start();
    await session.waitFor("the title bar", "return !!document.querySelector('header')");
  });

  after(async () => {
    await session?.end();
  });

  test("resizes from its edges but never below 1000 by 700", () => {
    const id = pointer.window();
    let g = pointer.geometry(id);
    pointer.drag([g.X + g.WIDTH - 2, g.Y + g.HEIGHT / 2], [g.X + g.WIDTH + 100, g.Y + g.HEIGHT / 2], [g.X + g.WIDTH + 150, g.Y + g.HEIGHT / 2]);
    const wider = pointer.geometry(id);
    assert.ok(wider.WIDTH >= g.WIDTH + 100, `width went from ${g.WIDTH} to ${wider.WIDTH}`);
    assert.equal(wider.HEIGHT, g.HEIGHT);

    g = wider;
    pointer.drag([g.X + g.WIDTH - 3, g.Y + g.HEIGHT - 3], [g.X + 500, g.Y + 400], [g.X + 300, g.Y + 200]);
    const smallest = pointer.geometry(id);
    assert.equal(smallest.WIDTH, 1000);
    assert.equal(smallest.HEIGHT, 700);
  });

  test("moves when its title bar is dragged", () => {
    const id = pointer.window();
    const g = pointer.geometry(id);
    pointer.drag([g.X + 400, g.Y + 18], [g.X + 450, g.Y + 60], [g.X + 500, g.Y + 118]);
    const moved = pointer.geometry(id);
    assert.deepEqual([moved.X - g.X, moved.Y - g.Y], [100, 100]);
    assert.deepEqual([moved.WIDTH, moved.HEIGHT], [g.WIDTH, g.HEIGHT]);
  });
});

describe("local storage", () => {
  test("survives a restart of the application", async () => {
    const value = randomUUID();
    const first = await Session.start();
    try {
      await first.waitFor("the page", "return document.readyState === 'complete'");
      await first.execute("localStorage.setItem('ovrel-e2e-probe', arguments[0]); return null", value);
    } finally {
      await first.end();
    }
    const second = await Session.start();
    try {
      await second.waitFor("the page", "return document.readyState === 'complete'");
      assert.equal(await second.execute("return localStorage.getItem('ovrel-e2e-probe')"), value);
    } finally {
      await second.end();
    }
  });
});
