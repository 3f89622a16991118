import { mkdtempSync, mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { distProblems } from "./check-dist.mjs";

function makeDist(files: Record<string, string>): string {
  const dir = mkdtempSync(join(tmpdir(), "ovrel-dist-"));
  for (const [name, content] of Object.entries(files)) {
    mkdirSync(join(dir, name, ".."), { recursive: true });
    writeFileSync(join(dir, name), content);
  }
  return dir;
}

const page = '<script type="module" src="/assets/index-a1.js"></script><link rel="stylesheet" href="/assets/index-b2.css">';

describe("the built user interface", () => {
  it("is accepted when it is the page, one script and one style sheet loaded from /assets/", () => {
    const dir = makeDist({ "index.html": page, "assets/index-a1.js": "", "assets/index-b2.css": "" });
    expect(distProblems(dir)).toEqual([]);
  });

  it.each([
    ["a second script chunk", { "assets/chunk-c3.js": "" }],
    ["a public file", { "favicon.ico": "" }],
    ["an emitted font", { "assets/font-d4.woff2": "" }],
  ])("is refused when it holds %s", (_what, extra) => {
    const dir = makeDist({ "index.html": page, "assets/index-a1.js": "", "assets/index-b2.css": "", ...extra });
    expect(distProblems(dir)).toHaveLength(1);
  });

  it.each([
    ["script", { "assets/index-a1.js": 'const dots = "\u2026";' }, "assets/index-a1.js holds a character that is not ASCII at 14"],
    ["style sheet", { "assets/index-b2.css": '.fold:after{content:"\u22ef"}' }, "assets/index-b2.css holds a character that is not ASCII at 21"],
  ])("is refused when its %s holds a character that is not ASCII", (_what, changed, problem) => {
    const dir = makeDist({ "index.html": page, "assets/index-a1.js": "", "assets/index-b2.css": "", ...changed });
    expect(distProblems(dir)).toEqual([problem]);
  });

  it("is refused when the page loads its script by a relative address", () => {
    const relative = page.replace('"/assets/index-a1.js"', '"./assets/index-a1.js"');
    const dir = makeDist({ "index.html": relative, "assets/index-a1.js": "", "assets/index-b2.css": "" });
    expect(distProblems(dir)).toEqual(["index.html does not load /assets/index-a1.js"]);
  });
});
