import { memo, type CSSProperties } from "react";
import { queryFilesSource, useQueryFilesAndAlertsVersion } from "@/clusters/query-files-and-alerts";
import { TreeContextMenu, TreeView, WindowedRows, type TreeRowCallbacks, type VisibleRow } from "@/tree";
import { ConfirmationDialog } from "./ConfirmationDialog";
import { NavigatorInputsContext } from "./navigator-context";
import { NavigatorRow } from "./NavigatorRow";
import { useFocusedId, useNavigatorRows } from "./navigator-rows";
import { clusterIdOfNode, type TreeNode } from "./tree-node";
import { useNavigator } from "./use-navigator";

export interface ClusterNavigatorProps {
  readonly onAddCluster: () => void;
  readonly onEditCluster: (clusterId: string) => void;
}

/** A light tint of the cluster's colour behind its rows, and a bar of the full colour at the left. */
function blockStyle(color: string | undefined): CSSProperties | undefined {
  return color ? { backgroundColor: `${color}15`, boxShadow: `inset 4px 0 0 ${color}` } : undefined;
}

interface BlockRowProps {
  readonly row: VisibleRow<TreeNode>;
  readonly color: string | undefined;
  readonly firstCluster: boolean;
  readonly callbacks: TreeRowCallbacks<TreeNode>;
}

/**
 * One row inside its cluster's block: every row of the block carries the tint, and the cluster's own row
 * begins the block (with the separator line above every block but the first). Drawn again only when
 * its row changes, not each time the list scrolls.
 */
const BlockRow = memo(function BlockRow({ row, color, firstCluster, callbacks }: BlockRowProps) {
  const opensBlock = row.level === 0;
  return (
    <div
      className={opensBlock && !firstCluster ? "border-t" : undefined}
      style={blockStyle(color)}
      data-cluster-block={opensBlock ? row.node.metadata.clusterId : undefined}
      data-tree-level={row.level}
    >
      <NavigatorRow node={row.node} level={row.level} {...callbacks} />
    </div>
  );
});

/** The "Clusters" sidebar: the saved clusters and, under a connected one, its categories and items. */
export function ClusterNavigator({ onAddCluster, onEditCluster }: ClusterNavigatorProps) {
  const navigator = useNavigator(onEditCluster);
  const { roots, rowCallbacks, bodyRef, scrollParent, loader, connection, menu, closeMenu, confirm, setConfirm, rename, setRename } = navigator;
  useQueryFilesAndAlertsVersion();
  const rows = useNavigatorRows(roots);
  const focusedId = useFocusedId();
  const colors = new Map(roots.map((root) => [root.metadata.clusterId, root.metadata.color]));
  const firstClusterId = roots[0]?.metadata.clusterId;
  const RenameDialog = queryFilesSource().RenameDialog;

  return (
    <NavigatorInputsContext.Provider value={navigator.getInputs}>
      <TreeView
        title="Clusters"
        isEmpty={roots.length === 0}
        emptyMessage="No clusters configured"
        emptyActionLabel="Add your first cluster"
        onAdd={onAddCluster}
        addTitle="Add Cluster"
        onRefresh={() => void loader.handleRefresh()}
        containerRef={bodyRef}
        contextMenu={menu && <TreeContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={closeMenu} />}
      >
        <WindowedRows
          rows={rows}
          rowKey={(row) => row.node.id}
          scrollParent={scrollParent}
          keepInView={focusedId}
          renderRow={(row) => {
            const clusterId = clusterIdOfNode(row.node.id);
            return (
              <BlockRow
                row={row}
                color={clusterId === undefined ? undefined : colors.get(clusterId)}
                firstCluster={clusterId === firstClusterId}
                callbacks={rowCallbacks}
              />
            );
          }}
        />
      </TreeView>
      <ConfirmationDialog
        confirm={confirm}
        onConfirm={() => {
          confirm?.onConfirm();
          setConfirm(null);
        }}
        onCancel={() => setConfirm(null)}
      />
      {RenameDialog && (
        <RenameDialog
          isOpen={rename !== null}
          currentName={rename?.currentName ?? ""}
          onRename={(newName) => rename?.onRename(newName) ?? false}
          onClose={() => setRename(null)}
        />
      )}
      <ConfirmationDialog confirm={connection.pendingConfirm} onConfirm={connection.handleConfirmAction} onCancel={connection.handleCancelAction} />
    </NavigatorInputsContext.Provider>
  );
}
