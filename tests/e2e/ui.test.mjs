// End-to-end tests of the user interface's foundation in the real window: the
// title bar's buttons, the theme and its design tokens, the settings dialog,
// the activity-log panel and the cluster navigator with its editor dialog.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";

import { addClusterThroughEditor } from "./cluster-editor.mjs";
import { Session, screenshotAtEnd } from "./webdriver.mjs";

const clusterStoreFile = path.join(process.env.XDG_CONFIG_HOME ?? "", "marlith-suite", "kafka_clusters.json");

// Page scripts that find what the user sees, by role, name and text.
const byLabel = (label) => `return document.querySelector(${JSON.stringify(`[aria-label="${label}"]`)})`;
const buttonWithText = (text, within = "document") =>
  `return [...${within}.querySelectorAll("button")].find((b) => b.textContent.trim() === ${JSON.stringify(text)}) ?? null`;
const openDialog = "document.querySelector('[role=dialog]')";
const logPanelHeader = "return document.querySelector('button[aria-controls=\"activity-log-content-ovrel\"]')";

async function startApplication() {
  const session = await Session.start();
  try {
    await session.waitFor("the title bar and the navigator", `return !!document.querySelector('header') && !!(${byLabel("Add Cluster").slice(7)})`);
  } catch (error) {
    await session.end().catch(() => {});
    throw error;
  }
  return session;
}

// True when a window manager that follows the freedesktop conventions runs;
// without one an X client's maximize and iconify requests go unanswered.
function windowManagerRuns() {
  try {
    execFileSync("xdotool", ["getactivewindow"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

describe("the title bar", () => {
  let session;

  before(async () => {
    session = await startApplication();
    await session.recordCalls();
  });

  after(async () => {
    await screenshotAtEnd(session, "ui-title-bar.png");
    await session?.end();
  });

  test("shows the product name and its buttons in one 36-pixel bar across the window's top", async () => {
    const bar = await session.execute(`
      const header = document.querySelector("header");
      const box = header.getBoundingClientRect();
      return {
        top: box.top, height: box.height, width: box.width, viewport: window.innerWidth,
        name: header.textContent.trim().startsWith("Ovrel"),
        buttons: [...header.querySelectorAll("button")].map((b) => b.getAttribute("aria-label")),
      };
    `);
    assert.equal(bar.height, 36);
    assert.ok(bar.top <= 4 && bar.width >= bar.viewport - 8, JSON.stringify(bar));
    assert.ok(bar.name);
    assert.deepEqual(bar.buttons.slice(1), ["Settings", "Minimize", "Maximize", "Close"]);
    assert.match(bar.buttons[0], /^Switch to (light|dark) mode$/);
  });

  test("maximizes the window to the whole screen and restores it with the Maximize button", async (t) => {
    const start = await session.windowRect();
    const callsBefore = (await session.calls()).length;
    await session.click('button[aria-label="Maximize"]');
    if (!windowManagerRuns()) {
      // No window manager takes the request under a bare X server: the test
      // can only see that the button asked the shell and the shell agreed.
      await session.waitFor(
        "the answer to the page's maximize call",
        `return window.__ovrelBridge.__e2e.answers.length > 0 && (window.__ovrelBridge.__e2e.calls ?? []).slice(${callsBefore}).some((c) => c.name === "window_toggle_maximize" && window.__ovrelBridge.__e2e.answers.some((a) => a.id === c.id))`,
      );
      const call = (await session.calls()).slice(callsBefore).find((c) => c.name === "window_toggle_maximize");
      assert.deepEqual({ ok: call.answer.ok, value: call.answer.value }, { ok: true, value: null });
      t.diagnostic("no window manager runs: maximizing was asked for, not observed");
      return;
    }
    const screen = await session.execute("return { width: screen.width, height: screen.height }");
    const deadline = Date.now() + 5000;
    let rect = await session.windowRect();
    while ((rect.width !== screen.width || rect.height !== screen.height) && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      rect = await session.windowRect();
    }
    assert.deepEqual([rect.width, rect.height], [screen.width, screen.height]);
    await session.click('button[aria-label="Maximize"]');
    await session.waitFor("the window to be restored", `return window.outerWidth === ${start.width} && window.outerHeight === ${start.height}`, 5000);
    const restored = await session.windowRect();
    assert.deepEqual([restored.width, restored.height], [start.width, start.height]);
  });

  test("hands the window to the window manager to iconify with the Minimize button", async (t) => {
    const callsBefore = (await session.calls()).length;
    await session.click('button[aria-label="Minimize"]');
    await session.waitFor(
      "the answer to the page's minimize call",
      `return (window.__ovrelBridge.__e2e.calls ?? []).slice(${callsBefore}).some((c) => c.name === "window_minimize" && window.__ovrelBridge.__e2e.answers.some((a) => a.id === c.id))`,
    );
    const call = (await session.calls()).slice(callsBefore).find((c) => c.name === "window_minimize");
    assert.deepEqual({ ok: call.answer.ok, value: call.answer.value }, { ok: true, value: null });
    if (windowManagerRuns()) {
      await session.waitFor("the page to be hidden", "return document.visibilityState === 'hidden'", 5000);
    } else {
      t.diagnostic("no window manager runs: iconifying was asked for, not observed");
    }
    // Whatever became of the window, its page still answers.
    assert.equal(await session.title(), "Ovrel");
  });
});

// The colour a CSS colour text stands for, as sRGB bytes, drawn by the page.
const tokenColours = `
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 1;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  const rgb = (text) => {
    context.clearRect(0, 0, 1, 1);
    context.fillStyle = "#123456";
    context.fillStyle = text;
    context.fillRect(0, 0, 1, 1);
    return [...context.getImageData(0, 0, 1, 1).data.slice(0, 3)];
  };
  const root = getComputedStyle(document.documentElement);
  const token = (name) => root.getPropertyValue(name).trim();
  const header = document.querySelector("header");
  return {
    dark: document.documentElement.classList.contains("dark"),
    background: token("--background"),
    foreground: token("--foreground"),
    card: token("--card"),
    backgroundRgb: rgb(token("--background")),
    foregroundRgb: rgb(token("--foreground")),
    body: getComputedStyle(document.body).backgroundColor,
    bodyRgb: rgb(getComputedStyle(document.body).backgroundColor),
    headerRgb: rgb(getComputedStyle(header).backgroundColor),
    toggle: header.querySelector("button").getAttribute("aria-label"),
    stored: localStorage.getItem("ovrel-theme"),
  };
`;
const brightness = ([r, g, b]) => (r + g + b) / 3;

function assertLight(look) {
  assert.equal(look.dark, false, JSON.stringify(look));
  assert.ok(brightness(look.backgroundRgb) > 245, `light background ${look.background} drew ${look.backgroundRgb}`);
  assert.ok(brightness(look.foregroundRgb) < 60, `light text ${look.foreground} drew ${look.foregroundRgb}`);
  assert.deepEqual(look.bodyRgb, look.backgroundRgb, "the page body uses the background token");
  assert.ok(brightness(look.headerRgb) > 245, `the title bar drew ${look.headerRgb}`);
  assert.equal(look.toggle, "Switch to dark mode");
}

function assertDark(look) {
  assert.equal(look.dark, true, JSON.stringify(look));
  assert.ok(brightness(look.backgroundRgb) < 40, `dark background ${look.background} drew ${look.backgroundRgb}`);
  assert.ok(brightness(look.foregroundRgb) > 240, `dark text ${look.foreground} drew ${look.foregroundRgb}`);
  assert.deepEqual(look.bodyRgb, look.backgroundRgb, "the page body uses the background token");
  // Panels such as the title bar sit a little lighter than the page.
  assert.ok(brightness(look.headerRgb) > brightness(look.backgroundRgb) && brightness(look.headerRgb) < 60, `the title bar drew ${look.headerRgb}`);
  assert.equal(look.toggle, "Switch to light mode");
}

describe("the theme", () => {
  let session;

  before(async () => {
    session = await startApplication();
  });

  after(async () => {
    await screenshotAtEnd(session, "ui-theme.png");
    await session?.end();
  });

  test("is dark from the first frame: the page the shell serves has the root's dark class before any script runs", async () => {
    const served = await session.executeAsync(`
      const done = arguments[0];
      fetch(location.href)
        .then((response) => response.text())
        .then((text) => {
          const page = new DOMParser().parseFromString(text, "text/html");
          done({ classes: [...page.documentElement.classList], lang: page.documentElement.lang, root: !!page.getElementById("root") });
        })
        .catch((error) => done({ error: String(error) }));
    `);
    assert.deepEqual(served, { classes: ["dark"], lang: "en", root: true });
  });

  test("switches the design tokens, the root's dark class and the stored choice with the title bar's toggle", async () => {
    const first = await session.execute(tokenColours);
    (first.dark ? assertDark : assertLight)(first);

    await session.click('header button[aria-label^="Switch to"]');
    await session.waitFor("the root's dark class to follow the toggle", `return document.documentElement.classList.contains("dark") === ${!first.dark}`);
    const second = await session.execute(tokenColours);
    (second.dark ? assertDark : assertLight)(second);
    assert.notEqual(second.background, first.background);
    assert.equal(second.stored, JSON.stringify(second.dark ? "dark" : "light"));

    await session.click('header button[aria-label^="Switch to"]');
    await session.waitFor("the root's dark class to follow the toggle back", `return document.documentElement.classList.contains("dark") === ${first.dark}`);
    const third = await session.execute(tokenColours);
    assert.equal(third.background, first.background);
    assert.equal(third.stored, JSON.stringify(first.dark ? "dark" : "light"));
  });

  test("takes Light, Dark and System from the settings dialog, framing the one chosen", async () => {
    await session.click('button[aria-label="Settings"]');
    await session.waitFor("the settings dialog", `return ${openDialog}?.textContent.includes("Settings") && ${openDialog}.textContent.includes("Appearance")`);
    const pressed = () =>
      session.execute(`return [...${openDialog}.querySelectorAll("button[aria-pressed=true]")].map((b) => b.textContent.trim())`);

    await session.clickOn("the Dark choice", buttonWithText("Dark", openDialog));
    await session.waitFor("the dark theme", "return document.documentElement.classList.contains('dark')");
    assertDark(await session.execute(tokenColours));
    assert.deepEqual(await pressed(), ["Dark"]);
    assert.equal(await session.execute("return localStorage.getItem('ovrel-theme')"), '"dark"');

    await session.clickOn("the Light choice", buttonWithText("Light", openDialog));
    await session.waitFor("the light theme", "return !document.documentElement.classList.contains('dark')");
    assertLight(await session.execute(tokenColours));
    assert.deepEqual(await pressed(), ["Light"]);
    assert.equal(await session.execute("return localStorage.getItem('ovrel-theme')"), '"light"');

    await session.clickOn("the System choice", buttonWithText("System", openDialog));
    const prefersDark = await session.execute("return matchMedia('(prefers-color-scheme: dark)').matches");
    await session.waitFor("the web view's preferred theme", `return document.documentElement.classList.contains('dark') === ${prefersDark}`);
    (prefersDark ? assertDark : assertLight)(await session.execute(tokenColours));
    assert.deepEqual(await pressed(), ["System"]);
    assert.equal(await session.execute("return localStorage.getItem('ovrel-theme')"), '"system"');

    const about = await session.execute(`return ${openDialog}.textContent`);
    assert.match(about, /Ovrel v0\.1\.0/);
    assert.match(about, /A modern Kafka cluster management tool/);
    await screenshotAtEnd(session, "ui-settings-dialog.png");
    await session.clickOn("the dialog's close cross", `return ${openDialog}?.querySelector("button[aria-label=Close], button:has(.sr-only)") ?? null`);
    await session.waitFor("the settings dialog to close", `return !${openDialog}`);
  });
});

describe("the settings", () => {
  let session;

  after(async () => {
    await screenshotAtEnd(session, "ui-settings-after-restart.png");
    await session?.end();
  });

  test("keep the theme chosen in the settings dialog and the stored health-check settings across a restart", async () => {
    const first = await startApplication();
    let chosen;
    try {
      await first.click('button[aria-label="Settings"]');
      await first.waitFor("the settings dialog", `return !!${openDialog}?.textContent.includes("Appearance")`);
      // The choice that differs from both the stored one and the default.
      const current = await first.execute(`return [...${openDialog}.querySelectorAll("button[aria-pressed=true]")].map((b) => b.textContent.trim())`);
      chosen = current[0] === "Dark" ? "Light" : "Dark";
      await first.clickOn(`the ${chosen} choice`, buttonWithText(chosen, openDialog));
      await first.waitFor(`the ${chosen} choice to be framed`, `return ${buttonWithText(chosen, openDialog).slice(7)}?.getAttribute("aria-pressed") === "true"`);
      // No view changes the health-check settings; a stored value must outlive the restart untouched.
      await first.execute(
        "localStorage.setItem('ovrel-settings', JSON.stringify({ state: { healthCheckIntervalSeconds: 0, maxReconnectAttempts: 7 }, version: 0 })); return null",
      );
    } finally {
      await first.end();
    }

    session = await startApplication();
    const dark = chosen === "Dark";
    await session.waitFor("the stored theme to be applied", `return document.documentElement.classList.contains("dark") === ${dark}`);
    assert.equal(await session.execute("return localStorage.getItem('ovrel-theme')"), JSON.stringify(chosen.toLowerCase()));
    (dark ? assertDark : assertLight)(await session.execute(tokenColours));
    await session.click('button[aria-label="Settings"]');
    await session.waitFor("the settings dialog", `return !!${openDialog}?.textContent.includes("Appearance")`);
    const pressed = await session.execute(`return [...${openDialog}.querySelectorAll("button[aria-pressed=true]")].map((b) => b.textContent.trim())`);
    assert.deepEqual(pressed, [chosen]);
    const stored = JSON.parse(await session.execute("return localStorage.getItem('ovrel-settings')"));
    assert.deepEqual(stored, { state: { healthCheckIntervalSeconds: 0, maxReconnectAttempts: 7 }, version: 0 });
  });
});

// True when a row of the navigator's tree is labelled with the name.
const navigatorShows = (name) =>
  `return [...document.querySelectorAll("[role=tree] [role=treeitem]")].some((row) =>
    [...row.querySelectorAll("*")].some((e) => e.children.length === 0 && e.textContent.trim() === ${JSON.stringify(name)}))`;

const logMessages = `return [...document.querySelectorAll(".activity-log-entry__message")].map((e) => e.textContent)`;

async function deleteClustersNamed(session, names) {
  const listed = await session.invoke("kafka_list_clusters");
  for (const cluster of listed.value?.clusters ?? []) {
    if (names.includes(cluster.name)) await session.invoke("kafka_delete_cluster", { clusterId: cluster.id });
  }
}

describe("the activity-log panel", () => {
  let session;
  const name = `log-${randomUUID().slice(0, 8)}`;

  before(async () => {
    session = await startApplication();
    await session.hookBridge();
  });

  after(async () => {
    await screenshotAtEnd(session, "ui-activity-log.png");
    await deleteClustersNamed(session, [name]).catch(() => {});
    await session?.end();
  });

  test("opens from its header and shows the backend's report of a cluster saved in the editor", async () => {
    const header = await session.execute(`const h = ${logPanelHeader.slice(7)}; return { text: h.textContent, expanded: h.getAttribute("aria-expanded") }`);
    assert.match(header.text, /Activity Log/);
    if (header.expanded !== "true") await session.clickOn("the activity-log header", logPanelHeader);
    await session.waitFor("the open panel with its search box", `return !!document.getElementById("activity-log-content-ovrel") && !!(${byLabel("Log-Einträge durchsuchen").slice(7)})`);
    assert.equal(await session.execute("return localStorage.getItem('activityLog.ovrel.panelOpen')"), "true");

    const eventsBefore = (await session.events()).length;
    await addClusterThroughEditor(session, name, "localhost:19092");
    await session.waitFor(
      "the backend's activity-log event of the save",
      `return window.__ovrelBridge.__e2e.events.slice(${eventsBefore}).some((e) => e.event === "kafka-backend-log" && /save/i.test(e.payload?.message ?? ""))`,
    );
    const event = (await session.events()).slice(eventsBefore).find((e) => e.event === "kafka-backend-log" && /save/i.test(e.payload.message));
    await session.waitFor(
      `the entry "${event.payload.message}" in the panel`,
      `return ${logMessages.slice(7)}.includes(${JSON.stringify(event.payload.message)})`,
    );
    // The page's own report of the same save is listed too.
    const messages = await session.execute(logMessages);
    assert.ok(messages.includes(`Cluster "${name}" saved successfully`), JSON.stringify(messages));
    const count = await session.execute(`return ${logPanelHeader.slice(7)}.textContent`);
    assert.match(count, /\d+ entr(y|ies)/);
  });

  test("shows an entry's details in the German details pane when it is clicked", async () => {
    await session.clickOn(
      "the saved-cluster entry",
      `return [...document.querySelectorAll(".activity-log-entry")].find((row) => row.textContent.includes(${JSON.stringify(`Cluster "${name}" saved successfully`)})) ?? null`,
    );
    await session.waitFor("the details pane", `return !!document.querySelector('[aria-label="Log-Eintrag Details"]')`);
    const pane = await session.execute(`return document.querySelector('[aria-label="Log-Eintrag Details"]').textContent`);
    assert.match(pane, /Information/);
    assert.match(pane, /Nachricht/);
    assert.ok(pane.includes(`Cluster "${name}" saved successfully`), pane);
    await screenshotAtEnd(session, "ui-activity-log-details.png");
    await session.click('[aria-label="Details-Panel schließen"]');
    await session.waitFor("the details pane to close", `return !document.querySelector('[aria-label="Log-Eintrag Details"]')`);
  });

  test("closes and opens again with Ctrl+` and writes its open state at once", async () => {
    const expanded = () => session.execute(`return ${logPanelHeader.slice(7)}.getAttribute("aria-expanded")`);
    assert.equal(await expanded(), "true");
    await session.pressKeys(["\uE009", "`"]);
    await session.waitFor("the panel to close", `return ${logPanelHeader.slice(7)}.getAttribute("aria-expanded") === "false"`);
    assert.equal(await session.execute("return localStorage.getItem('activityLog.ovrel.panelOpen')"), "false");
    assert.equal(await session.execute('return document.getElementById("activity-log-content-ovrel")'), null);
    await session.pressKeys(["\uE009", "`"]);
    await session.waitFor("the panel to open", `return ${logPanelHeader.slice(7)}.getAttribute("aria-expanded") === "true"`);
    assert.equal(await session.execute("return localStorage.getItem('activityLog.ovrel.panelOpen')"), "true");
  });

  test("is open again, 200 pixels high, after a restart with it open", async () => {
    await session.end();
    session = await startApplication();
    await session.waitFor("the open panel", `return ${logPanelHeader.slice(7)}?.getAttribute("aria-expanded") === "true"`);
    const height = await session.execute(`return document.getElementById("activity-log-content-ovrel").getBoundingClientRect().height`);
    assert.equal(Math.round(height), 200);
    // The entries of the last run are gone: the log lives in memory only.
    assert.ok(!(await session.execute(logMessages)).some((m) => m.includes(name)));
  });
});

describe("the cluster navigator", () => {
  let session;
  const name = `nav-${randomUUID().slice(0, 8)}`;

  after(async () => {
    await screenshotAtEnd(session, "ui-navigator.png");
    await deleteClustersNamed(session, [name]).catch(() => {});
    await session?.end();
  });

  test("lists a cluster saved in the editor dialog, also after a restart", async () => {
    const first = await startApplication();
    try {
      await addClusterThroughEditor(first, name, "localhost:19093, localhost:19094");
      await first.waitFor(`"${name}" in the navigator`, navigatorShows(name));
    } finally {
      await first.end();
    }
    assert.ok(existsSync(clusterStoreFile), `${clusterStoreFile} was not written`);
    const stored = JSON.parse(readFileSync(clusterStoreFile, "utf8")).clusters.find((c) => c.name === name);
    assert.ok(stored, "the store file holds the cluster");
    assert.deepEqual(stored.bootstrapServers, ["localhost:19093", "localhost:19094"]);

    session = await startApplication();
    await session.waitFor(`"${name}" in the navigator after the restart`, navigatorShows(name));
    const listed = await session.invoke("kafka_list_clusters");
    const cluster = listed.value.clusters.find((c) => c.name === name);
    assert.ok(cluster, JSON.stringify(listed));
    assert.equal(cluster.id, stored.id);
    assert.deepEqual(cluster.bootstrapServers, ["localhost:19093", "localhost:19094"]);
  });
});
