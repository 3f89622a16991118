import { useClusters } from "@/clusters/cluster-store";

/** Stands in for the cluster navigator: the saved clusters by name. */
export function NavigatorPlaceholder() {
  const clusters = useClusters();
  return (
    <aside className="flex w-72 shrink-0 flex-col border-r border-border bg-card">
      <h2 className="flex h-9 items-center border-b border-border px-3 text-sm font-semibold">Clusters</h2>
      <ul className="flex-1 overflow-auto p-2 text-sm">
        {clusters.map((cluster) => (
          <li key={cluster.id} className="truncate rounded-sm px-2 py-1" title={cluster.bootstrapServers.join(", ")}>
            {cluster.name}
          </li>
        ))}
      </ul>
    </aside>
  );
}
