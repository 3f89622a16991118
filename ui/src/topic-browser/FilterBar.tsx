import { Plus } from "lucide-react";
import { Badge, Button, Tooltip, TooltipContent, TooltipTrigger } from "@/components";
import { cn } from "@/lib/cn";
import { catalogueEntry, filterSummary } from "./filter-catalogue";
import { regexError } from "./filters";
import { useFilteredView } from "./hooks";
import { toggleFilter, useTopicBrowserTab } from "./store";

export function FilterBar({ tabId, onOpenDialog }: { tabId: string; onOpenDialog: () => void }) {
  const tab = useTopicBrowserTab(tabId);
  const filtered = useFilteredView(tabId, tab).length;
  const buffered = tab.messages.length;
  const enabledCount = tab.filters.filter((filter) => filter.enabled).length;
  return (
    <div className="flex min-h-9 flex-wrap items-center gap-1.5 border-b px-3 py-1 text-xs">
      <span className="font-medium text-muted-foreground">Filters</span>
      {enabledCount > 0 && <Badge className="h-4 px-1.5 text-[10px]">{enabledCount}</Badge>}
      {tab.filters.map((filter) => {
        const Icon = catalogueEntry(filter.type)?.icon;
        const broken = filter.operator === "regex" && filter.value ? regexError(filter.value) : null;
        return (
          <Tooltip key={filter.id}>
            <TooltipTrigger
              render={
                <button
                  type="button"
                  className={cn(
                    "flex items-center gap-1 rounded-full border px-2 py-0.5",
                    filter.enabled ? "border-primary/40 bg-primary/10 text-primary" : "text-muted-foreground line-through opacity-60",
                    broken && "border-destructive text-destructive",
                  )}
                  onClick={() => toggleFilter(tabId, filter.id)}
                />
              }
            >
              {Icon && <Icon className="size-3" />}
              <span className="max-w-[150px] truncate">{filterSummary(filter)}</span>
            </TooltipTrigger>
            <TooltipContent>{filter.enabled ? "Disable filter" : "Enable filter"}</TooltipContent>
          </Tooltip>
        );
      })}
      {tab.filters.length > 0 && buffered > 0 && (
        <span className="text-muted-foreground">
          {filtered} / {buffered}
        </span>
      )}
      <Tooltip>
        <TooltipTrigger render={<Button size="icon-sm" variant="ghost" className="size-6" aria-label="Add filter" onClick={onOpenDialog} />}>
          <Plus />
        </TooltipTrigger>
        <TooltipContent>Add filter</TooltipContent>
      </Tooltip>
    </div>
  );
}
