import { useCallback, useMemo, useRef, useState } from "react";
import { FileText } from "lucide-react";
import { PulsingDot } from "@/components";
import { ColumnPanel } from "./ColumnPanel";
import { visibleColumns } from "./columns";
import { ConsumerControls } from "./ConsumerControls";
import { exportMessages, type ExportFormat } from "./export";
import { FilterBar } from "./FilterBar";
import { FilterPanel } from "./FilterPanel";
import { useBrowserStats, useFilteredView, useTabLifecycle, useTopicFacts } from "./hooks";
import { MessageList } from "./MessageList";
import { BufferFullBanner, StatusLine } from "./StatusLine";
import { updateSettings, useTopicBrowserTab, type ConsumerSettings } from "./store";
import { useConsumerActions } from "./use-consumer-actions";

export interface TopicBrowserProps {
  readonly tabId: string;
  readonly clusterId: string;
  readonly topicName: string;
  readonly isConnected: boolean;
}

function EmptyList({ live, hasMessages }: { live: boolean; hasMessages: boolean }) {
  return (
    <div className="flex flex-1 items-center justify-center gap-2 text-sm text-muted-foreground">
      {live && <PulsingDot />}
      {live ? "Waiting for messages..." : hasMessages ? "No messages match current filters" : "Start consumer to receive messages"}
    </div>
  );
}

export function TopicBrowser({ tabId, clusterId, topicName, isConnected }: TopicBrowserProps) {
  useTabLifecycle(tabId, clusterId, topicName);
  const tab = useTopicBrowserTab(tabId);
  const filtered = useFilteredView(tabId, tab);
  const stats = useBrowserStats(tab, filtered);
  const columns = useMemo(() => visibleColumns(tab.columns), [tab.columns]);
  const facts = useTopicFacts(clusterId, topicName, isConnected);
  const [panel, setPanel] = useState<"filters" | "columns" | null>(null);
  const [following, setFollowing] = useState(true);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [exporting, setExporting] = useState(false);
  const scrollerRef = useRef<HTMLElement | null>(null);

  const freshList = useCallback(() => {
    setExpanded(new Set());
    setFollowing(true);
  }, []);
  const actions = useConsumerActions(tabId, clusterId, topicName, freshList);
  const running = tab.consumerId !== null;

  const expandedRef = useRef(expanded);
  expandedRef.current = expanded;
  const toggleRow = useCallback((key: string) => {
    const next = new Set(expandedRef.current);
    if (!next.delete(key)) {
      next.add(key);
      setFollowing(false);
    }
    setExpanded(next);
  }, []);

  const changeSettings = useCallback((settings: ConsumerSettings) => updateSettings(tabId, settings), [tabId]);
  const openFilters = useCallback(() => setPanel("filters"), []);
  const openColumns = useCallback(() => setPanel("columns"), []);

  const exportAs = async (format: ExportFormat) => {
    setExporting(true);
    try {
      await exportMessages({ messages: filtered.toNewestFirst(), topicName, format });
    } catch (error) {
      console.error("Export failed:", error);
    } finally {
      setExporting(false);
    }
  };

  if (!isConnected) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-2 text-muted-foreground">
        <FileText className="size-10" />
        <p className="text-sm">Connect to cluster to browse topic</p>
      </div>
    );
  }

  return (
    <div className="relative flex h-full min-h-0 flex-col">
      <div className="flex items-start gap-3 border-b px-3 py-2">
        <div className="flex shrink-0 items-center gap-1.5 pt-1.5">
          <FileText className="size-4 text-muted-foreground" />
          <span className="font-semibold">{topicName}</span>
        </div>
        <ConsumerControls
          settings={tab.settings}
          onSettingsChange={changeSettings}
          isRunning={running}
          isStarting={actions.starting}
          partitionCount={facts.partitionCount}
          onStart={actions.start}
          onStop={actions.stop}
        />
        {actions.error && (
          <span className="max-w-[200px] truncate pt-1.5 text-sm text-destructive" title={actions.error} role="alert">
            {actions.error}
          </span>
        )}
      </div>
      <FilterBar tabId={tabId} onOpenDialog={openFilters} />
      <StatusLine
        stats={stats}
        running={running}
        paused={tab.paused}
        following={following}
        exporting={exporting}
        onColumns={openColumns}
        onExport={exportAs}
        onFollow={() => {
          setFollowing(true);
          scrollerRef.current?.scrollTo({ top: 0, behavior: "smooth" });
        }}
        onClear={actions.clear}
      />
      {tab.paused && <BufferFullBanner buffered={stats.buffered} onResume={actions.resume} />}
      {filtered.length === 0 ? (
        <EmptyList live={running && !tab.paused} hasMessages={stats.buffered > 0} />
      ) : (
        <MessageList
          tabId={tabId}
          messages={filtered}
          columns={columns}
          compacted={facts.compacted}
          expanded={expanded}
          onToggleRow={toggleRow}
          following={following}
          onFollowingChange={setFollowing}
          scrollerRef={scrollerRef}
          onConfigureColumns={openColumns}
        />
      )}
      <FilterPanel tabId={tabId} open={panel === "filters"} onClose={() => setPanel(null)} />
      <ColumnPanel tabId={tabId} clusterId={clusterId} topicName={topicName} open={panel === "columns"} onClose={() => setPanel(null)} />
    </div>
  );
}
