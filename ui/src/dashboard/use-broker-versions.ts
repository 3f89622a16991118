import { useCallback, useRef, useState } from "react";
import { backend, rejectionText } from "@/backend";

/** Broker versions fetched while the view lives: the text shown per broker, and the ids being fetched. */
export function useBrokerVersions(clusterId: string) {
  const [versions, setVersions] = useState<ReadonlyMap<number, string>>(new Map());
  const [fetching, setFetching] = useState<ReadonlySet<number>>(new Set());
  const kept = useRef(new Map<number, string>());

  const fetchVersion = useCallback(
    async (brokerId: number) => {
      setFetching((current) => new Set(current).add(brokerId));
      let text: string;
      try {
        text = (await backend.getBrokerVersion({ clusterId, brokerId })).version ?? "Unknown";
      } catch (rejection) {
        text = `Error: ${rejectionText(rejection)}`;
      }
      kept.current.set(brokerId, text);
      setVersions(new Map(kept.current));
      setFetching((current) => {
        const next = new Set(current);
        next.delete(brokerId);
        return next;
      });
    },
    [clusterId],
  );

  /** The brokers without a version, in list order, one fetch awaited before the next. */
  const fetchAll = useCallback(
    async (brokerIds: readonly number[]) => {
      for (const id of brokerIds) if (!kept.current.has(id)) await fetchVersion(id);
    },
    [fetchVersion],
  );

  return { versions, fetching, fetchVersion, fetchAll };
}
