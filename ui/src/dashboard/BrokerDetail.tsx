import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { Check, Copy, Crown, Loader2, Server } from "lucide-react";
import { backend, type BrokerInfo } from "@/backend";
import { Button } from "@/components/button";
import { IconButton } from "@/components/icon-button";
import { UnknownController } from "./cluster-health";
import { LoadFailure, NotConnected, Loading } from "./view-states";
import { useBrokerVersions } from "./use-broker-versions";
import { useLoad } from "./use-load";

export interface BrokerDetailProps {
  readonly clusterId: string;
  readonly brokerId: number;
  readonly isConnected: boolean;
}

interface FoundBroker {
  readonly broker: BrokerInfo;
  readonly controllerId: number | null;
}

export function BrokerDetail({ clusterId, brokerId, isConnected }: BrokerDetailProps) {
  const fetch = useCallback(async (): Promise<FoundBroker> => {
    const list = await backend.listBrokers({ clusterId });
    const broker = list.brokers.find((b) => b.id === brokerId);
    if (!broker) throw new Error(`Broker ${brokerId} not found in cluster`);
    return { broker, controllerId: list.controllerId };
  }, [clusterId, brokerId]);
  const { value, loading, error, load } = useLoad(isConnected && clusterId !== "", fetch);
  const versions = useBrokerVersions(clusterId);

  if (!isConnected) return <NotConnected icon={Server} text="Connect to cluster to view broker details" />;
  if (loading && !value) return <Loading text="Loading broker details..." />;
  if (error) return <LoadFailure error={error} onRetry={() => void load()} />;
  if (!value) return null;

  const { broker } = value;
  const isController = value.controllerId !== null && broker.id === value.controllerId;
  const version = versions.versions.get(broker.id);
  const cards: [string, ReactNode][] = [
    ["Host", broker.host],
    ["Port", broker.port],
    ["Rack", broker.rack || <span className="text-muted-foreground">Not configured</span>],
    ["Controller Status", value.controllerId === null ? <UnknownController /> : isController ? "Yes" : "No"],
  ];
  return (
    <div className="flex h-full flex-col gap-4 overflow-auto p-4">
      <header className="flex items-center gap-3">
        <Server className="size-6" />
        <h2 className="text-xl font-semibold">{`Broker ${broker.id}`}</h2>
        {isController && (
          <span className="flex items-center gap-1 rounded-full bg-cyan-500/15 px-2 py-0.5 text-xs text-cyan-600 dark:text-cyan-400">
            <Crown className="size-3.5" />
            Controller
          </span>
        )}
      </header>
      <div className="grid grid-cols-4 gap-3">
        {cards.map(([label, content]) => (
          <div key={label} className="rounded-lg border p-3" data-card={label}>
            <p className="text-xs text-muted-foreground">{label}</p>
            <p className="text-sm font-medium">{content}</p>
          </div>
        ))}
      </div>
      <section className="flex flex-col gap-1 rounded-lg border p-3 text-sm">
        <h3 className="font-medium">Protocol Version</h3>
        {version !== undefined ? (
          <code>{version}</code>
        ) : (
          <Button variant="outline" size="sm" className="w-fit" disabled={versions.fetching.has(broker.id)} onClick={() => void versions.fetchVersion(broker.id)}>
            {versions.fetching.has(broker.id) ? (
              <>
                <Loader2 className="animate-spin" />
                Loading...
              </>
            ) : (
              "Show Version"
            )}
          </Button>
        )}
      </section>
      <section className="flex flex-col gap-1 rounded-lg border p-3 text-sm">
        <h3 className="font-medium">Connection String</h3>
        <div className="flex items-center gap-2">
          <code>{`${broker.host}:${broker.port}`}</code>
          <CopyButton text={`${broker.host}:${broker.port}`} />
        </div>
      </section>
    </div>
  );
}

function CopyButton({ text }: { readonly text: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      return; // a failed copy changes nothing
    }
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), 2000);
  };
  const label = copied ? "Copied!" : "Copy to clipboard";
  return (
    <IconButton label={label} onClick={() => void copy()}>
      {copied ? <Check /> : <Copy />}
    </IconButton>
  );
}
