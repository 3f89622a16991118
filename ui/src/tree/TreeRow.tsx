import { memo, type ComponentType, type MouseEvent, type ReactNode } from "react";
import { AlertCircle, ChevronDown, ChevronRight, Folder, Loader2 } from "lucide-react";
import { cn } from "@/lib/cn";
import type { TreeIcon, TreeIconMap, TreeNodeBase, TreeNodeState } from "./types";
import { isExpandable } from "./visible-rows";

/** Marks an element inside a row (such as its actions button) over which the row shows no hover. */
export const ROW_MENU_TRIGGER = "data-tree-row-menu";

export interface TreeRowCallbacks<N extends TreeNodeBase> {
  readonly iconMap: TreeIconMap;
  readonly onSelect: (node: N) => void;
  /** Toggles the node's expanded flag. */
  readonly onExpand: (id: string) => void;
  readonly onDoubleClick?: (node: N) => void;
  /** Handed on to child rows; the caller's row wrapper attaches it. */
  readonly onContextMenu?: (event: MouseEvent, node: N) => void;
  /** Stores the node's children and returns when done. */
  readonly loadChildren?: (node: N) => Promise<void>;
  readonly renderPrefix?: (node: N) => ReactNode;
  readonly renderIcon?: (node: N, expanded: boolean) => ReactNode;
  readonly renderBadge?: (node: N) => ReactNode;
  readonly renderMeta?: (node: N) => ReactNode;
  readonly getNodeClassName?: (node: N) => string | undefined;
  readonly shouldHideChevron?: (node: N, level: number) => boolean;
  readonly getIconSize?: (node: N, level: number) => number;
  readonly FallbackIcon?: TreeIcon;
  /** Draws child rows: the caller's wrapper, so each child reads its own state. */
  readonly NodeComponent?: ComponentType<TreeNodeProps<N>>;
}

/** What a child row receives: everything but its state, which its wrapper looks up. */
export interface TreeNodeProps<N extends TreeNodeBase> extends TreeRowCallbacks<N> {
  readonly node: N;
  readonly level: number;
}

export interface TreeRowProps<N extends TreeNodeBase> extends TreeNodeProps<N> {
  readonly state: TreeNodeState<N>;
}

function TreeRowView<N extends TreeNodeBase>(props: TreeRowProps<N>) {
  const { state, ...childProps } = props;
  const { node, level, iconMap, onSelect, onExpand, onDoubleClick, loadChildren } = props;
  const { renderPrefix, renderIcon, renderBadge, renderMeta, getNodeClassName, NodeComponent } = props;
  const expandable = isExpandable(node, state.children);
  const expanded = expandable && state.isExpanded;
  const hideChevron = props.shouldHideChevron?.(node, level) ?? false;
  const iconSize = props.getIconSize?.(node, level) ?? 16;
  const Icon = iconMap[node.icon] ?? iconMap[node.type] ?? props.FallbackIcon ?? Folder;
  const icon = renderIcon?.(node, expanded) ?? <Icon size={iconSize} className="text-muted-foreground" />;

  const toggle = async (event: MouseEvent) => {
    event.stopPropagation();
    if (!expandable) return;
    if (!state.isExpanded && !state.hasLoadedChildren && loadChildren) await loadChildren(node);
    onExpand(node.id);
  };

  const chevronSlot = (content: ReactNode) => (
    <span className="flex size-5 shrink-0 items-center justify-center" data-tree-chevron="" onClick={toggle}>
      {content}
    </span>
  );
  const spinner = <Loader2 className="size-4 animate-spin text-muted-foreground" />;
  let chevron: ReactNode = null;
  if (!hideChevron) {
    if (state.isLoading) chevron = chevronSlot(spinner);
    else if (expandable) chevron = chevronSlot(expanded ? <ChevronDown className="size-4" /> : <ChevronRight className="size-4" />);
    else chevron = <span className="invisible size-5 shrink-0" aria-hidden="true" />;
  } else if (state.isLoading) {
    chevron = chevronSlot(spinner);
  }

  return (
    <div
      role="treeitem"
      aria-label={node.name}
      aria-level={level + 1}
      aria-expanded={expandable ? expanded : undefined}
      aria-selected={state.isSelected}
      tabIndex={-1}
      data-node-id={node.id}
      // The gap above the row is padding, not margin: a margin would collapse out of the row's box, and the
      // windowed list, which measures that box, would place the rows a pixel apart from where they lie.
      className="pt-px outline-none"
    >
      <div
        className={cn(
          "mx-1 flex min-h-8 cursor-default select-none items-center gap-1 rounded-md pr-2 text-sm",
          // Written out in full so the style scanner finds it; the attribute is ROW_MENU_TRIGGER.
          "[&:not(:has([data-tree-row-menu]:hover))]:hover:bg-accent",
          expanded && "bg-muted/50",
          state.isSelected && "bg-primary/15",
          state.isFocused && "ring-2 ring-ring ring-inset",
          getNodeClassName?.(node),
        )}
        style={{ paddingLeft: level * 12 + 4 }}
        onClick={(event) => {
          event.stopPropagation();
          onSelect(node);
        }}
        onDoubleClick={(event) => {
          event.stopPropagation();
          onDoubleClick?.(node);
        }}
      >
        {chevron}
        {renderPrefix?.(node)}
        <span
          className="flex shrink-0 items-center justify-center"
          style={{ width: iconSize + 4, height: iconSize + 4 }}
        >
          {icon}
        </span>
        {/* Sized by its text, so a trailing meta that grows into the rest gives way before the name. */}
        <span className="min-w-0 flex-auto truncate" title={node.name}>
          {node.name}
        </span>
        {renderBadge?.(node)}
        {renderMeta?.(node)}
        {state.error !== null && (
          <span title={state.error} className="flex shrink-0" data-tree-error="">
            <AlertCircle className="size-3.5 text-red-500" aria-label={state.error} />
          </span>
        )}
      </div>
      {expanded && (
        <div role="group">
          {NodeComponent &&
            state.children.map((child) => <NodeComponent key={child.id} {...childProps} node={child} level={level + 1} />)}
        </div>
      )}
    </div>
  );
}

/** One row of the tree; drawn again only when one of its inputs changed. */
export const TreeRow = memo(TreeRowView) as typeof TreeRowView;
