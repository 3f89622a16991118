import type { CSSProperties } from "react";
import { queryFilesSource, useQueryFilesAndAlertsVersion } from "@/clusters/query-files-and-alerts";
import { TreeContextMenu, TreeView, type TreeRowCallbacks } from "@/tree";
import { ConfirmationDialog } from "./ConfirmationDialog";
import { NavigatorInputsContext } from "./navigator-context";
import { NavigatorRow } from "./NavigatorRow";
import type { TreeNode } from "./tree-node";
import { useNavigator } from "./use-navigator";

export interface ClusterNavigatorProps {
  readonly onAddCluster: () => void;
  readonly onEditCluster: (clusterId: string) => void;
}

/** A light tint of the cluster's colour behind its rows, and a bar of the full colour at the left. */
function blockStyle(color: string | undefined): CSSProperties | undefined {
  return color ? { backgroundColor: `${color}15`, boxShadow: `inset 4px 0 0 ${color}` } : undefined;
}

function ClusterBlock({ node, first, callbacks }: { node: TreeNode; first: boolean; callbacks: TreeRowCallbacks<TreeNode> }) {
  return (
    <div className={first ? undefined : "border-t"} style={blockStyle(node.metadata.color)} data-cluster-block={node.metadata.clusterId}>
      <NavigatorRow node={node} level={0} {...callbacks} />
    </div>
  );
}

/** The "Clusters" sidebar: the saved clusters and, under a connected one, its categories and items. */
export function ClusterNavigator({ onAddCluster, onEditCluster }: ClusterNavigatorProps) {
  const navigator = useNavigator(onEditCluster);
  const { roots, rowCallbacks, bodyRef, loader, connection, menu, closeMenu, confirm, setConfirm, rename, setRename } = navigator;
  useQueryFilesAndAlertsVersion();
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
        {roots.map((node, index) => (
          <ClusterBlock key={node.id} node={node} first={index === 0} callbacks={rowCallbacks} />
        ))}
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
