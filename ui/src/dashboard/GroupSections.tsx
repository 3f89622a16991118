import type { ConsumerGroupMember, ConsumerGroupOffset } from "@/backend";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@/components/table";
import { cn } from "@/lib/cn";
import { formatKnown, formatPartialTotal } from "@/lib/unknown-number";
import { grouped } from "./format";

export function GroupMembers({ members }: { readonly members: readonly ConsumerGroupMember[] }) {
  return (
    <section className="flex flex-col gap-2">
      <h3 className="text-sm font-medium">{`Members (${members.length})`}</h3>
      {members.length === 0 ? (
        <p className="text-sm text-muted-foreground">No active members</p>
      ) : (
        members.map((member) => (
          <div key={member.memberId} className="flex items-start justify-between gap-3 rounded-lg border p-3">
            <div className="min-w-0">
              <p className="truncate text-sm font-medium" title={member.memberId}>
                {member.clientId || member.memberId}
              </p>
              <p className="text-xs text-muted-foreground">{member.clientHost}</p>
            </div>
            <div className="flex flex-wrap justify-end gap-1">
              {member.assignments.map((assignment) => (
                <span key={assignment.topic} className="rounded-md border px-2 py-0.5 text-xs">
                  {`${assignment.topic} (${assignment.partitions.length})`}
                </span>
              ))}
            </div>
          </div>
        ))
      )}
    </section>
  );
}

const lagTone = (lag: number | null) =>
  lag === null ? "text-muted-foreground" : lag > 0 ? "text-yellow-600 dark:text-yellow-400" : "text-green-600 dark:text-green-400";

export function GroupOffsets({
  offsets,
  totalLag,
  lagComplete,
}: {
  readonly offsets: readonly ConsumerGroupOffset[];
  readonly totalLag: number | null;
  readonly lagComplete?: boolean;
}) {
  const total = formatPartialTotal(totalLag, lagComplete, grouped);
  return (
    <section className="flex flex-col gap-2">
      <h3 className="text-sm font-medium">{`Partition Offsets (${offsets.length})`}</h3>
      <div className={cn("rounded-md border px-3 py-2 text-sm", (totalLag ?? 0) > 0 && "border-yellow-500/50 bg-yellow-500/10")}>
        Total Lag:{" "}
        <span className={cn("font-medium", totalLag === null && "text-muted-foreground")} title={total.title}>
          {total.text}
        </span>
      </div>
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>Topic</TableHead>
            <TableHead>Partition</TableHead>
            <TableHead>Committed Offset</TableHead>
            <TableHead>Log End Offset</TableHead>
            <TableHead>Lag</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {offsets.map((offset) => (
            <TableRow key={`${offset.topic}:${offset.partition}`}>
              <TableCell>{offset.topic}</TableCell>
              <TableCell>{offset.partition}</TableCell>
              <TableCell>{grouped(offset.committedOffset)}</TableCell>
              <TableCell className={cn(offset.logEndOffset === null && "text-muted-foreground")}>{formatKnown(offset.logEndOffset, grouped)}</TableCell>
              <TableCell className={lagTone(offset.lag)}>{formatKnown(offset.lag, grouped)}</TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
    </section>
  );
}
