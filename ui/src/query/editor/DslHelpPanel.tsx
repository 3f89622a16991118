import { useEffect, useState } from "react";
import { Check, ChevronDown, ChevronRight, Copy, HelpCircle, Keyboard, X } from "lucide-react";
import { Button } from "@/components";
import { helpSections, completeExample } from "./help-content";

function CopyCode({ code }: { code: string }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);
  const copy = () => {
    Promise.resolve().then(() => navigator.clipboard.writeText(code))
      .then(() => setCopied(true), (error: unknown) => console.error("Copy failed:", error));
  };
  return (
    <button type="button" title="Copy to clipboard" aria-label="Copy to clipboard" className="shrink-0 text-muted-foreground hover:text-foreground" onClick={copy}>
      {copied ? <Check className="size-3" /> : <Copy className="size-3" />}
    </button>
  );
}

const Cap = ({ children }: { children: string }) => <kbd className="rounded border bg-muted px-1.5 font-mono text-[10px]">{children}</kbd>;

export function DslHelpPanel({ onClose }: { onClose: () => void }) {
  const [open, setOpen] = useState<ReadonlySet<string>>(new Set(["Queries", "WHERE Filters"]));
  const toggle = (title: string) => setOpen((o) => {
    const next = new Set(o);
    if (!next.delete(title)) next.add(title);
    return next;
  });
  return (
    <aside className="flex h-full w-80 shrink-0 flex-col overflow-auto border-l text-sm" aria-label="Kafka DSL Reference">
      <header className="flex items-center gap-2 border-b px-3 py-2">
        <HelpCircle className="size-4" />
        <h3 className="font-semibold">Kafka DSL Reference</h3>
        <Button className="ml-auto" size="icon-sm" variant="ghost" title="Close (?)" aria-label="Close (?)" onClick={onClose}><X /></Button>
      </header>
      <section className="border-b px-3 py-2">
        <h4 className="mb-1 flex items-center gap-2 font-medium"><Keyboard className="size-4" />Shortcuts</h4>
        {([[["Ctrl", "Enter"], "Run query"], [["Esc"], "Stop query"], [["Ctrl", "`"], "Toggle log"]] as const).map(([caps, action]) => (
          <div key={action} className="flex items-center justify-between py-0.5">
            <span className="flex gap-1">{caps.map((c) => <Cap key={c}>{c}</Cap>)}</span>
            <span className="text-muted-foreground">{action}</span>
          </div>
        ))}
      </section>
      {helpSections.map((section) => (
        <section key={section.title} className="border-b px-3 py-2">
          <button type="button" className="flex w-full items-center gap-2 font-medium" onClick={() => toggle(section.title)} aria-expanded={open.has(section.title)}>
            <section.icon className="size-4" />{section.title}
            {open.has(section.title) ? <ChevronDown className="ml-auto size-4" /> : <ChevronRight className="ml-auto size-4" />}
          </button>
          {open.has(section.title) && section.examples.map((example) => (
            <div key={example.code} className="mt-2">
              <div className="flex items-start gap-2 rounded bg-muted px-2 py-1">
                <pre className="flex-1 whitespace-pre-wrap font-mono text-xs">{example.code}</pre>
                <CopyCode code={example.code} />
              </div>
              <p className="text-xs text-muted-foreground">{example.description}</p>
            </div>
          ))}
        </section>
      ))}
      <section className="px-3 py-2">
        <h4 className="mb-1 font-medium">Complete Example</h4>
        <pre className="whitespace-pre rounded bg-muted p-2 font-mono text-xs">{completeExample}</pre>
      </section>
    </aside>
  );
}
