import { useEffect, useState } from "react";
import { ChevronRight } from "lucide-react";
import type { KafkaMessage } from "@/backend";
import { cn } from "@/lib/cn";
import { prettyJson } from "@/alerts/message-details";
import { cut, isJsonText } from "./entry-format";

export interface MessageEntryProps {
  readonly message: KafkaMessage;
  readonly time: (timestamp: string) => string;
  readonly keyLength: number;
  readonly valueLength: number;
}

function CopyButton({ text }: { text: string }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);
  const copy = () => {
    Promise.resolve()
      .then(() => navigator.clipboard.writeText(text))
      .then(() => setCopied(true), (error: unknown) => console.error("Copy failed:", error));
  };
  return <button type="button" className="inline-result__copy-btn" title="Copy value" onClick={copy}>{copied ? "Copied" : "Copy"}</button>;
}

export function MessageEntry({ message, time, keyLength, valueLength }: MessageEntryProps) {
  const [open, setOpen] = useState(false);
  const json = isJsonText(message.value);
  const hasKey = message.key !== undefined && message.key !== null;
  return (
    <div className={cn("inline-result__entry", open && "inline-result__entry--expanded")}>
      <div className="inline-result__entry-header" onClick={() => setOpen((o) => !o)}>
        <ChevronRight className={cn("inline-result__expand-icon size-3", open && "inline-result__expand-icon--open")} />
        <span className="inline-result__timestamp">{time(message.timestamp)}</span>
        <span className="inline-result__partition">P{message.partition}</span>
        <span className="inline-result__offset">@{message.offset}</span>
        {hasKey && <span className="inline-result__key" title={message.key}>{cut(message.key!, keyLength)}</span>}
        {json && <span className="inline-result__json-badge">JSON</span>}
        <span className="inline-result__value-preview">{cut(message.value, valueLength)}</span>
      </div>
      {open && (
        <div className="inline-result__entry-body">
          <CopyButton text={message.value} />
          <pre className={cn("inline-result__value", json && "inline-result__value--json")}>{json ? prettyJson(message.value) : message.value}</pre>
        </div>
      )}
    </div>
  );
}
