import { useCallback, useEffect, useMemo, useState } from "react";
import { backend } from "@/backend";
import { browserStats, type BrowserStats, type MessageBuffer } from "./buffer";
import { closeTopicBrowserTab, tabExists } from "./closing";
import { filteredViewCache, loadColumnLayout, registerTopicBrowserTab, type TopicBrowserTabState } from "./store";

export function useFilteredView(tabId: string, tab: TopicBrowserTabState): MessageBuffer {
  return useMemo(() => filteredViewCache.view(tabId, tab.messages, tab.filters), [tabId, tab.messages, tab.filters]);
}

export function useBrowserStats(tab: TopicBrowserTabState, filtered: MessageBuffer): BrowserStats {
  return useMemo(() => browserStats(tab.messages, filtered, tab.totalReceived), [tab.messages, filtered, tab.totalReceived]);
}

/** Registers the tab while its view is mounted; cleans it up only when the tab itself is gone, not on a tab switch. */
export function useTabLifecycle(tabId: string, clusterId: string, topicName: string): void {
  useEffect(() => {
    registerTopicBrowserTab(tabId);
    loadColumnLayout(tabId, clusterId, topicName);
    return () => {
      if (!tabExists(tabId)) closeTopicBrowserTab(tabId, clusterId);
    };
  }, [tabId, clusterId, topicName]);
}

export interface TopicFacts {
  readonly partitionCount: number | null;
  readonly compacted: boolean;
}

export function useTopicFacts(clusterId: string, topicName: string, isConnected: boolean): TopicFacts {
  const [facts, setFacts] = useState<TopicFacts>({ partitionCount: null, compacted: false });
  useEffect(() => {
    if (!isConnected) return;
    let current = true;
    backend.getTopicDetails({ clusterId, topicName }).then(
      (details) => {
        if (!current) return;
        const policy = details.config?.["cleanup.policy"] ?? "";
        setFacts({ partitionCount: details.partitions.length, compacted: policy.includes("compact") });
      },
      (error: unknown) => console.error("Failed to load topic details:", error),
    );
    return () => {
      current = false;
    };
  }, [clusterId, topicName, isConnected]);
  return facts;
}

/** The clipboard may be missing outside a secure context; that is a failure like any other. */
export const writeClipboard = (text: string) => Promise.resolve().then(() => navigator.clipboard.writeText(text));

/** Which button shows its copy confirmation, for 2,000 ms. */
export function useCopyConfirmation(): [string | null, (id: string, text: string) => void] {
  const [copied, setCopied] = useState<string | null>(null);
  useEffect(() => {
    if (copied === null) return;
    const timer = setTimeout(() => setCopied(null), 2000);
    return () => clearTimeout(timer);
  }, [copied]);
  const copy = useCallback((id: string, text: string) => {
    writeClipboard(text).then(
      () => setCopied(id),
      (error: unknown) => console.error("Failed to copy:", error),
    );
  }, []);
  return [copied, copy];
}
