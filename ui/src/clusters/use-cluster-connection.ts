import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { ClusterRecord } from "./cluster-store";
import { useClusters } from "./cluster-store";
import {
  cancelConnect,
  connectCluster,
  requestDisconnect,
  requestRemove,
  type ClusterConnectionInputs,
  type PendingConfirm,
} from "./connection-actions";

export interface ClusterConnection {
  readonly handleConnect: (clusterId: string) => Promise<void>;
  readonly handleDisconnect: (clusterId: string) => Promise<void>;
  readonly handleCancelConnect: (clusterId: string) => void;
  readonly handleRemoveCluster: (clusterId: string, name: string, isConnected: boolean) => void;
  readonly clusters: readonly ClusterRecord[];
  readonly pendingConfirm: PendingConfirm | null;
  readonly handleConfirmAction: () => void;
  readonly handleCancelAction: () => void;
}

/** Connects, disconnects, cancels and removes clusters; the sidebar draws `pendingConfirm`. */
export function useClusterConnection(inputs: ClusterConnectionInputs): ClusterConnection {
  const clusters = useClusters();
  const [pendingConfirm, setPendingConfirm] = useState<PendingConfirm | null>(null);
  const latest = useRef(inputs);
  useLayoutEffect(() => {
    latest.current = inputs;
  });

  // The handlers keep their identity, so rows and menus that hold them are not drawn again.
  const handlers = useMemo(() => {
    const current: ClusterConnectionInputs = {
      setExpanded: (nodeId, expanded) => latest.current.setExpanded(nodeId, expanded),
      clearClusterData: (clusterId) => latest.current.clearClusterData(clusterId),
      loadClusterCategories: (clusterId) => latest.current.loadClusterCategories(clusterId),
    };
    return {
      handleConnect: (clusterId: string) => connectCluster(clusterId, current),
      handleDisconnect: async (clusterId: string) => {
        await requestDisconnect(clusterId, current, setPendingConfirm);
      },
      handleCancelConnect: cancelConnect,
      handleRemoveCluster: (clusterId: string, name: string, isConnected: boolean) =>
        requestRemove(clusterId, name, isConnected, current, setPendingConfirm),
    };
  }, []);

  const pending = useRef(pendingConfirm);
  pending.current = pendingConfirm;
  const handleConfirmAction = useCallback(() => {
    pending.current?.onConfirm();
    setPendingConfirm(null);
  }, []);
  const handleCancelAction = useCallback(() => setPendingConfirm(null), []);

  return { ...handlers, clusters, pendingConfirm, handleConfirmAction, handleCancelAction };
}
