import { useCallback, useMemo, useRef } from "react";
import { ChevronDown, ChevronUp, Terminal } from "lucide-react";
import { useStoreState, useStoreStateEachFrame } from "@/state/store";
import { ActivityLogDetails } from "./ActivityLogDetails";
import { ActivityLogList } from "./ActivityLogList";
import { ActivityLogToolbar } from "./ActivityLogToolbar";
import type { ActivityLogState, ActivityLogStore } from "./store";
import { usePanelOpenState } from "./use-panel-open-state";
import { usePanelResize } from "./use-panel-resize";
import { VisibleEntries } from "./visible";
import "./activity-log.css";

const selectEntries = (state: ActivityLogState) => state.entries;

interface PanelProps {
  toolId: string;
  store: ActivityLogStore;
  defaultHeight?: number;
  minHeight?: number;
  maxHeight?: number;
}

export function ActivityLogPanel({ toolId, store, defaultHeight = 200, minHeight = 100, maxHeight = 500 }: PanelProps) {
  usePanelOpenState(store, toolId);
  const resize = usePanelResize({ defaultHeight, minHeight, maxHeight });
  const isOpen = useStoreState(store, (state) => state.isPanelOpen);
  // Entries arrive in bursts; the panel draws them once a frame, so clicks are answered in between.
  const entries = useStoreStateEachFrame(store, selectEntries);
  const filter = useStoreState(store, (state) => state.filter);
  const searchQuery = useStoreState(store, (state) => state.searchQuery);
  const selectedEntryId = useStoreState(store, (state) => state.selectedEntryId);
  const visibleCache = useRef<VisibleEntries>(null);
  visibleCache.current ??= new VisibleEntries();
  const visible = visibleCache.current.of(entries, filter, searchQuery);
  // The store clears a selection whose entry is dropped, so the entry is looked up only when the selection changes.
  const selected = useMemo(
    () => (selectedEntryId === null ? undefined : store.getState().entries.findNewest((entry) => entry.id === selectedEntryId)),
    [store, selectedEntryId],
  );
  const select = useCallback((entryId: string | null) => store.getState().selectEntry(entryId), [store]);
  const contentId = `activity-log-content-${toolId}`;

  return (
    <div className={`activity-log-panel${resize.isResizing ? " activity-log-panel--resizing" : ""}`}>
      <button
        type="button"
        className="activity-log-panel__header"
        aria-expanded={isOpen}
        aria-controls={contentId}
        onClick={() => store.getState().togglePanel()}
      >
        <Terminal size={14} aria-hidden="true" />
        <span className="activity-log-panel__title">Activity Log</span>
        <span className="activity-log-panel__header-count">
          {entries.length} {entries.length === 1 ? "entry" : "entries"}
        </span>
        {isOpen ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronUp size={14} aria-hidden="true" />}
      </button>
      {isOpen && (
        <div id={contentId} className="activity-log-panel__content" style={{ height: resize.height }}>
          <div
            role="separator"
            aria-orientation="horizontal"
            aria-label="Resize log panel"
            className="activity-log-panel__resize-handle"
            onPointerDown={resize.onPointerDown}
          />
          <ActivityLogToolbar store={store} toolId={toolId} visibleCount={visible.length} total={entries.length} />
          <div className="activity-log-panel__body">
            <ActivityLogList entries={visible} total={entries.length} selectedEntryId={selectedEntryId} onSelect={select} />
            {selected && <ActivityLogDetails entry={selected} onClose={() => select(null)} />}
          </div>
        </div>
      )}
    </div>
  );
}
