import { useCallback, useRef } from "react";
import { createStore, useStoreState } from "@/state/store";
import type { TreeNodeState, TreeStateAccessors } from "@/tree";
import { clusterIdOfNode, type TreeNode } from "./tree-node";

/** The navigator's tree state, kept for the whole application so it survives the sidebar's redraws. */
export interface NavigatorTreeState {
  readonly expanded: ReadonlyMap<string, boolean>;
  readonly selected: string | null;
  readonly focused: string | null;
  /** An entry, even an empty list, means the node's children are loaded. */
  readonly children: ReadonlyMap<string, readonly TreeNode[]>;
  readonly loading: ReadonlyMap<string, boolean>;
  readonly error: ReadonlyMap<string, string | null>;
}

export const emptyTreeState: NavigatorTreeState = {
  expanded: new Map(),
  selected: null,
  focused: null,
  children: new Map(),
  loading: new Map(),
  error: new Map(),
};

const withEntry = <V>(map: ReadonlyMap<string, V>, key: string, value: V) => new Map(map).set(key, value);

function withoutClusterKeys<V>(map: ReadonlyMap<string, V>, clusterId: string): ReadonlyMap<string, V> {
  const kept = [...map].filter(([key]) => clusterIdOfNode(key) !== clusterId);
  return kept.length === map.size ? map : new Map(kept);
}

/**
 * Forgets every node of one cluster. Nodes are matched by the cluster part of their id, so neither a
 * cluster whose id begins with this one's nor a topic whose name contains it loses its state.
 */
export function withoutCluster(state: NavigatorTreeState, clusterId: string): NavigatorTreeState {
  const ofCluster = (id: string | null) => id !== null && clusterIdOfNode(id) === clusterId;
  return {
    expanded: withoutClusterKeys(state.expanded, clusterId),
    children: withoutClusterKeys(state.children, clusterId),
    loading: withoutClusterKeys(state.loading, clusterId),
    error: withoutClusterKeys(state.error, clusterId),
    selected: ofCluster(state.selected) ? null : state.selected,
    focused: ofCluster(state.focused) ? null : state.focused,
  };
}

export const navigatorTree = createStore<NavigatorTreeState>(() => emptyTreeState);

const generations = new Map<string, number>();

/** Changes whenever a cluster's tree state is forgotten, so a load that began before can drop its result. */
export function treeGeneration(clusterId: string): number {
  return generations.get(clusterId) ?? 0;
}

const change = (update: (state: NavigatorTreeState) => Partial<NavigatorTreeState>) => navigatorTree.setState(update);

export const treeActions = {
  toggleExpanded: (id: string) => change((state) => ({ expanded: withEntry(state.expanded, id, state.expanded.get(id) !== true) })),
  setExpanded: (id: string, expanded: boolean) =>
    change((state) => (state.expanded.get(id) === expanded ? {} : { expanded: withEntry(state.expanded, id, expanded) })),
  select: (id: string | null) => change(() => ({ selected: id })),
  focus: (id: string | null) => change(() => ({ focused: id })),
  setChildren: (id: string, children: readonly TreeNode[]) => change((state) => ({ children: withEntry(state.children, id, children) })),
  setLoading: (id: string, loading: boolean) =>
    change((state) => (state.loading.get(id) === loading ? {} : { loading: withEntry(state.loading, id, loading) })),
  setError: (id: string, error: string | null) =>
    change((state) => ((state.error.get(id) ?? null) === error ? {} : { error: withEntry(state.error, id, error) })),
  clearClusterData: (clusterId: string) => {
    generations.set(clusterId, treeGeneration(clusterId) + 1);
    navigatorTree.setState((state) => withoutCluster(state, clusterId), true);
  },
  /** Clears the selection and the focus. */
  clearSelection: () => change((state) => (state.selected === null && state.focused === null ? {} : { selected: null, focused: null })),
};

export type TreeActions = typeof treeActions;

export function resetNavigatorTree(): void {
  generations.clear();
  navigatorTree.setState(emptyTreeState, true);
}

const noChildren: readonly TreeNode[] = [];

/** Reads the latest state at each call; the keyboard navigation rebuilds its rows from these. */
export const treeAccessors: TreeStateAccessors<TreeNode> = {
  isExpanded: (id) => navigatorTree.getState().expanded.get(id) === true,
  isSelected: (id) => navigatorTree.getState().selected === id,
  isFocused: (id) => navigatorTree.getState().focused === id,
  isLoading: (id) => navigatorTree.getState().loading.get(id) === true,
  getError: (id) => navigatorTree.getState().error.get(id) ?? null,
  getChildren: (id) => navigatorTree.getState().children.get(id) ?? noChildren,
  hasLoadedChildren: (id) => navigatorTree.getState().children.has(id),
};

/** One node's state as the navigator's state holds it now. */
export function nodeStateOf(state: NavigatorTreeState, id: string): TreeNodeState<TreeNode> {
  return {
    isExpanded: state.expanded.get(id) === true,
    isSelected: state.selected === id,
    isFocused: state.focused === id,
    isLoading: state.loading.get(id) === true,
    error: state.error.get(id) ?? null,
    children: state.children.get(id) ?? noChildren,
    hasLoadedChildren: state.children.has(id),
  };
}

const nodeStateKeys = Object.keys(nodeStateOf(emptyTreeState, "")) as (keyof TreeNodeState<TreeNode>)[];

const sameNodeState = (a: TreeNodeState<TreeNode>, b: TreeNodeState<TreeNode>) => nodeStateKeys.every((key) => a[key] === b[key]);

/**
 * One node's state; the row redraws only when a part of its own node changes. One subscription per
 * row, whose selector hands back the last value while the node's parts are the same.
 */
export function useNodeState(id: string): TreeNodeState<TreeNode> {
  const last = useRef<TreeNodeState<TreeNode> | null>(null);
  const select = useCallback(
    (state: NavigatorTreeState) => {
      const next = nodeStateOf(state, id);
      if (last.current === null || !sameNodeState(last.current, next)) last.current = next;
      return last.current;
    },
    [id],
  );
  return useStoreState(navigatorTree, select);
}
