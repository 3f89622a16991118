import { tabStore } from "@/app-shell/tabs/tab-store";
import { editorKey } from "@/query/editor/editor-state";
import { createStore, useStoreState } from "@/state/store";

export interface RememberedSize {
  readonly height: number;
  readonly expanded: boolean;
}

/**
 * What a file's result panels keep while the file's tab is open: the editor is mounted only while its tab is
 * shown, and a panel that comes back must come back as the user left it.
 */
export interface PanelMemory {
  /** Per consumer id, the last content height and expansion a panel reported. */
  readonly sizes: ReadonlyMap<string, RememberedSize>;
  /** The consumer ids whose panel the user hid, and their topics. */
  readonly hidden: ReadonlyMap<string, string>;
}

const blank: PanelMemory = { sizes: new Map(), hidden: new Map() };

/** By editor key (cluster and file). */
export const panelMemories = createStore<ReadonlyMap<string, PanelMemory>>(() => new Map());

export const panelMemoryOf = (key: string): PanelMemory => panelMemories.getState().get(key) ?? blank;

function change(key: string, update: (memory: PanelMemory) => PanelMemory): void {
  const before = panelMemoryOf(key);
  const after = update(before);
  if (after !== before) panelMemories.setState(new Map(panelMemories.getState()).set(key, after), true);
}

export function rememberSize(key: string, consumerId: string, size: RememberedSize): void {
  change(key, (memory) => {
    const before = memory.sizes.get(consumerId);
    if (before?.height === size.height && before.expanded === size.expanded) return memory;
    return { ...memory, sizes: new Map(memory.sizes).set(consumerId, size) };
  });
}

export function hidePanel(key: string, consumerId: string, topic: string): void {
  change(key, (memory) => ({ ...memory, hidden: new Map(memory.hidden).set(consumerId, topic) }));
}

export function showPanel(key: string, consumerId: string): void {
  change(key, (memory) => {
    if (!memory.hidden.has(consumerId)) return memory;
    const hidden = new Map(memory.hidden);
    hidden.delete(consumerId);
    return { ...memory, hidden };
  });
}

export function showAllPanels(key: string): void {
  change(key, (memory) => (memory.hidden.size === 0 ? memory : { ...memory, hidden: new Map() }));
}

export function usePanelMemory(key: string): PanelMemory {
  return useStoreState(panelMemories, (state) => state.get(key) ?? blank);
}

// Closing a file's tab ends what its panels kept; a background tab closes without its editor mounted.
tabStore.subscribe((state, previous) => {
  if (state.tabs === previous.tabs) return;
  let left: Map<string, PanelMemory> | null = null;
  for (const tab of previous.tabs) {
    const fileId = tab.type === "queryEditor" ? tab.metadata?.fileId : undefined;
    if (fileId === undefined || state.tabs.some((open) => open.id === tab.id)) continue;
    const key = editorKey(tab.clusterId, fileId);
    if (!panelMemories.getState().has(key)) continue;
    left ??= new Map(panelMemories.getState());
    left.delete(key);
  }
  if (left) panelMemories.setState(left, true);
});
