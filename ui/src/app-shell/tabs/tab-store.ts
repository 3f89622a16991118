import { createStore, useStoreState } from "@/state/store";
import { tabOfNode, type OpenableNode, type Tab, type TabMetadata, type TabOpening } from "./tab";

export interface TabState {
  readonly tabs: readonly Tab[];
  readonly activeTabId: string | null;
  /** The cluster group last picked in the tab bar. */
  readonly activeInstanceId: string | null;
}

export const noTabs: TabState = { tabs: [], activeTabId: null, activeInstanceId: null };

// Pure operations --------------------------------------------------------------------------------

/** Re-activates the tab already showing the node, else appends a new one and activates it. */
export function openByIdentity(state: TabState, opening: TabOpening, newId: string): TabState {
  const existing = state.tabs.find((tab) => tab.nodeId === opening.nodeId);
  if (existing) return existing.id === state.activeTabId ? state : { ...state, activeTabId: existing.id };
  return appendTab(state, opening, newId);
}

export function appendTab(state: TabState, opening: TabOpening, newId: string): TabState {
  const { metadata, ...fields } = opening;
  const tab: Tab = {
    id: newId,
    ...fields,
    isDirty: false,
    closable: true,
    hasActiveConsumer: false,
    ...(metadata !== undefined && { metadata }),
  };
  return { ...state, tabs: [...state.tabs, tab], activeTabId: tab.id };
}

export function closeTab(state: TabState, tabId: string): TabState {
  const index = state.tabs.findIndex((tab) => tab.id === tabId);
  if (index < 0) return state;
  const tabs = state.tabs.filter((tab) => tab.id !== tabId);
  if (state.activeTabId !== tabId) return { ...state, tabs };
  const next = tabs[Math.min(index, tabs.length - 1)];
  return { ...state, tabs, activeTabId: next?.id ?? null };
}

export function closeTabsForCluster(state: TabState, clusterId: string): TabState {
  const tabs = state.tabs.filter((tab) => tab.clusterId !== clusterId);
  if (tabs.length === state.tabs.length) return state;
  const activeStays = tabs.some((tab) => tab.id === state.activeTabId);
  return { ...state, tabs, activeTabId: activeStays ? state.activeTabId : (tabs[0]?.id ?? null) };
}

export function reorderTabs(state: TabState, fromIndex: number, toIndex: number): TabState {
  const inRange = (index: number) => Number.isInteger(index) && index >= 0 && index < state.tabs.length;
  if (!inRange(fromIndex) || !inRange(toIndex) || fromIndex === toIndex) return state;
  const tabs = [...state.tabs];
  const [moved] = tabs.splice(fromIndex, 1);
  tabs.splice(toIndex, 0, moved);
  return { ...state, tabs };
}

function changeTab(state: TabState, tabId: string, change: (tab: Tab) => Tab): TabState {
  if (!state.tabs.some((tab) => tab.id === tabId)) return state;
  return { ...state, tabs: state.tabs.map((tab) => (tab.id === tabId ? change(tab) : tab)) };
}

/** A blank title is refused and changes nothing. */
export function renameTab(state: TabState, tabId: string, title: string): TabState {
  const trimmed = title.trim();
  if (trimmed === "") return state;
  return changeTab(state, tabId, (tab) => ({ ...tab, title: trimmed }));
}

export function setHasActiveConsumer(state: TabState, tabId: string, flag: boolean): TabState {
  return changeTab(state, tabId, (tab) => ({ ...tab, hasActiveConsumer: flag }));
}

export function setActiveTab(state: TabState, tabId: string): TabState {
  return state.tabs.some((tab) => tab.id === tabId) ? { ...state, activeTabId: tabId } : state;
}

// The application's tab store -------------------------------------------------------------------

export interface TabStoreState extends TabState {
  openTab(node: OpenableNode): void;
  openTopicBrowser(clusterId: string, topicName: string): void;
  openDashboard(clusterId: string, clusterName: string): void;
  openManage(clusterId: string, clusterName: string): void;
  openQueryFilesOverview(clusterId: string, clusterName: string): void;
  openAlerts(clusterId: string, clusterName: string, metadata?: TabMetadata): void;
  openTriggeredAlerts(clusterId: string, alertId: string, alertName: string): void;
  openQueryFile(clusterId: string, fileId: string, fileName: string): void;
  openResults(clusterId: string, consumerId: string, topic: string): void;
  closeTab(tabId: string): void;
  closeTabsForCluster(clusterId: string): void;
  setActiveTab(tabId: string): void;
  reorderTabs(fromIndex: number, toIndex: number): void;
  /** Tells whether the title was taken; a blank one is not. */
  renameTab(tabId: string, title: string): boolean;
  setHasActiveConsumer(tabId: string, flag: boolean): void;
  setActiveInstance(clusterId: string): void;
  getTabsForCluster(clusterId: string): readonly Tab[];
  hasActiveConsumerInCluster(clusterId: string): boolean;
}

export interface TabStoreOptions {
  readonly newId?: () => string;
  readonly now?: () => number;
}

export function createTabStore(options: TabStoreOptions = {}) {
  const newId = options.newId ?? (() => `tab-${crypto.randomUUID()}`);
  const now = options.now ?? Date.now;
  return createStore<TabStoreState>((set, get) => {
    const apply = (change: (state: TabState) => TabState) => {
      const before = get();
      const after = change(before);
      if (after !== before) set({ tabs: after.tabs, activeTabId: after.activeTabId, activeInstanceId: after.activeInstanceId });
    };
    const open = (opening: TabOpening) => apply((state) => openByIdentity(state, opening, newId()));
    return {
      ...noTabs,
      openTab: (node) => {
        const opening = tabOfNode(node);
        if (opening) open(opening);
      },
      openTopicBrowser: (clusterId, topicName) =>
        apply((state) =>
          appendTab(
            state,
            {
              clusterId,
              nodeId: `topicBrowser:${clusterId}:${topicName}:${now()}`,
              title: topicName,
              icon: "FileText",
              type: "topicBrowser",
              metadata: { topicName },
            },
            newId(),
          ),
        ),
      openDashboard: (clusterId, clusterName) =>
        open({ clusterId, nodeId: `dashboard:${clusterId}`, title: `${clusterName} Dashboard`, icon: "LayoutDashboard", type: "dashboard" }),
      openManage: (clusterId, clusterName) =>
        open({ clusterId, nodeId: `manage:${clusterId}`, title: `${clusterName} Topics`, icon: "Settings", type: "manage" }),
      openQueryFilesOverview: (clusterId, clusterName) =>
        open({
          clusterId,
          nodeId: `queryFilesOverview:${clusterId}`,
          title: `${clusterName} Query Files`,
          icon: "FolderCode",
          type: "queryFilesOverview",
        }),
      openAlerts: (clusterId, clusterName, metadata) =>
        open({
          clusterId,
          nodeId: `alerts:${clusterId}`,
          title: `${clusterName} Alerts`,
          icon: "Bell",
          type: "alerts",
          ...(metadata !== undefined && { metadata }),
        }),
      openTriggeredAlerts: (clusterId, alertId, alertName) =>
        open({
          clusterId,
          nodeId: `triggeredAlerts:${clusterId}:${alertId}`,
          title: `${alertName} - Triggered`,
          icon: "MailOpen",
          type: "triggeredAlerts",
          // The name rides along so the view keeps the one it was opened with when the tab is renamed.
          metadata: { alertId, alertName },
        }),
      openQueryFile: (clusterId, fileId, fileName) =>
        open({ clusterId, nodeId: `queryFile:${clusterId}:${fileId}`, title: fileName, icon: "FileCode", type: "queryEditor", metadata: { fileId } }),
      openResults: (clusterId, consumerId, topic) =>
        open({
          clusterId,
          nodeId: `results:${clusterId}:${consumerId}`,
          title: `Results: ${topic}`,
          icon: "MessageSquare",
          type: "results",
          metadata: { consumerId, topic },
        }),
      closeTab: (tabId) => apply((state) => closeTab(state, tabId)),
      closeTabsForCluster: (clusterId) => apply((state) => closeTabsForCluster(state, clusterId)),
      setActiveTab: (tabId) => apply((state) => setActiveTab(state, tabId)),
      reorderTabs: (fromIndex, toIndex) => apply((state) => reorderTabs(state, fromIndex, toIndex)),
      renameTab: (tabId, title) => {
        const before = get();
        apply((state) => renameTab(state, tabId, title));
        return get() !== before;
      },
      setHasActiveConsumer: (tabId, flag) => apply((state) => setHasActiveConsumer(state, tabId, flag)),
      setActiveInstance: (clusterId) => set({ activeInstanceId: clusterId }),
      getTabsForCluster: (clusterId) => get().tabs.filter((tab) => tab.clusterId === clusterId),
      hasActiveConsumerInCluster: (clusterId) => get().tabs.some((tab) => tab.clusterId === clusterId && tab.hasActiveConsumer),
    };
  });
}

export type TabStore = ReturnType<typeof createTabStore>;

export const tabStore: TabStore = createTabStore();

export function useTabStore<T>(select: (state: TabStoreState) => T): T {
  return useStoreState(tabStore, select);
}
