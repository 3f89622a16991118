import { Inbox, ListTree, Square, Trash2 } from "lucide-react";
import { Virtuoso } from "react-virtuoso";
import { backend } from "@/backend";
import { Button } from "@/components";
import { removeActiveConsumer, removeConsumerResults, useActiveConsumers, useConsumerResults } from "@/consumers/registries";
import { dateTime, entryId } from "./entry-format";
import { MessageEntry } from "./MessageEntry";
import "./inline-results.css";

export interface ConsumerResultsViewProps {
  readonly clusterId: string;
  readonly consumerId: string;
  readonly topic: string;
}

export function ConsumerResultsView({ clusterId, consumerId, topic }: ConsumerResultsViewProps) {
  const results = useConsumerResults(consumerId);
  const live = useActiveConsumers().has(consumerId);
  const messages = results?.messages ?? [];
  const total = results?.totalCount ?? 0;
  const stop = () => {
    backend.stopConsuming({ clusterId, consumerId })
      .catch((error: unknown) => console.error("Failed to stop consumer:", error))
      .finally(() => removeActiveConsumer(consumerId));
  };
  return (
    <div className="flex h-full flex-col">
      <header className="flex items-center gap-2 border-b px-4 py-2">
        <ListTree className="size-4" />
        <h2 className="font-semibold">{topic}</h2>
        <span className="text-sm text-muted-foreground">
          {messages.length} messages{total > messages.length && ` (${total} total)`}
        </span>
        {live && <span className="inline-result__live">LIVE</span>}
        <div className="ml-auto flex gap-2">
          <Button size="sm" variant="outline" disabled={messages.length === 0} onClick={() => removeConsumerResults(consumerId)}><Trash2 />Clear</Button>
          {live && <Button size="sm" variant="destructive" onClick={stop}><Square />Stop</Button>}
        </div>
      </header>
      {messages.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-2 text-muted-foreground">
          <Inbox className="size-10" />
          <p className="font-medium">No Messages</p>
          <p className="text-sm">{live ? "Waiting for messages..." : "No messages received for this consumer."}</p>
        </div>
      ) : (
        <div className="inline-result min-h-0 flex-1 !m-0">
          <Virtuoso
            style={{ height: "100%" }}
            data={messages}
            computeItemKey={(_, m) => entryId(consumerId, m.partition, m.offset)}
            itemContent={(_, m) => <MessageEntry message={m} time={dateTime} keyLength={30} valueLength={100} />}
          />
        </div>
      )}
    </div>
  );
}
