import { useRef, useState } from "react";
import { ArrowUpToLine, Columns3, Download, Eraser, Pause } from "lucide-react";
import { Button, PulsingDot } from "@/components";
import { useEscapeKey } from "@/lib/use-escape-key";
import { useOutsidePress } from "@/lib/use-outside-press";
import type { BrowserStats } from "./buffer";
import type { ExportFormat } from "./export";
import { countsText, formatBytes } from "./format";

const exportChoices: readonly { readonly format: ExportFormat; readonly label: string }[] = [
  { format: "jsonl", label: "JSON Lines (.jsonl)" },
  { format: "sql", label: "SQL Inserts (.sql)" },
  { format: "csv", label: "CSV (.csv)" },
];

function ExportMenu({ exporting, onExport }: { exporting: boolean; onExport: (format: ExportFormat) => void }) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  useOutsidePress(root, () => setOpen(false), open);
  useEscapeKey(() => setOpen(false), open);
  return (
    <div ref={root} className="relative">
      <Button size="sm" variant="ghost" className="h-6 px-2 text-xs" disabled={exporting} onClick={() => setOpen(!open)}>
        <Download /> Export
      </Button>
      {open && (
        <div role="menu" className="absolute right-0 top-7 z-40 min-w-[180px] rounded-md border bg-popover p-1 shadow-md">
          {exportChoices.map((choice) => (
            <button
              key={choice.format}
              role="menuitem"
              className="block w-full rounded px-2 py-1.5 text-left text-sm hover:bg-accent"
              onClick={() => {
                setOpen(false);
                onExport(choice.format);
              }}
            >
              {choice.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export interface StatusLineProps {
  readonly stats: BrowserStats;
  readonly running: boolean;
  readonly paused: boolean;
  readonly following: boolean;
  readonly exporting: boolean;
  readonly onColumns: () => void;
  readonly onExport: (format: ExportFormat) => void;
  readonly onFollow: () => void;
  readonly onClear: () => void;
}

export function StatusLine({ stats, running, paused, following, exporting, onColumns, onExport, onFollow, onClear }: StatusLineProps) {
  return (
    <div className="flex items-center gap-3 border-b px-3 py-1 text-xs text-muted-foreground">
      {running && !paused && (
        <span className="flex items-center gap-1 font-semibold text-green-600">
          <PulsingDot /> LIVE
        </span>
      )}
      {running && paused && (
        <span className="flex items-center gap-1 font-semibold text-amber-600">
          <Pause className="size-3" /> PAUSED
        </span>
      )}
      <span>{countsText(stats)}</span>
      {stats.memoryBytes > 0 && <span>{formatBytes(stats.memoryBytes)}</span>}
      <div className="ml-auto flex items-center gap-1">
        <Button size="sm" variant="ghost" className="h-6 px-2 text-xs" onClick={onColumns}>
          <Columns3 /> Columns
        </Button>
        {stats.filtered > 0 && <ExportMenu exporting={exporting} onExport={onExport} />}
        {!following && stats.filtered > 0 && (
          <Button size="sm" variant="ghost" className="h-6 px-2 text-xs" onClick={onFollow}>
            <ArrowUpToLine /> Follow
          </Button>
        )}
        {stats.buffered > 0 && (
          <Button size="sm" variant="ghost" className="h-6 px-2 text-xs" onClick={onClear}>
            <Eraser /> Clear
          </Button>
        )}
      </div>
    </div>
  );
}

export function BufferFullBanner({ buffered, onResume }: { buffered: number; onResume: () => void }) {
  return (
    <div className="flex items-center gap-2 border-b bg-amber-500/10 px-3 py-1.5 text-sm">
      <Pause className="size-4 text-amber-600" />
      <span className="font-medium">Consumer paused</span>
      <span className="text-muted-foreground">Buffer limit reached ({buffered} messages)</span>
      <Button size="sm" variant="outline" className="ml-auto h-7" onClick={onResume}>
        Resume
      </Button>
    </div>
  );
}
