import { useEffect, useState } from "react";
import { ActivityLogPanel } from "@/activity-log/ActivityLogPanel";
import { APP_TOOL_ID, appActivityLog } from "@/activity-log/app-log";
import { useBackendEvents } from "@/events/use-backend-events";
import type { Tab } from "./tabs/tab";
import { tabStore } from "./tabs/tab-store";
import { TabBar } from "./tabs/TabBar";
import { CloseTabConfirm } from "./CloseTabConfirm";
import { loadClusters } from "./load-clusters";
import { NavigatorPlaceholder } from "./NavigatorPlaceholder";
import { TabContent } from "./TabContent";

/** Navigator on the left; tab bar, active view and activity log on the right. Mounted once for the page's life. */
export function MainLayout() {
  useBackendEvents();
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
        <main className="min-h-0 flex-1 overflow-auto">
          <TabContent />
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
