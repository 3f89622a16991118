import { useEffect } from "react";
import { readStored, writeStored } from "@/state/local-storage";
import type { ActivityLogStore } from "./store";

export function panelOpenKey(toolId: string): string {
  return `activityLog.${toolId}.panelOpen`;
}

/** Restores the panel's open state, writes every later change back, and toggles it on Ctrl+`. */
export function usePanelOpenState(store: ActivityLogStore, toolId: string): void {
  useEffect(() => {
    const key = panelOpenKey(toolId);
    const stored = readStored(key);
    if (stored !== null) store.getState().setPanelOpen(stored === "true");
    return store.subscribe((state, previous) => {
      if (state.isPanelOpen !== previous.isPanelOpen) writeStored(key, String(state.isPanelOpen));
    });
  }, [store, toolId]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!event.ctrlKey || event.altKey || event.metaKey) return;
      if (event.key !== "`" && event.code !== "Backquote") return;
      event.preventDefault();
      store.getState().togglePanel();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [store]);
}
