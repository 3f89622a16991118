// Fails the build unless dist holds exactly the three files the shell embeds.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";

export function listFiles(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? listFiles(path) : [path];
  });
}

export function distProblems(distDir) {
  const files = listFiles(distDir).map((f) => relative(distDir, f).split("\\").join("/")).sort();
  const problems = [];
  const scripts = files.filter((f) => /^assets\/index-[\w-]+\.js$/.test(f));
  const sheets = files.filter((f) => /^assets\/index-[\w-]+\.css$/.test(f));
  if (files.length !== 3 || !files.includes("index.html") || scripts.length !== 1 || sheets.length !== 1) {
    problems.push(`expected index.html, assets/index-<hash>.js and assets/index-<hash>.css, found: ${files.join(", ")}`);
    return problems;
  }
  const html = readFileSync(join(distDir, "index.html"), "utf8");
  for (const asset of [scripts[0], sheets[0]]) {
    if (!html.includes(`"/${asset}"`)) problems.push(`index.html does not load /${asset}`);
  }
  // One character beyond Latin-1 makes the web view hold the whole script or style sheet as UTF-16.
  for (const asset of [scripts[0], sheets[0]]) {
    const wide = /[^\x00-\x7f]/.exec(readFileSync(join(distDir, asset), "utf8"));
    if (wide) problems.push(`${asset} holds a character that is not ASCII at ${wide.index}`);
  }
  return problems;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const distDir = fileURLToPath(new URL("../dist", import.meta.url));
  const problems = distProblems(distDir);
  if (problems.length > 0) {
    console.error(problems.join("\n"));
    process.exit(1);
  }
  console.log("dist: index.html, one script, one style sheet");
}
