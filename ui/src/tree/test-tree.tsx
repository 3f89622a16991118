// A small caller of the tree for tests: it keeps each node's state the way the navigator does.
import { createContext, useCallback, useContext, useMemo, useRef, useState } from "react";
import { vi } from "vitest";
import { TreeRow, type TreeNodeProps } from "./TreeRow";
import { TreeView } from "./TreeView";
import type { TreeNodeBase, TreeNodeState, TreeStateAccessors } from "./types";
import { useTreeNavigation } from "./use-tree-navigation";

export type Node = TreeNodeBase;

export function node(id: string, hasChildren = false, type = "topic"): Node {
  return { id, type, name: id, hasChildren, icon: type };
}

export const emptyState: TreeNodeState<Node> = {
  isExpanded: false,
  isSelected: false,
  isFocused: false,
  isLoading: false,
  error: null,
  children: [],
  hasLoadedChildren: false,
};

export interface TestTreeOptions {
  roots: Node[];
  /** Children that loadChildren stores, by parent id; a text is a load failure. */
  loadable?: Record<string, Node[] | string>;
  /** Children present from the start, by parent id. */
  loaded?: Record<string, Node[]>;
  expanded?: string[];
  focused?: string;
  withDoubleClick?: boolean;
}

const States = createContext<Record<string, TreeNodeState<Node>>>({});

function Row(props: TreeNodeProps<Node>) {
  const state = useContext(States)[props.node.id] ?? emptyState;
  return <TreeRow {...props} state={state} />;
}

export function createTestTree(options: TestTreeOptions) {
  const onSelect = vi.fn<(node: Node) => void>();
  const onDoubleClick = vi.fn<(node: Node) => void>();
  const loads: string[] = [];
  let current: Record<string, TreeNodeState<Node>> = {};

  function initialStates() {
    const states: Record<string, TreeNodeState<Node>> = {};
    for (const [id, children] of Object.entries(options.loaded ?? {})) {
      states[id] = { ...emptyState, children, hasLoadedChildren: true };
    }
    for (const id of options.expanded ?? []) states[id] = { ...(states[id] ?? emptyState), isExpanded: true };
    if (options.focused) states[options.focused] = { ...(states[options.focused] ?? emptyState), isFocused: true };
    return states;
  }

  function TestTree() {
    const [states, setStates] = useState(initialStates);
    current = states;
    const latest = useRef(states);
    latest.current = states;

    const update = useCallback((id: string, change: (state: TreeNodeState<Node>) => Partial<TreeNodeState<Node>>) => {
      setStates((all) => {
        const before = all[id] ?? emptyState;
        return { ...all, [id]: { ...before, ...change(before) } };
      });
    }, []);

    const accessors = useMemo<TreeStateAccessors<Node>>(() => {
      const of = (id: string) => latest.current[id] ?? emptyState;
      return {
        isExpanded: (id) => of(id).isExpanded,
        isSelected: (id) => of(id).isSelected,
        isFocused: (id) => of(id).isFocused,
        isLoading: (id) => of(id).isLoading,
        getError: (id) => of(id).error,
        getChildren: (id) => of(id).children,
        hasLoadedChildren: (id) => of(id).hasLoadedChildren,
      };
    }, []);

    const onExpand = useCallback((id: string) => update(id, (state) => ({ isExpanded: !state.isExpanded })), [update]);
    const setFocused = useCallback(
      (id: string) =>
        setStates((all) =>
          Object.fromEntries(
            [...new Set([...Object.keys(all), id])].map((key) => {
              const state = all[key] ?? emptyState;
              const isFocused = key === id;
              return [key, state.isFocused === isFocused ? state : { ...state, isFocused }];
            }),
          ),
        ),
      [],
    );
    const loadChildren = useCallback(
      async (parent: Node) => {
        loads.push(parent.id);
        update(parent.id, () => ({ isLoading: true }));
        await Promise.resolve();
        const result = options.loadable?.[parent.id] ?? [];
        if (typeof result === "string") update(parent.id, () => ({ isLoading: false, error: result }));
        else update(parent.id, () => ({ isLoading: false, children: result, hasLoadedChildren: true }));
      },
      [update],
    );
    const doubleClick = options.withDoubleClick ? onDoubleClick : undefined;

    const { containerRef } = useTreeNavigation({
      nodes: options.roots,
      stateAccessors: accessors,
      onSelect,
      onExpand,
      onDoubleClick: doubleClick,
      loadChildren,
      setFocused,
    });

    return (
      <States.Provider value={states}>
        <TreeView title="Clusters" isEmpty={options.roots.length === 0} containerRef={containerRef} onAdd={() => {}}>
          {options.roots.map((root) => (
            <Row
              key={root.id}
              node={root}
              level={0}
              iconMap={{}}
              onSelect={onSelect}
              onExpand={onExpand}
              onDoubleClick={doubleClick}
              loadChildren={loadChildren}
              NodeComponent={Row}
            />
          ))}
        </TreeView>
      </States.Provider>
    );
  }

  return {
    TestTree,
    onSelect,
    onDoubleClick,
    loads,
    focusedId: () => Object.entries(current).find(([, state]) => state.isFocused)?.[0],
    isExpanded: (id: string) => current[id]?.isExpanded ?? false,
  };
}
