import { Undo2 } from "lucide-react";
import type { ConfigEntry } from "@/backend";
import { Badge } from "@/components/badge";
import { Button } from "@/components/button";
import { Input } from "@/components/input";
import { InfoHint } from "@/components/info-hint";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/tooltip";
import { cn } from "@/lib/cn";
import { configInfoLine, formatConfigValue, topicConfigInfo } from "./config-catalogue";

export interface ConfigEntryRowProps {
  readonly entry: ConfigEntry;
  /** The pending edit, or the current value when there is none. */
  readonly text: string;
  readonly changed: boolean;
  readonly readOnly: boolean;
  readonly saving: boolean;
  readonly onEdit: (text: string) => void;
  readonly onRevert: () => void;
}

export function ConfigEntryRow({ entry, text, changed, readOnly, saving, onEdit, onRevert }: ConfigEntryRowProps) {
  const info = topicConfigInfo(entry.name);
  const formatted = formatConfigValue(text, info?.unit);
  return (
    <div className="flex items-center gap-2" data-config={entry.name}>
      <div className="flex w-56 shrink-0 items-center gap-1">
        <span
          title={entry.name}
          className={cn("truncate font-mono text-xs", changed ? "font-medium text-amber-500" : "text-muted-foreground")}
        >
          {entry.name}
        </span>
        {info && (
          <InfoHint label={`About ${entry.name}`} className="text-muted-foreground">
            <p>{info.description}</p>
            <p className="mt-1 opacity-80">{configInfoLine(info)}</p>
          </InfoHint>
        )}
        {!entry.isDefault && <Badge className="bg-cyan-500/15 text-cyan-600 dark:text-cyan-400">CUSTOM</Badge>}
      </div>
      <Input
        aria-label={entry.name}
        className={cn("h-8 font-mono text-xs", entry.isDefault && !changed && "text-muted-foreground", changed && "border-amber-500")}
        value={text}
        disabled={readOnly || saving}
        onChange={(event) => onEdit(event.currentTarget.value)}
      />
      {formatted !== undefined && (
        // At least 64 px and never cut: a cut number reads as another number.
        <span title={formatted} className="min-w-16 shrink-0 whitespace-nowrap text-xs text-muted-foreground">
          {formatted}
        </span>
      )}
      {changed && !readOnly && (
        <Tooltip>
          <TooltipTrigger
            render={<Button variant="ghost" size="icon-sm" aria-label="Revert to current value" disabled={saving} onClick={onRevert} />}
          >
            <Undo2 />
          </TooltipTrigger>
          <TooltipContent>Revert to current value</TooltipContent>
        </Tooltip>
      )}
    </div>
  );
}
