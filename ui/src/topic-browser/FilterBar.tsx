import { memo } from "react";
import { Plus } from "lucide-react";
import { Badge, IconButton, Tooltip, TooltipContent, TooltipTrigger } from "@/components";
import { cn } from "@/lib/cn";
import { catalogueEntry, filterSummary } from "./filter-catalogue";
import { filterProblem } from "./filters";
import { useFilteredView } from "./hooks";
import { toggleFilter, useTabFilters, useTopicBrowserTab } from "./store";

/** The counts change with every frame of messages; only they redraw then, not the chips. */
function FilterCounts({ tabId }: { tabId: string }) {
  const tab = useTopicBrowserTab(tabId);
  const filtered = useFilteredView(tabId, tab).length;
  const buffered = tab.messages.length;
  if (buffered === 0) return null;
  return (
    <span className="text-muted-foreground">
      {filtered} / {buffered}
    </span>
  );
}

export const FilterBar = memo(function FilterBar({ tabId, onOpenDialog }: { tabId: string; onOpenDialog: () => void }) {
  const filters = useTabFilters(tabId);
  const enabledCount = filters.filter((filter) => filter.enabled).length;
  return (
    <div className="flex min-h-9 flex-wrap items-center gap-1.5 border-b px-3 py-1 text-xs">
      <span className="font-medium text-muted-foreground">Filters</span>
      {enabledCount > 0 && <Badge className="h-4 px-1.5 text-[10px]">{enabledCount}</Badge>}
      {filters.map((filter) => {
        const Icon = catalogueEntry(filter.type)?.icon;
        const problem = filterProblem(filter);
        return (
          <Tooltip key={filter.id}>
            <TooltipTrigger
              render={
                <button
                  type="button"
                  className={cn(
                    "flex items-center gap-1 rounded-full border px-2 py-0.5",
                    filter.enabled ? "border-primary/40 bg-primary/10 text-primary" : "text-muted-foreground line-through opacity-60",
                    problem && "border-destructive bg-destructive/10 text-destructive",
                  )}
                  aria-invalid={problem !== null || undefined}
                  onClick={() => toggleFilter(tabId, filter.id)}
                />
              }
            >
              {Icon && <Icon className="size-3" />}
              <span className="max-w-[150px] truncate">{filterSummary(filter)}</span>
            </TooltipTrigger>
            <TooltipContent>
              {problem && <span className="block">{problem}</span>}
              {filter.enabled ? "Disable filter" : "Enable filter"}
            </TooltipContent>
          </Tooltip>
        );
      })}
      {filters.length > 0 && <FilterCounts tabId={tabId} />}
      <IconButton label="Add filter" className="size-6" onClick={onOpenDialog}>
        <Plus />
      </IconButton>
    </div>
  );
});
