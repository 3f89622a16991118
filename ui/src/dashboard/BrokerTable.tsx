import { Loader2, Settings } from "lucide-react";
import type { ClusterInfoBroker } from "@/backend";
import { Badge } from "@/components/badge";
import { Button } from "@/components/button";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/table";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/tooltip";
import type { useBrokerVersions } from "./use-broker-versions";

export interface BrokerTableProps {
  readonly brokers: readonly ClusterInfoBroker[];
  readonly versions: ReturnType<typeof useBrokerVersions>;
  readonly onShowConfig: (brokerId: number) => void;
  /** Brokers this connection saw earlier that the cluster no longer lists. */
  readonly missing?: readonly number[];
}

export function BrokerTable({ brokers, versions, onShowConfig, missing = [] }: BrokerTableProps) {
  const anyFetching = versions.fetching.size > 0;
  return (
    <section className="flex flex-col gap-2">
      <div className="flex items-center justify-between">
        <h3 className="font-medium">{`Brokers (${brokers.length})`}</h3>
        {versions.versions.size === 0 && (
          <Button variant="outline" size="sm" disabled={anyFetching} onClick={() => void versions.fetchAll(brokers.map((b) => b.id))}>
            {anyFetching && <Loader2 className="animate-spin" />}
            Show Versions
          </Button>
        )}
      </div>
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>ID</TableHead>
            <TableHead>Host</TableHead>
            <TableHead>Port</TableHead>
            <TableHead>Rack</TableHead>
            <TableHead>Role</TableHead>
            <TableHead>Version</TableHead>
            <TableHead />
          </TableRow>
        </TableHeader>
        <TableBody>
          {brokers.map((broker) => {
            const version = versions.versions.get(broker.id);
            return (
              <TableRow key={broker.id} data-broker={broker.id}>
                <TableCell>
                  <span className="inline-flex size-6 items-center justify-center rounded bg-muted text-xs">{broker.id}</span>
                </TableCell>
                <TableCell>{broker.host}</TableCell>
                <TableCell>{broker.port}</TableCell>
                <TableCell>{broker.rack || "-"}</TableCell>
                <TableCell>{broker.isController && <Badge variant="outline">Controller</Badge>}</TableCell>
                <TableCell>
                  {versions.fetching.has(broker.id) ? (
                    <Loader2 className="size-4 animate-spin" aria-label="Loading version" />
                  ) : version !== undefined ? (
                    <span className="text-xs">{version}</span>
                  ) : (
                    <Button variant="ghost" size="sm" className="h-6 px-2 text-xs" onClick={() => void versions.fetchVersion(broker.id)}>
                      Show
                    </Button>
                  )}
                </TableCell>
                <TableCell>
                  <Tooltip>
                    <TooltipTrigger
                      render={<Button variant="ghost" size="icon-sm" aria-label={`Show Broker Config ${broker.id}`} onClick={() => onShowConfig(broker.id)} />}
                    >
                      <Settings />
                    </TooltipTrigger>
                    <TooltipContent>Show Broker Config</TooltipContent>
                  </Tooltip>
                </TableCell>
              </TableRow>
            );
          })}
          {missing.map((id) => (
            <TableRow key={`missing-${id}`} data-broker={id} data-missing="true">
              <TableCell>
                <span className="inline-flex size-6 items-center justify-center rounded bg-muted text-xs">{id}</span>
              </TableCell>
              <TableCell colSpan={6}>
                <Badge variant="outline" className="border-red-500/50 text-red-600 dark:text-red-400">
                  Not reachable
                </Badge>
                <span className="ml-2 text-xs text-muted-foreground">seen earlier on this connection</span>
              </TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
    </section>
  );
}
