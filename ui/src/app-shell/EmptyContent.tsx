import type { ReactNode } from "react";
import { Database, FileText, MousePointerClick, Server, Users } from "lucide-react";
import { isConnected, useClusters, useConnectionStates } from "@/clusters/cluster-store";

function Centered({ children }: { children: ReactNode }) {
  return <div className="flex h-full flex-col items-center justify-center gap-3 p-8 text-center text-muted-foreground">{children}</div>;
}

const hints = [
  { icon: FileText, text: "Topics - View messages, partitions, and config" },
  { icon: Users, text: "Consumer Groups - Monitor lag and members" },
  { icon: Server, text: "Brokers - View broker details and metrics" },
];

/** What the content area shows without an active tab. */
export function EmptyContent() {
  const clusters = useClusters();
  const connectionStates = useConnectionStates();

  if (clusters.length === 0) {
    return (
      <Centered>
        <Database className="size-16 opacity-40" aria-hidden="true" />
        <h2 className="text-lg font-semibold text-foreground">No Clusters Configured</h2>
        <p className="text-sm">
          Click the <strong>+</strong> button in the sidebar to add your first Kafka cluster.
        </p>
      </Centered>
    );
  }
  if (clusters.some((cluster) => isConnected(connectionStates.get(cluster.id)))) {
    return (
      <Centered>
        <MousePointerClick className="size-12 opacity-40" aria-hidden="true" />
        <h2 className="text-lg font-semibold text-foreground">Open a Tab</h2>
        <p className="text-sm">Double-click on an item in the tree to open it:</p>
        <ul className="grid gap-2 text-left text-sm">
          {hints.map(({ icon: Icon, text }) => (
            <li key={text} className="flex items-center gap-2">
              <Icon className="size-4" aria-hidden="true" />
              {text}
            </li>
          ))}
        </ul>
      </Centered>
    );
  }
  return (
    <Centered>
      <Database className="size-12 opacity-40" aria-hidden="true" />
      <h2 className="text-lg font-semibold text-foreground">Connect to a Cluster</h2>
      <p className="text-sm">Double-click on a cluster in the sidebar or use the context menu to connect.</p>
    </Centered>
  );
}
