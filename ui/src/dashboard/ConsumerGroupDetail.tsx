import { useCallback } from "react";
import { FileText, Users } from "lucide-react";
import { backend, type ConsumerGroupDetails } from "@/backend";
import { Badge } from "@/components/badge";
import { cn } from "@/lib/cn";
import { formatPartialTotal, UNKNOWN_TEXT } from "@/lib/unknown-number";
import { GroupMembers, GroupOffsets } from "./GroupSections";
import { grouped, groupStateTone, toneClasses } from "./format";
import { useLoad } from "./use-load";
import { LoadFailure, Loading, NotConnected } from "./view-states";

export interface ConsumerGroupDetailProps {
  readonly clusterId: string;
  readonly groupId: string;
  readonly isConnected: boolean;
}

export function ConsumerGroupDetail({ clusterId, groupId, isConnected }: ConsumerGroupDetailProps) {
  const fetch = useCallback(() => backend.getConsumerGroupDetails({ clusterId, groupId }), [clusterId, groupId]);
  const { value, loading, error, load } = useLoad(isConnected && clusterId !== "" && groupId !== "", fetch);

  if (!isConnected) return <NotConnected icon={Users} text="Connect to cluster to view consumer group details" />;
  if (loading && !value) return <Loading text="Loading consumer group details..." />;
  if (error) return <LoadFailure error={error} onRetry={() => void load()} />;
  if (!value) return null;
  return <GroupView group={value} />;
}

function GroupView({ group }: { readonly group: ConsumerGroupDetails }) {
  const lag = formatPartialTotal(group.totalLag, group.lagComplete, grouped);
  const lagging = (group.totalLag ?? 0) > 0;
  const cells: [string, string, boolean, string?][] = [
    ["Protocol Type", group.protocolType || "-", false],
    ["Protocol", group.protocol || "-", false],
    ["Coordinator", group.coordinatorId >= 0 ? `Broker ${group.coordinatorId}` : "-", false],
    ["Total Lag", lag.text, lagging, lag.title],
  ];
  return (
    <div className="flex h-full flex-col gap-4 overflow-auto p-4">
      <header className="flex flex-wrap items-center gap-3">
        <Users className="size-6" />
        <h2 className="text-xl font-semibold">{group.groupId}</h2>
        <Badge variant="outline" data-tone={groupStateTone(group.state)} className={toneClasses[groupStateTone(group.state)]}>
          {group.state.toUpperCase()}
        </Badge>
        <span className="text-sm text-muted-foreground">{`${group.members.length} members`}</span>
        {lagging && (
          <span className="text-sm text-yellow-600 dark:text-yellow-400" title={lag.title}>
            {`${lag.text} lag`}
          </span>
        )}
      </header>
      <section className="rounded-lg border p-3">
        <h3 className="mb-2 text-sm font-medium">Group Information</h3>
        <div className="grid grid-cols-4 gap-3">
          {cells.map(([label, text, warn, title]) => (
            <div key={label} data-cell={label}>
              <p className="text-xs uppercase text-muted-foreground">{label}</p>
              <p
                className={cn("text-sm", warn && "text-yellow-600 dark:text-yellow-400", text === UNKNOWN_TEXT && "text-muted-foreground")}
                title={title}
              >
                {text}
              </p>
            </div>
          ))}
        </div>
      </section>
      {group.subscribedTopics.length > 0 && (
        <section className="flex flex-col gap-2">
          <h3 className="text-sm font-medium">{`Subscribed Topics (${group.subscribedTopics.length})`}</h3>
          <div className="flex flex-wrap gap-2">
            {group.subscribedTopics.map((topic) => (
              <span key={topic} className="flex items-center gap-1 rounded-md border px-2 py-0.5 text-xs">
                <FileText className="size-3.5" />
                {topic}
              </span>
            ))}
          </div>
        </section>
      )}
      <GroupMembers members={group.members} />
      {group.offsets.length > 0 && <GroupOffsets offsets={group.offsets} totalLag={group.totalLag} lagComplete={group.lagComplete} />}
    </div>
  );
}
