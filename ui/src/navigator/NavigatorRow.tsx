import { memo, useMemo } from "react";
import { Plus } from "lucide-react";
import { cn } from "@/lib/cn";
import { TreeRow, type TreeNodeProps } from "@/tree";
import type { TreeNode } from "./tree-node";
import { useNodeState } from "./tree-state";

function ActionButtonRow({ node, level, onDoubleClick }: TreeNodeProps<TreeNode>) {
  const { isFocused } = useNodeState(node.id);
  return (
    <div role="none" className="pt-px pr-2" style={{ paddingLeft: level * 12 + 4 }} data-node-id={node.id}>
      <button
        type="button"
        tabIndex={-1}
        className={cn(
          "ml-1 flex h-7 items-center gap-1 rounded-md border border-dashed px-2 text-xs text-muted-foreground hover:bg-accent hover:text-accent-foreground",
          isFocused && "ring-2 ring-ring",
        )}
        onClick={(event) => {
          event.stopPropagation();
          onDoubleClick?.(node);
        }}
      >
        <Plus className="size-3" aria-hidden="true" />
        {node.name}
      </button>
    </div>
  );
}

function NavigatorRowView(props: TreeNodeProps<TreeNode>) {
  const { node, onContextMenu } = props;
  const own = useNodeState(node.id);
  const connecting = node.type === "cluster" && node.metadata.isConnecting === true;
  // A connecting cluster shows the loading spinner too.
  const state = useMemo(() => (connecting && !own.isLoading ? { ...own, isLoading: true } : own), [connecting, own]);

  if (node.type === "actionButton") return <ActionButtonRow {...props} />;
  return (
    <div
      className="contents"
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
        onContextMenu?.(event, node);
      }}
    >
      <TreeRow {...props} state={state} />
    </div>
  );
}

/** The navigator's row: reads its own node's state and hands its children to rows like itself. */
export const NavigatorRow = memo(NavigatorRowView);
