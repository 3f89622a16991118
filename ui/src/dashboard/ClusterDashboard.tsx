import { useCallback, useEffect, useState } from "react";
import { Loader2, RefreshCw } from "lucide-react";
import { backend, rejectionText, type ClusterInfoResponse } from "@/backend";
import { Button } from "@/components/button";
import { cn } from "@/lib/cn";
import { BrokerConfigPanel } from "./BrokerConfigPanel";
import { BrokerTable } from "./BrokerTable";
import { healthLines, UnknownController, type HealthTone } from "./cluster-health";
import { useBrokerConfig } from "./use-broker-config";
import { useBrokerVersions } from "./use-broker-versions";

export interface ClusterDashboardProps {
  readonly clusterId: string;
  readonly isConnected: boolean;
  readonly clusterName?: string;
}

export function ClusterDashboard({ clusterId, isConnected, clusterName }: ClusterDashboardProps) {
  const { info, loading, error, lastUpdated, load } = useClusterInfo(clusterId, isConnected);
  const versions = useBrokerVersions(clusterId);
  const panel = useBrokerConfig(clusterId);

  if (!isConnected) {
    return <div className="flex h-full items-center justify-center text-sm text-muted-foreground">Connect to a cluster to view dashboard</div>;
  }
  if (loading && !info) {
    return (
      <div className="flex h-full items-center justify-center gap-2 text-sm text-muted-foreground">
        <Loader2 className="size-5 animate-spin" />
        Loading cluster information...
      </div>
    );
  }
  if (error) return <div className="flex h-full items-center justify-center text-sm text-destructive">{error}</div>;
  if (!info) return null;

  const underReplicated = info.underReplicatedPartitions;
  const tiles: [string, number][] = [
    ["Brokers", info.brokers.length],
    ["Topics", info.topicCount],
    ["Partitions", info.totalPartitions],
    ["Under-replicated", underReplicated],
  ];
  return (
    <div className="relative h-full overflow-hidden">
      <div className="flex h-full flex-col gap-4 overflow-auto p-4">
        <header className="flex items-start justify-between">
          <div>
            <h2 className="text-xl font-semibold">{clusterName || "Cluster Dashboard"}</h2>
            {lastUpdated && <p className="text-xs text-muted-foreground">{`Last updated: ${lastUpdated.toLocaleTimeString()}`}</p>}
          </div>
          <Button variant="outline" size="sm" disabled={loading} onClick={() => void load()}>
            <RefreshCw className={loading ? "animate-spin" : undefined} />
            Refresh
          </Button>
        </header>
        <div className="grid grid-cols-4 gap-3">
          {tiles.map(([label, count], index) => (
            <div
              key={label}
              data-tile={label}
              className={cn("rounded-lg border p-3", index === 3 && count > 0 && "border-yellow-500 bg-yellow-500/10")}
            >
              <p className="text-2xl font-semibold">{count}</p>
              <p className="text-xs text-muted-foreground">{label}</p>
            </div>
          ))}
        </div>
        <section className="rounded-lg border p-3 text-sm">
          <h3 className="mb-2 font-medium">Cluster Info</h3>
          <p>
            <span className="text-muted-foreground">Cluster ID </span>
            <code>{info.clusterId}</code>
          </p>
          <p>
            <span className="text-muted-foreground">Controller </span>
            {info.controllerId === null ? <UnknownController /> : `Broker ${info.controllerId}`}
          </p>
        </section>
        <BrokerTable brokers={info.brokers} missing={info.missingBrokers} versions={versions} onShowConfig={(id) => void panel.open(id)} />
        <section className="rounded-lg border p-3 text-sm">
          <h3 className="mb-2 font-medium">Health Status</h3>
          {healthLines(info).map((line) => (
            <p key={line.id} data-health={line.id} className="flex items-center gap-2">
              <span className={cn("size-2 rounded-full", dotClasses[line.tone])} />
              {line.text}
            </p>
          ))}
        </section>
      </div>
      {panel.brokerId !== null && <BrokerConfigPanel panel={panel} />}
    </div>
  );
}

const dotClasses: Readonly<Record<HealthTone, string>> = { green: "bg-green-500", yellow: "bg-yellow-500", red: "bg-red-500" };

function useClusterInfo(clusterId: string, isConnected: boolean) {
  const [info, setInfo] = useState<ClusterInfoResponse | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [lastUpdated, setLastUpdated] = useState<Date | null>(null);
  const load = useCallback(async () => {
    setLoading(true);
    setError(null);
    try {
      setInfo(await backend.getClusterInfo({ clusterId }));
      setLastUpdated(new Date());
    } catch (rejection) {
      setError(rejectionText(rejection, "Failed to load cluster info"));
    } finally {
      setLoading(false);
    }
  }, [clusterId]);
  useEffect(() => {
    if (isConnected && clusterId) void load();
    else setInfo(null);
  }, [isConnected, clusterId, load]);
  return { info, loading, error, lastUpdated, load };
}
