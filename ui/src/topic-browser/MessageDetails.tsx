import { Check, Copy } from "lucide-react";
import type { KafkaMessage } from "@/backend";
import { Button, Tooltip, TooltipContent, TooltipTrigger } from "@/components";
import { prettyJson } from "./format";
import { useCopyConfirmation } from "./hooks";

function CopyButton({ id, label, hint, text, copied, copy }: { id: string; label: string; hint: string; text: string; copied: string | null; copy: (id: string, text: string) => void }) {
  return (
    <Tooltip>
      <TooltipTrigger render={<Button size="sm" variant="outline" className="h-6 px-2 text-xs" onClick={() => copy(id, text)} />}>
        {copied === id ? (
          <>
            <Check /> Copied
          </>
        ) : (
          <>
            <Copy /> {label}
          </>
        )}
      </TooltipTrigger>
      <TooltipContent>{hint}</TooltipContent>
    </Tooltip>
  );
}

export function MessageDetails({ message, compacted }: { message: KafkaMessage; compacted: boolean }) {
  const [copied, copy] = useCopyConfirmation();
  const pretty = prettyJson(message);
  return (
    <div className="space-y-2 px-7 pb-3 pt-1" onClick={(event) => event.stopPropagation()}>
      <div className="flex flex-wrap gap-4 text-muted-foreground">
        <span>Partition {message.partition}</span>
        <span>Offset {message.offset}</span>
        <span>Timestamp {message.timestamp}</span>
        {message.key !== undefined && <span>Key {message.key}</span>}
      </div>
      {message.headers.length > 0 && (
        <div>
          <div className="mb-1 font-sans text-xs font-semibold">Headers</div>
          <div className="flex flex-wrap gap-1">
            {message.headers.map((header, index) => (
              <span key={index} className="rounded bg-muted px-1.5 py-0.5">
                {header.key}={header.value}
              </span>
            ))}
          </div>
        </div>
      )}
      {message.isTombstone ? (
        <div className="italic text-muted-foreground">
          {compacted ? "null (tombstone — marks key for deletion during log compaction)" : "null (empty value)"}
        </div>
      ) : (
        <div className="group relative">
          <pre className="max-h-[300px] overflow-auto whitespace-pre-wrap break-all rounded bg-muted/50 p-2">{pretty ?? message.value}</pre>
          <div className="absolute right-2 top-2 hidden gap-1 group-hover:flex group-focus-within:flex">
            {pretty !== null ? (
              <>
                <CopyButton id="original" label="Original" hint="Copy original (minified)" text={message.value} copied={copied} copy={copy} />
                <CopyButton id="formatted" label="Formatted" hint="Copy formatted (pretty-printed)" text={pretty} copied={copied} copy={copy} />
              </>
            ) : (
              <CopyButton id="value" label="Copy" hint="Copy value" text={message.value} copied={copied} copy={copy} />
            )}
          </div>
        </div>
      )}
    </div>
  );
}
