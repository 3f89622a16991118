// A small client of the WebDriver HTTP API, enough to drive the application
// through WebKitWebDriver: sessions, scripts, keys, pointer actions, window
// geometry, screenshots.

import { writeFile, mkdir } from "node:fs/promises";
import path from "node:path";

const driverUrl = process.env.OVREL_E2E_DRIVER_URL ?? "http://127.0.0.1:4444";
const app = process.env.OVREL_E2E_APP;
export const outputDir = process.env.OVREL_E2E_OUT ?? "build/e2e";

async function request(method, route, body) {
  const response = await fetch(driverUrl + route, {
    method,
    headers: body === undefined ? {} : { "Content-Type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    throw new Error(`WebDriver ${method} ${route}: unreadable answer (${response.status}): ${text.slice(0, 200)}`);
  }
  if (!response.ok) {
    const error = data.value ?? {};
    throw new Error(`WebDriver ${method} ${route}: ${error.error ?? response.status}: ${error.message ?? text.slice(0, 200)}`);
  }
  return data.value;
}

export class Session {
  constructor(id) {
    this.id = id;
  }

  static async start() {
    if (!app) throw new Error("OVREL_E2E_APP names no application binary");
    const value = await request("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: app, args: [] } } },
    });
    const session = new Session(value.sessionId);
    await request("POST", `/session/${session.id}/timeouts`, { script: 8000, pageLoad: 20000, implicit: 0 });
    return session;
  }

  route(suffix) {
    return `/session/${this.id}${suffix}`;
  }

  async end() {
    await request("DELETE", this.route(""));
  }

  title() {
    return request("GET", this.route("/title"));
  }

  url() {
    return request("GET", this.route("/url"));
  }

  execute(script, ...args) {
    return request("POST", this.route("/execute/sync"), { script, args });
  }

  executeAsync(script, ...args) {
    return request("POST", this.route("/execute/async"), { script, args });
  }

  async click(cssSelector) {
    const element = await request("POST", this.route("/element"), { using: "css selector", value: cssSelector });
    const id = Object.values(element)[0];
    await request("POST", this.route(`/element/${id}/click`), {});
  }

  // The element a page script returns, waited for until the script finds it;
  // the answer is the driver's reference for it.
  async elementBy(description, script, timeoutMs = 15000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = await this.execute(script);
      if (found && typeof found === "object") {
        const id = Object.values(found)[0];
        if (typeof id === "string") return id;
      }
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${description}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  // Clicks, as the user would, the element a page script finds.
  // A control that is still animating into place (a menu closing over it, a
  // panel sliding in) is tried again until it takes the click.
  async clickOn(description, script, timeoutMs = 15000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const id = await this.elementBy(description, script, timeoutMs);
      try {
        await request("POST", this.route(`/element/${id}/click`), {});
        return;
      } catch (error) {
        if (!/element not interactable|element click intercepted|stale element/.test(error.message) || Date.now() > deadline) throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  // Types a text into the field a page script finds, key by key.
  async typeInto(description, script, text) {
    const id = await this.elementBy(description, script);
    await request("POST", this.route(`/element/${id}/value`), { text });
  }

  // Presses the keys together, in order, and lets them go in reverse order
  // (WebDriver key values: "\uE009" is Control).
  async pressKeys(keys) {
    const actions = [...keys.map((value) => ({ type: "keyDown", value })), ...[...keys].reverse().map((value) => ({ type: "keyUp", value }))];
    await request("POST", this.route("/actions"), { actions: [{ type: "key", id: "keyboard", actions }] });
    await request("DELETE", this.route("/actions"));
  }

  // Moves, presses and releases the mouse as the steps say, at viewport
  // coordinates: { move: [x, y], ms }, { down: true }, { up: true } (a
  // button other than the left one as { down: true, button: 2 }).
  async pointer(steps) {
    const actions = steps.map((step) => {
      if (step.move) return { type: "pointerMove", duration: step.ms ?? 0, origin: "viewport", x: Math.round(step.move[0]), y: Math.round(step.move[1]) };
      if (step.down) return { type: "pointerDown", button: step.button ?? 0 };
      if (step.up) return { type: "pointerUp", button: step.button ?? 0 };
      return { type: "pause", duration: step.ms ?? 0 };
    });
    await request("POST", this.route("/actions"), { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }] });
    await request("DELETE", this.route("/actions"));
  }

  // A left click at a point of the viewport.
  clickAt(x, y) {
    return this.pointer([{ move: [x, y] }, { down: true }, { up: true }]);
  }

  // A right click at a point of the viewport, which opens a context menu.
  contextClickAt(x, y) {
    return this.pointer([{ move: [x, y] }, { down: true, button: 2 }, { up: true, button: 2 }]);
  }

  // Two left clicks at a point, close enough together to make a double click.
  doubleClickAt(x, y) {
    return this.pointer([{ move: [x, y] }, { down: true }, { up: true }, { down: true }, { up: true }]);
  }

  // Presses at one point, moves in a few steps to another and lets go there.
  dragBetween([fromX, fromY], [toX, toY], ms = 300) {
    const steps = [{ move: [fromX, fromY] }, { down: true }];
    for (let i = 1; i <= 5; i++) steps.push({ move: [fromX + ((toX - fromX) * i) / 5, fromY + ((toY - fromY) * i) / 5], ms: ms / 5 });
    steps.push({ up: true });
    return this.pointer(steps);
  }

  // Turns the mouse wheel by deltaY pixels with the pointer at a point of the viewport.
  async wheelAt(x, y, deltaY) {
    const actions = [{ type: "scroll", x: Math.round(x), y: Math.round(y), deltaX: 0, deltaY, duration: 0, origin: "viewport" }];
    await request("POST", this.route("/actions"), { actions: [{ type: "wheel", id: "wheel", actions }] });
    await request("DELETE", this.route("/actions"));
  }

  // Types the text key by key into whatever has the focus.
  async typeKeys(text) {
    const actions = [...text].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]);
    await request("POST", this.route("/actions"), { actions: [{ type: "key", id: "keyboard", actions }] });
    await request("DELETE", this.route("/actions"));
  }

  // True once the driver can no longer reach the application's window.
  async isGone() {
    try {
      await request("GET", this.route("/title"));
      return false;
    } catch {
      return true;
    }
  }

  windowHandles() {
    return request("GET", this.route("/window/handles"));
  }

  windowRect() {
    return request("GET", this.route("/window/rect"));
  }

  setWindowRect(rect) {
    return request("POST", this.route("/window/rect"), rect);
  }

  // The driver answers a screenshot after the page's next paint. The window's
  // page is drawn without compositing, and an idle page so drawn makes no
  // paint: the first screenshot of a session is answered by the paint still
  // due after loading, a second one of an idle page never. A pixel in a corner
  // fading out for two seconds gives every screenshot its paint.
  async screenshot(name) {
    await this.execute(`const pixel = document.createElement("div");
      pixel.style.cssText = "position: fixed; left: 0; top: 0; width: 1px; height: 1px; background: #000; pointer-events: none";
      document.documentElement.append(pixel);
      pixel.animate([{ opacity: 0.02 }, { opacity: 0 }], 2000).finished.finally(() => pixel.remove());`);
    const base64 = await request("GET", this.route("/screenshot"));
    await mkdir(outputDir, { recursive: true });
    const file = path.join(outputDir, name);
    await writeFile(file, Buffer.from(base64, "base64"));
    return file;
  }

  async waitFor(description, predicateScript, timeoutMs = 15000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      if (await this.execute(predicateScript)) return;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${description}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  // The page's bridge receiver, wrapped once so the tests see their own
  // answers and every event; everything else still reaches the page.
  async hookBridge() {
    await this.waitFor("the page's bridge", "return !!(window.__ovrelBridge && window.__ovrelBridge.receive)");
    await this.execute(`
      const bridge = window.__ovrelBridge;
      if (bridge.__e2e) return;
      const original = bridge.receive;
      const state = { pending: new Map(), events: [], answers: [], nextId: 2 ** 40 };
      bridge.receive = function (text) {
        let message;
        try { message = JSON.parse(text); } catch { return original.call(this, text); }
        if (typeof message.id === "number" && state.pending.has(message.id)) {
          const done = state.pending.get(message.id);
          state.pending.delete(message.id);
          done(message);
          return;
        }
        if (typeof message.event === "string") state.events.push(message);
        else if (typeof message.id === "number") state.answers.push(message);
        return original.call(this, text);
      };
      bridge.__e2e = state;
    `);
  }

  // One call through the bridge; resolves with the whole answer message
  // ({id, ok, value} or {id, ok, error}).
  async invoke(name, args = {}) {
    await this.hookBridge();
    return this.executeAsync(
      `
      const [name, args, done] = arguments;
      const state = window.__ovrelBridge.__e2e;
      const id = state.nextId++;
      state.pending.set(id, done);
      window.webkit.messageHandlers.ovrel.postMessage(JSON.stringify({ id, name, args }));
    `,
      name,
      args,
    );
  }

  // Posts a raw text to the shell and waits for an answer with the given id.
  async postRaw(text, id, timeoutMs = 3000) {
    await this.hookBridge();
    return this.executeAsync(
      `
      const [text, id, timeoutMs, done] = arguments;
      const state = window.__ovrelBridge.__e2e;
      if (id !== null) state.pending.set(id, done);
      window.webkit.messageHandlers.ovrel.postMessage(text);
      setTimeout(() => { state.pending.delete(id); done(null); }, timeoutMs);
    `,
      text,
      id,
      timeoutMs,
    );
  }

  // Records the name and id of every call the page itself sends to the shell
  // from now on; calls() lists them with the answers each one received.
  async recordCalls() {
    await this.hookBridge();
    await this.execute(`
      const handler = window.webkit.messageHandlers.ovrel;
      if (window.__ovrelBridge.__e2e.calls) return;
      const calls = [];
      const post = handler.postMessage.bind(handler);
      handler.postMessage = (text) => {
        try { const { id, name } = JSON.parse(text); calls.push({ id, name }); } catch {}
        return post(text);
      };
      window.__ovrelBridge.__e2e.calls = calls;
    `);
  }

  calls() {
    return this.execute(`
      const state = window.__ovrelBridge.__e2e;
      return (state.calls ?? []).map((call) => ({ ...call, answer: state.answers.find((a) => a.id === call.id) ?? null }));
    `);
  }

  events() {
    return this.execute("return window.__ovrelBridge.__e2e ? window.__ovrelBridge.__e2e.events : []");
  }
}

// A screenshot of what the page has just drawn (two frames on), into build/e2e/.
export async function screenshotAtEnd(session, name) {
  if (!session) return;
  try {
    await session.executeAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(null)))");
    await session.screenshot(name);
  } catch {
    // A session that is gone has nothing to show.
  }
}
