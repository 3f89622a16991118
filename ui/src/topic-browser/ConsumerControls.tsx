import { memo, useState } from "react";
import { ChevronDown, LoaderCircle, Play, Square } from "lucide-react";
import { Button, InfoHint, Input } from "@/components";
import { cn } from "@/lib/cn";
import { MaxMessagesField } from "./MaxMessagesField";
import type { ConsumerSettings, StartFrom } from "./store";

export interface ConsumerControlsProps {
  readonly settings: ConsumerSettings;
  readonly onSettingsChange: (settings: ConsumerSettings) => void;
  readonly isRunning: boolean;
  readonly isStarting: boolean;
  readonly partitionCount: number | null;
  readonly onStart: () => void;
  readonly onStop: () => void;
}

const modes = [
  { type: "end", label: "Latest" },
  { type: "beginning", label: "Earliest" },
  { type: "timestamp", label: "Timestamp" },
] as const;

const groupHint =
  "Optional label for broker logs. Uses assign() instead of subscribe(), so no group membership is created and no rebalancing is triggered — even if a group with this name already has active consumers.";

/** Choosing a partition under "all" keeps it alone; removing the last chosen one goes back to "all". */
export function togglePartition(partitions: ConsumerSettings["partitions"], partition: number): ConsumerSettings["partitions"] {
  if (partitions === "all") return [partition];
  if (partitions.includes(partition)) {
    const rest = partitions.filter((p) => p !== partition);
    return rest.length === 0 ? "all" : rest;
  }
  return [...partitions, partition].sort((a, b) => a - b);
}

export const ConsumerControls = memo(function ConsumerControls({ settings, onSettingsChange, isRunning, isStarting, partitionCount, onStart, onStop }: ConsumerControlsProps) {
  const [pickerOpen, setPickerOpen] = useState(false);
  const [timestampText, setTimestampText] = useState(settings.startFrom.type === "timestamp" ? settings.startFrom.timestamp : "");
  const change = (updates: Partial<ConsumerSettings>) => onSettingsChange({ ...settings, ...updates });
  const choose = (type: StartFrom["type"]) =>
    change({ startFrom: type === "timestamp" ? { type, timestamp: timestampText } : { type } });
  const chosen = settings.partitions;
  const hasPicker = partitionCount !== null && partitionCount > 0;

  return (
    <div className="flex min-w-0 flex-1 flex-col gap-1.5">
      <div className="flex flex-wrap items-center gap-2">
        <div className="flex gap-1">
          {modes.map((mode) => (
            <Button key={mode.type} size="sm" variant={settings.startFrom.type === mode.type ? "default" : "outline"} disabled={isRunning} onClick={() => choose(mode.type)}>
              {mode.label}
            </Button>
          ))}
        </div>
        {hasPicker && (
          <Button size="sm" variant="outline" disabled={isRunning} onClick={() => setPickerOpen(!pickerOpen)}>
            P: {chosen === "all" ? "All" : chosen.join(", ")}
            <ChevronDown />
          </Button>
        )}
        <label className="flex items-center gap-1 text-xs text-muted-foreground">
          Max
          <MaxMessagesField value={settings.maxMessages} disabled={isRunning} onChange={(maxMessages) => change({ maxMessages })} />
        </label>
        <label className="flex items-center gap-1 text-xs text-muted-foreground">
          Group
          <Input
            className="h-8 w-[140px]"
            aria-label="Group"
            placeholder="(none)"
            disabled={isRunning}
            value={settings.groupId ?? ""}
            onChange={(event) => change({ groupId: event.currentTarget.value || undefined })}
          />
          <InfoHint label="About the group">{groupHint}</InfoHint>
        </label>
        <div className="ml-auto">
          {isRunning ? (
            <Button size="sm" variant="destructive" onClick={onStop}>
              <Square /> Stop
            </Button>
          ) : (
            <Button size="sm" disabled={isStarting} onClick={onStart}>
              {isStarting ? <LoaderCircle className="animate-spin" /> : <Play />}
              {isStarting ? "Starting..." : "Start"}
            </Button>
          )}
        </div>
      </div>
      {!isRunning && settings.startFrom.type === "timestamp" && (
        <Input
          className="h-8 max-w-[240px]"
          aria-label="Start time"
          placeholder="2024-01-01T00:00:00Z"
          value={timestampText}
          onChange={(event) => {
            const timestamp = event.currentTarget.value;
            setTimestampText(timestamp);
            change({ startFrom: { type: "timestamp", timestamp } });
          }}
        />
      )}
      {!isRunning && pickerOpen && hasPicker && (
        <div className="flex flex-wrap gap-1" role="group" aria-label="Partitions">
          <Button size="sm" variant={chosen === "all" ? "default" : "outline"} onClick={() => change({ partitions: "all" })}>
            All
          </Button>
          {Array.from({ length: partitionCount }, (_, partition) => (
            <Button
              key={partition}
              size="sm"
              className={cn("min-w-8")}
              variant={chosen === "all" || chosen.includes(partition) ? "default" : "outline"}
              onClick={() => change({ partitions: togglePartition(chosen, partition) })}
            >
              {partition}
            </Button>
          ))}
        </div>
      )}
    </div>
  );
});
