// Screenshots of the real window through WebDriver: several in one session,
// of an idle page, after a change, in the other theme and at another window
// size, each a picture of the whole window. The driver answers a screenshot
// at the page's next paint; without the client's help a second one of an
// idle page would never be answered.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";

import { startApplication } from "./navigator.mjs";

// The width and height a PNG file's header gives.
async function pngSize(file) {
  const bytes = await readFile(file);
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG", `${file} is no PNG`);
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

describe("screenshots of the window", () => {
  let session;

  before(async () => {
    session = await startApplication({ hookBridge: false });
  });

  after(async () => {
    await session?.end();
  });

  test("takes one after another in one session, of the idle page, after changes, in both themes and at two sizes", async (t) => {
    const steps = [
      ["idle", null],
      ["idle again", null],
      ["after a focus change", () => session.execute("document.querySelector('[aria-label=\"Add Cluster\"]').focus()")],
      ["in the other theme", () => session.execute("document.querySelector('button[aria-label^=\"Switch to\"]').click()")],
      ["at a smaller size", () => session.setWindowRect({ width: 1000, height: 700 })],
      ["back in the first theme", () => session.execute("document.querySelector('button[aria-label^=\"Switch to\"]').click()")],
    ];
    for (const [index, [name, change]] of steps.entries()) {
      if (change) await change();
      await session.executeAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(null)))");
      const viewport = await session.execute("return { width: window.innerWidth, height: window.innerHeight }");
      const started = Date.now();
      const file = await session.screenshot(`screenshots-${index + 1}.png`);
      t.diagnostic(`screenshot ${index + 1} (${name}) took ${Date.now() - started} ms`);
      assert.deepEqual(await pngSize(file), viewport, name);
    }
  });
});
