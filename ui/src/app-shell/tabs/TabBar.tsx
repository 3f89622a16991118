import { useLayoutEffect, useMemo, useRef, useState, type RefObject, type WheelEvent } from "react";
import { useClusters, useConnectionStates } from "@/clusters/cluster-store";
import { TreeContextMenu } from "@/tree";
import type { Tab } from "./tab";
import { displayedGroup, reorderWithin, tabGroups, type TabGroup } from "./tab-groups";
import { tabStore, useTabStore } from "./tab-store";
import { GroupStrip } from "./GroupStrip";
import { scrollLeftShowing } from "./strip-scroll";
import { TabItem } from "./TabItem";

interface Menu {
  readonly tab: Tab;
  readonly x: number;
  readonly y: number;
}

/** Keeps the active tab in view, also one that was just opened at the far end of a full strip. */
function useActiveTabInView(strip: RefObject<HTMLDivElement | null>, activeTabId: string | null, tabCount: number) {
  useLayoutEffect(() => {
    const element = strip.current;
    const tab = [...(element?.children ?? [])].find((child) => child instanceof HTMLElement && child.dataset.tabId === activeTabId);
    if (!element || !(tab instanceof HTMLElement)) return;
    element.scrollLeft = scrollLeftShowing({ scrollLeft: element.scrollLeft, width: element.clientWidth }, { left: tab.offsetLeft, width: tab.offsetWidth });
  }, [strip, activeTabId, tabCount]);
}

// The strip scrolls with the wheel instead of a scrollbar: a scrollbar, even an invisible overlay one,
// would lie over the lower part of every tab and take its clicks.
function scrollSideways(event: WheelEvent<HTMLDivElement>) {
  if (event.deltaX === 0 && event.deltaY !== 0) event.currentTarget.scrollLeft += event.deltaY;
}

export function TabBar({ onRequestClose }: { onRequestClose(tab: Tab): void }) {
  const tabs = useTabStore((state) => state.tabs);
  const activeTabId = useTabStore((state) => state.activeTabId);
  const activeInstanceId = useTabStore((state) => state.activeInstanceId);
  const clusters = useClusters();
  const connectionStates = useConnectionStates();
  const [renamingId, setRenamingId] = useState<string | null>(null);
  const [drag, setDrag] = useState<{ from: number; over: number | null } | null>(null);
  const [menu, setMenu] = useState<Menu | null>(null);
  const strip = useRef<HTMLDivElement>(null);

  const groups = useMemo(() => tabGroups(tabs, clusters, connectionStates), [tabs, clusters, connectionStates]);
  const activeTab = tabs.find((tab) => tab.id === activeTabId);
  const shown = displayedGroup(groups, activeInstanceId, activeTab);
  const shownTabs = shown ? shown.tabs : tabs;
  const colorOf = (tab: Tab) => clusters.find((cluster) => cluster.id === tab.clusterId)?.color || undefined;
  useActiveTabInView(strip, activeTabId, shownTabs.length);

  if (tabs.length === 0) return null;

  const chooseGroup = (group: TabGroup) => {
    const store = tabStore.getState();
    store.setActiveInstance(group.cluster.id);
    if (activeTab?.clusterId !== group.cluster.id) store.setActiveTab(group.tabs[0].id);
  };

  const drop = (toShown: number) => {
    if (drag) {
      const move = reorderWithin(tabs, shownTabs, drag.from, toShown);
      if (move) tabStore.getState().reorderTabs(...move);
    }
    setDrag(null);
  };

  return (
    <div className="shrink-0 border-b border-border bg-muted/30">
      {groups.length > 1 && <GroupStrip groups={groups} shownClusterId={shown?.cluster.id ?? null} onChoose={chooseGroup} />}
      <div
        ref={strip}
        role="tablist"
        className="relative flex overflow-x-auto [scrollbar-width:none] [&::-webkit-scrollbar]:hidden"
        onWheel={scrollSideways}
      >
        {shownTabs.map((tab, index) => (
          <TabItem
            key={tab.id}
            tab={tab}
            active={tab.id === activeTabId}
            color={colorOf(tab)}
            renaming={tab.id === renamingId}
            dragging={drag?.from === index}
            dragOver={drag !== null && drag.over === index && drag.from !== index}
            onActivate={() => tabStore.getState().setActiveTab(tab.id)}
            onStartRename={() => setRenamingId(tab.id)}
            onFinishRename={(title) => {
              if (title !== null) tabStore.getState().renameTab(tab.id, title);
              setRenamingId(null);
            }}
            onRequestClose={() => onRequestClose(tab)}
            onContextMenu={(event) => {
              event.preventDefault();
              setMenu({ tab, x: event.clientX, y: event.clientY });
            }}
            onDragStart={(event) => {
              event.dataTransfer.effectAllowed = "move";
              event.dataTransfer.setData("text/plain", tab.id);
              setDrag({ from: index, over: null });
            }}
            onDragOver={(event) => {
              if (!drag) return;
              event.preventDefault();
              if (drag.over !== index) setDrag({ ...drag, over: index });
            }}
            onDragLeave={() => drag && setDrag({ ...drag, over: null })}
            onDrop={(event) => {
              event.preventDefault();
              drop(index);
            }}
            onDragEnd={() => setDrag(null)}
          />
        ))}
      </div>
      {menu && (
        <TreeContextMenu
          x={menu.x}
          y={menu.y}
          onClose={() => setMenu(null)}
          items={[
            { id: "rename", label: "Rename", onClick: () => setRenamingId(menu.tab.id) },
            ...(menu.tab.closable ? [{ id: "close", label: "Close Tab", onClick: () => onRequestClose(menu.tab) }] : []),
          ]}
        />
      )}
    </div>
  );
}
