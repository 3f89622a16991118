// The packaged application, unpacked into a throw-away root: the installed
// binary starts and draws the main layout, loads its web process extension
// from the package, and its window carries the class and the icon that the
// installed desktop entry names.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";

import { Session } from "../e2e/webdriver.mjs";

const installRoot = process.env.OVREL_PACKAGE_ROOT;
const desktopEntry = () => {
  const dir = path.join(installRoot, "usr/share/applications");
  const text = readFileSync(path.join(dir, "dev.ovrel.Ovrel.desktop"), "utf8");
  return Object.fromEntries(text.split("\n").filter((line) => line.includes("=")).map((line) => line.split(/=(.*)/s).slice(0, 2)));
};

function x11(args) {
  return execFileSync(args[0], args.slice(1), { encoding: "utf8" }).trim();
}

describe("the installed package", () => {
  let session;

  before(async () => {
    assert.ok(installRoot, "OVREL_PACKAGE_ROOT names the unpacked package");
    session = await Session.start();
  });

  after(async () => {
    await session?.end();
  });

  test("starts the installed binary and shows the title bar and the navigator", async () => {
    await session.waitFor(
      "the main layout",
      `return !!document.querySelector('header') && !!document.querySelector('[aria-label="Add Cluster"]')`,
    );
    assert.equal(await session.title(), "Ovrel");
  });

  test("loads the installed web process extension, whose collector the page has", async () => {
    assert.ok(existsSync(path.join(installRoot, "usr/lib/ovrel/web-extensions/libovrel-web-extension.so")));
    assert.equal(await session.execute("return typeof window.__ovrelCollectGarbage"), "function");
  });

  test("gives its window the class the desktop entry names", async () => {
    const entry = desktopEntry();
    assert.equal(entry.StartupWMClass, "Ovrel");
    const windows = x11(["xdotool", "search", "--class", `^${entry.StartupWMClass}$`]).split("\n").filter(Boolean);
    assert.ok(windows.length >= 1, "a window of class Ovrel");
    const wmClass = x11(["xprop", "-id", windows.at(-1), "WM_CLASS"]);
    assert.match(wmClass, /"ovrel", "Ovrel"/);
  });

  test("shows the installed icon that the desktop entry names on its window", async () => {
    const entry = desktopEntry();
    assert.equal(entry.Icon, "dev.ovrel.Ovrel");
    const [window] = x11(["xdotool", "search", "--class", "^Ovrel$"]).split("\n").filter(Boolean).slice(-1);
    // GTK resolves the icon name in the theme and hands the window its pixels;
    // the installed 32x32 icon is among them.
    const icon = x11(["xprop", "-id", window, "_NET_WM_ICON"]);
    assert.match(icon, /Icon \(32 x 32\)/, icon.slice(0, 200));
  });
});
