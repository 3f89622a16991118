import { useEffect, useState } from "react";
import { ActivityLogPanel } from "@/activity-log/ActivityLogPanel";
import { ClusterEditorDialog, HealthMonitor, loadClusters, PasswordPrompt, useClusters, type ClusterRecord } from "@/clusters";
import { ClusterNavigator } from "@/navigator";
import { APP_TOOL_ID, appActivityLog } from "@/activity-log/app-log";
import type { Tab } from "./tabs/tab";
import { tabStore, useTabStore } from "./tabs/tab-store";
import { TabBar } from "./tabs/TabBar";
import { CloseTabConfirm } from "./CloseTabConfirm";
import { ErrorBoundary } from "./ErrorBoundary";
import { TabContent } from "./TabContent";

/** Navigator on the left; tab bar, active view and activity log on the right. */
export function MainLayout() {
  const activeTabId = useTabStore((state) => state.activeTabId);
  const [closing, setClosing] = useState<Tab | null>(null);
  const clusters = useClusters();
  // The edited cluster stays while the dialog fades out, so its title does not change.
  const [editor, setEditor] = useState<{ open: boolean; cluster?: ClusterRecord }>({ open: false });

  useEffect(() => {
    void loadClusters();
  }, []);

  const requestClose = (tab: Tab) => {
    if (tab.hasActiveConsumer) setClosing(tab);
    else tabStore.getState().closeTab(tab.id);
  };

  return (
    <div className="flex min-h-0 flex-1">
      <HealthMonitor />
      <PasswordPrompt />
      <ClusterNavigator
        onAddCluster={() => setEditor({ open: true })}
        onEditCluster={(id) => {
          const cluster = clusters.find((candidate) => candidate.id === id);
          if (cluster) setEditor({ open: true, cluster });
        }}
      />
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
      <ClusterEditorDialog
        isOpen={editor.open}
        editCluster={editor.cluster}
        onClose={() => setEditor((current) => ({ ...current, open: false }))}
        onSaved={() => void loadClusters()}
      />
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
