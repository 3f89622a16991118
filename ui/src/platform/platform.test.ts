import { afterEach, describe, expect, it } from "vitest";
import { FakePlatform } from "./fake-platform";
import { appWindow, invoke, listen, saveFileDialog } from "./platform";

let restore: (() => void) | undefined;
afterEach(() => restore?.());

function installFake(): FakePlatform {
  const fake = new FakePlatform();
  restore = fake.install();
  return fake;
}

describe("the platform module", () => {
  it("sends the four title-bar window operations as shell commands", async () => {
    const fake = installFake();
    for (const name of ["window_minimize", "window_toggle_maximize", "window_close", "window_start_dragging"]) {
      fake.reply(name, () => null);
    }
    await appWindow.minimize();
    await appWindow.toggleMaximize();
    await appWindow.startDragging();
    await appWindow.close();
    expect(fake.calls.map((call) => call.name)).toEqual([
      "window_minimize",
      "window_toggle_maximize",
      "window_start_dragging",
      "window_close",
    ]);
  });

  it("asks the save dialog with the default name and filter and answers the chosen path", async () => {
    const fake = installFake().reply("dialog_save", () => "/home/dev/orders.jsonl");
    const filters = [{ name: "JSON Lines", extensions: ["jsonl"] }];
    await expect(saveFileDialog({ defaultPath: "orders.jsonl", filters })).resolves.toBe("/home/dev/orders.jsonl");
    expect(fake.argsOf("dialog_save")).toEqual([{ defaultPath: "orders.jsonl", filters }]);
  });

  it("answers null when the user cancels the save dialog", async () => {
    installFake().reply("dialog_save", () => null);
    await expect(saveFileDialog({ defaultPath: "orders.csv" })).resolves.toBeNull();
  });

  it("passes the fake's rejection to the caller unchanged and pushes its events to listeners", async () => {
    const fake = installFake().rejectWith("kafka_connect", { code: "NOT_FOUND", message: "Cluster not found: c9" });
    await expect(invoke("kafka_connect", { clusterId: "c9" })).rejects.toEqual({
      code: "NOT_FOUND",
      message: "Cluster not found: c9",
    });
    const seen: unknown[] = [];
    const unlisten = listen("kafka-consumer-buffer-full", (payload) => seen.push(payload));
    fake.emit("kafka-consumer-buffer-full", { consumerId: "k1", messageCount: 5, bufferLimit: 5 });
    unlisten();
    fake.emit("kafka-consumer-buffer-full", { consumerId: "k2", messageCount: 5, bufferLimit: 5 });
    expect(seen).toEqual([{ consumerId: "k1", messageCount: 5, bufferLimit: 5 }]);
    expect(fake.listenerCount("kafka-consumer-buffer-full")).toBe(0);
  });
});
