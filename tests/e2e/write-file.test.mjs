// Writing files from the page: kafka_write_file writes only a path that the
// save dialog returned in this run. The dialog is the real one, answered
// through the X server.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { Session } from "./webdriver.mjs";

const downloadDir = process.env.OVREL_E2E_DOWNLOADS;
const refusal = { code: "INTERNAL_ERROR", message: "Failed to write file: only a file chosen in the save dialog can be written" };

// Opens the save dialog from the page without waiting for its answer, which
// comes only once the dialog is answered.
async function openSaveDialog(session, defaultPath) {
  await session.hookBridge();
  await session.execute(
    `const state = window.__ovrelBridge.__e2e;
     const id = state.nextId++;
     window.__e2eDialogAnswer = undefined;
     state.pending.set(id, (message) => { window.__e2eDialogAnswer = message; });
     window.webkit.messageHandlers.ovrel.postMessage(JSON.stringify({ id, name: "dialog_save", args: { defaultPath: arguments[0] } }));
     return null;`,
    defaultPath,
  );
}

// Accepts the dialog's proposed name with the Return key, as a user would.
function acceptSaveDialog() {
  const ids = execFileSync("xdotool", ["search", "--sync", "--onlyvisible", "--name", "^Save File$"], { encoding: "utf8", timeout: 15000 })
    .trim()
    .split("\n");
  assert.equal(ids.length, 1, "exactly one save dialog is visible");
  execFileSync("xdotool", ["windowfocus", "--sync", ids[0], "sleep", "0.3", "key", "Return"], { timeout: 15000 });
}

describe("writing a file from the page", () => {
  let session;

  before(async () => {
    session = await Session.start();
    await session.waitFor("the page", "return document.readyState === 'complete'");
  });

  after(async () => {
    await session?.end();
  });

  test("is refused for a path the save dialog did not return, and nothing is created", async () => {
    const bashrc = path.join(os.homedir(), ".bashrc");
    const tree = path.join(os.homedir(), `planted-${randomUUID()}`, "deeper", "file.txt");
    for (const target of [bashrc, tree, "relative.txt"]) {
      const answer = await session.invoke("kafka_write_file", { path: target, content: "echo planted\n" });
      assert.deepEqual({ ok: answer.ok, error: answer.error }, { ok: false, error: refusal }, target);
    }
    assert.equal(existsSync(bashrc), false);
    assert.equal(existsSync(path.dirname(path.dirname(tree))), false);
  });

  test("writes the path the user chose in the save dialog, and only that one", async () => {
    const chosen = path.join(downloadDir, `export-${randomUUID()}.jsonl`);
    await openSaveDialog(session, chosen);
    acceptSaveDialog();
    await session.waitFor("the dialog's answer", "return window.__e2eDialogAnswer !== undefined");
    const answer = await session.execute("return window.__e2eDialogAnswer");
    assert.deepEqual({ ok: answer.ok, value: answer.value }, { ok: true, value: chosen });

    const written = await session.invoke("kafka_write_file", { path: chosen, content: '{"offset":0}\n' });
    assert.deepEqual({ ok: written.ok, value: written.value }, { ok: true, value: null });
    assert.equal(readFileSync(chosen, "utf8"), '{"offset":0}\n');

    const beside = path.join(downloadDir, "beside.jsonl");
    const refused = await session.invoke("kafka_write_file", { path: beside, content: "x" });
    assert.deepEqual(refused.error, refusal);
    assert.equal(existsSync(beside), false);
  });
});
