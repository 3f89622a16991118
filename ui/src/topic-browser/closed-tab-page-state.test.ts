import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { afterEach, describe, expect, it } from "vitest";
import type { KafkaMessage } from "@/backend";
import { appendTab, noTabs, tabStore } from "@/app-shell/tabs/tab-store";
import { addMessages, addStartedConsumer, consumerRegistries, emptyRegistries, removeActiveConsumer, setActiveConsumerPaused } from "@/consumers/registries";
import { CONSUMER_BUFFER_FULL, MESSAGES_BATCH, startIntake } from "@/events/intake";
import { currentAlertCheck, currentTopicBrowser } from "@/events/intake-hooks";
import { FakePlatform } from "@/platform/fake-platform";
import "./closing";
import { addFilter, filteredViewCache, registerTopicBrowserTab, setConsumerId, setPaused, tabState, topicBrowserStore } from "./store";
import { message } from "./test-messages";

setFlagsFromString("--expose-gc");
const collectGarbage = runInNewContext("gc") as () => void;

afterEach(() => {
  tabStore.setState(noTabs);
  consumerRegistries.setState(emptyRegistries, true);
});

/** The page's intake on a fake platform, frames run by hand. */
function pageIntake() {
  const platform = new FakePlatform();
  let frame: (() => void) | null = null;
  const stop = startIntake(
    {
      listen: (event, handler) => platform.listen(event, handler),
      requestFrame: (callback) => ((frame = callback), 1),
      cancelFrame: () => (frame = null),
      startTimer: () => () => {},
      now: () => Date.parse("2026-03-01T12:00:00.000Z"),
      notifications: { granted: () => false, show: () => {} },
    },
    { addMessages, setActiveConsumerPaused, topicBrowser: currentTopicBrowser, alertCheck: currentAlertCheck, clusterName: () => undefined, addLogEntry: () => {} },
  );
  return { platform, runFrame: () => frame?.(), stop };
}

describe("closing a topic-browser tab", () => {
  it.each([
    ["with its consumer running", false, false],
    ["after its consumer was stopped", true, false],
    ["with its consumer running, its last batch arriving after the close", false, true],
  ])("%s leaves none of its messages reachable from the page's state", async (_, stoppedFirst, lateBatch) => {
    const intake = pageIntake();
    const refs = (() => {
      tabStore.setState(appendTab(noTabs, { clusterId: "c1", nodeId: "topic:c1:orders", title: "orders", icon: "", type: "topicBrowser" }, "tab-1"));
      registerTopicBrowserTab("tab-1");
      setConsumerId("tab-1", "consumer-1");
      addStartedConsumer({ id: "consumer-1", clusterId: "c1", topic: "orders", source: "manual" });
      addFilter("tab-1", { id: "f1", type: "text", label: "needle", enabled: true, value: "needle", operator: "contains" });
      const kept: WeakRef<KafkaMessage>[] = [];
      for (let frame = 0; frame < 8; ++frame) {
        const messages = Array.from({ length: 200 }, (_, n) => message({ offset: frame * 200 + n, value: n % 2 ? `needle ${n}` : `value ${n}` }));
        intake.platform.emit(MESSAGES_BATCH, { consumerId: "consumer-1", messages });
        if (frame === 4) {
          // A full buffer pauses the consumer; Resume lets it go on.
          intake.platform.emit(CONSUMER_BUFFER_FULL, { consumerId: "consumer-1" });
          setPaused("tab-1", false);
        }
        intake.runFrame();
        // As the view draws the filtered list at every frame.
        const { messages: buffer, filters } = tabState("tab-1");
        filteredViewCache.view("tab-1", buffer, filters);
        for (const record of buffer) kept.push(new WeakRef(record));
      }
      expect(tabState("tab-1").messages.length).toBe(1600);
      return kept;
    })();
    if (stoppedFirst) {
      // As the tab's Stop does.
      setConsumerId("tab-1", null);
      removeActiveConsumer("consumer-1");
    }
    tabStore.getState().closeTab("tab-1");
    expect(topicBrowserStore.getState().topicBrowserTabs.has("tab-1")).toBe(false);
    if (lateBatch) {
      // A stopping consumer sends what it holds; the stop is not waited for on a close.
      (() => {
        const messages = Array.from({ length: 200 }, (_, n) => message({ offset: 1600 + n, value: `late ${n}` }));
        intake.platform.emit(MESSAGES_BATCH, { consumerId: "consumer-1", messages });
        intake.runFrame();
        refs.push(...messages.map((m) => new WeakRef(m)));
      })();
    }
    intake.stop();
    // A weak reference holds its target until the current job ends, and a
    // collection may leave some for the next one: collect a few times, with
    // jobs in between, before judging.
    const reachable = () => refs.filter((ref) => ref.deref() !== undefined);
    for (let round = 0; round < 20 && reachable().length > 0; ++round) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      collectGarbage();
    }
    expect(reachable()).toHaveLength(0);
  });
});
