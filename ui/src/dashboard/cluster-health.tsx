import type { ClusterInfoResponse } from "@/backend";
import { UNKNOWN_TEXT } from "@/lib/unknown-number";

export const UNKNOWN_CONTROLLER_TITLE = "The brokers do not report which node is the active controller";

/** The controller the brokers did not name, shown as unknown rather than guessed. */
export function UnknownController() {
  return (
    <span className="text-muted-foreground" title={UNKNOWN_CONTROLLER_TITLE}>
      {UNKNOWN_TEXT}
    </span>
  );
}

export type HealthTone = "green" | "yellow" | "red";

export interface HealthLine {
  readonly id: "brokers" | "offline" | "replication";
  readonly tone: HealthTone;
  readonly text: string;
}

function brokerList(ids: readonly number[]): string {
  return ids.length === 1 ? `Broker ${ids[0]}` : `Brokers ${ids.join(", ")}`;
}

/** What the dashboard says of the cluster's health: no all-clear while a broker is missing or a partition is short. */
export function healthLines(info: Pick<ClusterInfoResponse, "missingBrokers" | "offlinePartitions" | "underReplicatedPartitions">): HealthLine[] {
  const missing = info.missingBrokers ?? [];
  const offline = info.offlinePartitions ?? 0;
  const under = info.underReplicatedPartitions;
  const lines: HealthLine[] = [
    missing.length === 0
      ? { id: "brokers", tone: "green", text: "All brokers online" }
      : { id: "brokers", tone: "red", text: `${brokerList(missing)} not reachable (seen earlier on this connection)` },
  ];
  if (offline > 0) lines.push({ id: "offline", tone: "red", text: `${offline} offline ${offline === 1 ? "partition" : "partitions"} (no leader)` });
  lines.push(
    under === 0
      ? { id: "replication", tone: "green", text: "All partitions replicated" }
      : { id: "replication", tone: "yellow", text: `${under} under-replicated` },
  );
  return lines;
}
