import { backend } from "@/backend";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { consumerRegistries, removeActiveConsumer, removeConsumerResults } from "@/consumers/registries";
import { cleanupTab, consumerTabIndex, setConsumerId, tabState, topicBrowserStore } from "./store";

export const tabExists = (tabId: string) => tabStore.getState().tabs.some((tab) => tab.id === tabId);

/** Stops the tab's consumer without waiting and empties the tab; for a tab that was closed. */
export function closeTopicBrowserTab(tabId: string, clusterId: string): void {
  const { consumerId } = tabState(tabId);
  if (consumerId) {
    backend.stopConsuming({ clusterId, consumerId }).catch(() => {});
    removeActiveConsumer(consumerId);
    removeConsumerResults(consumerId);
  }
  cleanupTab(tabId);
}

// Only the active tab's view is mounted, so a background tab that closes never unmounts a view; its
// consumer is stopped here instead of running on unseen.
tabStore.subscribe((state, previous) => {
  if (state.tabs === previous.tabs) return;
  const { topicBrowserTabs } = topicBrowserStore.getState();
  for (const tab of previous.tabs) {
    if (topicBrowserTabs.has(tab.id) && !state.tabs.some((open) => open.id === tab.id)) closeTopicBrowserTab(tab.id, tab.clusterId);
  }
});

// Other views (the navigator, the result lists) can stop a tab's consumer too; the tab then shows it stopped
// instead of waiting for messages from a consumer that is gone.
consumerRegistries.subscribe((state, previous) => {
  if (state.activeConsumers === previous.activeConsumers) return;
  for (const [consumerId, tabId] of consumerTabIndex()) {
    if (previous.activeConsumers.has(consumerId) && !state.activeConsumers.has(consumerId)) {
      setConsumerId(tabId, null);
      tabStore.getState().setHasActiveConsumer(tabId, false);
    }
  }
});
