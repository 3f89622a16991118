// Pointer steps that check first what a user's pointer would reach: the
// centre of a control once it stands still, hit-tested with elementFromPoint.

import assert from "node:assert/strict";

// The centre of the element a page expression finds, once it stands still for
// two frames, and whether a pointer there reaches it or something covering it.
export async function locate(session, description, finder, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = await session.executeAsync(`
      const done = arguments[0];
      const measure = () => {
        const element = ${finder};
        if (!element) return null;
        const r = element.getBoundingClientRect();
        return r.width > 0 && r.height > 0 ? { element, x: r.left + r.width / 2, y: r.top + r.height / 2 } : null;
      };
      const first = measure();
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const now = measure();
        if (!first || !now || first.element !== now.element || Math.abs(first.x - now.x) > 0.5 || Math.abs(first.y - now.y) > 0.5) return done(null);
        const hit = document.elementFromPoint(now.x, now.y);
        const name = (e) => e ? e.tagName.toLowerCase() + (e.className && typeof e.className === "string" ? "." + e.className.trim().split(/\\s+/).join(".") : "") : "nothing";
        done({ x: now.x, y: now.y, reached: !!hit && (hit === now.element || now.element.contains(hit)), hit: name(hit) });
      }));
    `);
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${description}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// A real pointer click on the control, after checking that nothing covers its centre.
export async function pointerClick(session, description, finder) {
  const spot = await locate(session, description, finder);
  assert.ok(spot.reached, `${description}: a pointer at its centre reaches ${spot.hit} instead`);
  await session.clickAt(spot.x, spot.y);
}

// The value a page script gives once it is neither null, undefined nor false.
export async function waitForValue(session, description, script, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await session.execute(script);
    if (value !== null && value !== undefined && value !== false) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${description}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
