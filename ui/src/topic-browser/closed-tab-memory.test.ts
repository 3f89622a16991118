import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { describe, expect, it } from "vitest";
import { consumerTabIndex, cleanupTab, prependMessages, registerTopicBrowserTab, setConsumerId } from "./store";
import { message } from "./test-messages";

setFlagsFromString("--expose-gc");
const collectGarbage = runInNewContext("gc") as () => void;

describe("a cleaned-up tab", () => {
  it("lets its messages go, once the intake has looked the tab up", async () => {
    // The page's first tab, so it starts from the default state, as the first tab of a window does.
    const refs = (() => {
      registerTopicBrowserTab("tab-1");
      setConsumerId("tab-1", "consumer-1");
      const messages = Array.from({ length: 300 }, (_, n) => message({ offset: n, value: `value ${n}` }));
      for (let i = 0; i < messages.length; i += 100) {
        // As the intake feeds a tab at every frame.
        expect(consumerTabIndex().get("consumer-1")).toBe("tab-1");
        prependMessages("tab-1", messages.slice(i, i + 100));
      }
      return messages.map((m) => new WeakRef(m));
    })();
    cleanupTab("tab-1");
    // A weak reference holds its target until the current job ends.
    await new Promise((resolve) => setTimeout(resolve, 0));
    collectGarbage();
    expect(refs.filter((ref) => ref.deref() !== undefined)).toHaveLength(0);
  });
});
