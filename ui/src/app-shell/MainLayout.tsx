import { useEffect, useState } from "react";
import { ActivityLogPanel } from "@/activity-log/ActivityLogPanel";
import { APP_TOOL_ID, appActivityLog } from "@/activity-log/app-log";
import type { Tab } from "./tabs/tab";
import { tabStore, useTabStore } from "./tabs/tab-store";
import { TabBar } from "./tabs/TabBar";
import { CloseTabConfirm } from "./CloseTabConfirm";
import { ErrorBoundary } from "./ErrorBoundary";
import { loadClusters } from "./load-clusters";
import { NavigatorPlaceholder } from "./NavigatorPlaceholder";
import { TabContent } from "./TabContent";

/** Navigator on the left; tab bar, active view and activity log on the right. */
export function MainLayout() {
  const activeTabId = useTabStore((state) => state.activeTabId);
  const [closing, setClosing] = useState<Tab | null>(null);

  useEffect(() => {
    void loadClusters();
  }, []);

  const requestClose = (tab: Tab) => {
    if (tab.hasActiveConsumer) setClosing(tab);
    else tabStore.getState().closeTab(tab.id);
  };

  return (
    <div className="flex min-h-0 flex-1">
      <NavigatorPlaceholder />
      <div className="flex min-w-0 flex-1 flex-col">
        <TabBar onRequestClose={requestClose} />
        <main className="flex min-h-0 flex-1 flex-col overflow-auto">
          {/* A failing view keeps the tab bar, so its tab can still be closed; another tab starts afresh. */}
          <ErrorBoundary key={activeTabId ?? "none"}>
            <TabContent />
          </ErrorBoundary>
        </main>
        <ActivityLogPanel toolId={APP_TOOL_ID} store={appActivityLog} />
      </div>
      <CloseTabConfirm
        tab={closing}
        onConfirm={(tab) => {
          tabStore.getState().closeTab(tab.id);
          setClosing(null);
        }}
        onCancel={() => setClosing(null)}
      />
    </div>
  );
}
