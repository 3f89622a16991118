import { createStore, useStoreState } from "@/state/store";

/** What survives closing and reopening a file's tab; the text itself is reloaded from the store. */
export interface QueryEditorViewState {
  readonly selectedLine?: number;
  readonly runError?: string;
  readonly helpOpen: boolean;
  /** The consumers this file started: the only ones its Stop All stops and its result panels show. */
  readonly startedConsumers: ReadonlySet<string>;
}

const initial: QueryEditorViewState = { helpOpen: false, startedConsumers: new Set() };

export const queryEditorStates = createStore<ReadonlyMap<string, QueryEditorViewState>>(() => new Map());

export const editorKey = (clusterId: string, fileId: string) => `${clusterId}:${fileId}`;

export function updateEditorState(key: string, change: Partial<QueryEditorViewState>): void {
  const next = new Map(queryEditorStates.getState());
  next.set(key, { ...(next.get(key) ?? initial), ...change });
  queryEditorStates.setState(next, true);
}

export function editorStateOf(key: string): QueryEditorViewState {
  return queryEditorStates.getState().get(key) ?? initial;
}

export function useEditorState(key: string): QueryEditorViewState {
  return useStoreState(queryEditorStates, (s) => s.get(key) ?? initial);
}

export function recordStartedConsumer(key: string, consumerId: string): void {
  updateEditorState(key, { startedConsumers: new Set([...editorStateOf(key).startedConsumers, consumerId]) });
}
