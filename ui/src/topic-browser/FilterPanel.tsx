import { useState, type ReactNode } from "react";
import { ArrowLeft, Braces, Columns3, Plus, Search, Tag, Trash2 } from "lucide-react";
import { Button, IconButton, Tooltip, TooltipContent, TooltipTrigger } from "@/components";
import { cn } from "@/lib/cn";
import { visibleColumns } from "./columns";
import { catalogueEntry, FilterCatalogue, filterFromColumn, newCatalogueFilter } from "./filter-catalogue";
import { FilterEditor } from "./FilterEditors";
import type { MessageFilter } from "./filters";
import { addFilter, clearFilters, removeFilter, updateFilter, useTopicBrowserTab } from "./store";

function Menu({ onClose, children }: { onClose: () => void; children: ReactNode }) {
  return (
    <>
      <div className="fixed inset-0 z-40" onClick={onClose} />
      <div role="menu" className="absolute right-0 top-9 z-50 min-w-[260px] rounded-md border bg-popover p-1 shadow-md">
        {children}
      </div>
    </>
  );
}

const menuItem = "flex w-full items-start gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-accent";

function FilterCard({ tabId, filter }: { tabId: string; filter: MessageFilter }) {
  const entry = catalogueEntry(filter.type);
  const Icon = entry?.icon ?? Search;
  return (
    <div className="rounded-md border p-3">
      <div className="mb-2 flex items-center gap-2">
        <Tooltip>
          <TooltipTrigger
            render={
              <button
                type="button"
                className={cn("flex items-center gap-1.5 text-sm font-medium", !filter.enabled && "text-muted-foreground")}
                onClick={() => updateFilter(tabId, filter.id, { enabled: !filter.enabled })}
              />
            }
          >
            <Icon className="size-4" /> {entry?.label ?? filter.label}
          </TooltipTrigger>
          <TooltipContent>{filter.enabled ? "Disable filter" : "Enable filter"}</TooltipContent>
        </Tooltip>
        {!filter.enabled && <span className="text-xs italic text-muted-foreground">disabled</span>}
        <IconButton label="Remove filter" className="ml-auto size-7" onClick={() => removeFilter(tabId, filter.id)}>
          <Trash2 />
        </IconButton>
      </div>
      <div className={cn(!filter.enabled && "pointer-events-none opacity-50")} aria-disabled={!filter.enabled || undefined}>
        <FilterEditor tabId={tabId} filter={filter} />
      </div>
    </div>
  );
}

export function FilterPanel({ tabId, open, onClose }: { tabId: string; open: boolean; onClose: () => void }) {
  const tab = useTopicBrowserTab(tabId);
  const [menu, setMenu] = useState<"add" | "column" | null>(null);
  if (!open) return null;
  const { filters } = tab;
  const userColumns = visibleColumns(tab.columns).flatMap((entry) => (entry.kind === "virtual" ? [entry.column] : []));
  const enabled = filters.filter((filter) => filter.enabled).length;
  const add = (filter: MessageFilter) => {
    addFilter(tabId, filter);
    setMenu(null);
  };

  return (
    <div className="absolute inset-0 z-30 flex flex-col bg-background" aria-label="Filters">
      <div className="flex items-center gap-2 border-b px-3 py-2">
        <Button size="icon-sm" variant="ghost" aria-label="Back" onClick={onClose}>
          <ArrowLeft />
        </Button>
        <h2 className="font-semibold">Filters</h2>
        {filters.length > 0 && <span className="text-xs text-muted-foreground">{enabled} of {filters.length} active</span>}
        <div className="relative ml-auto flex gap-1">
          {filters.length > 0 && (
            <Button size="sm" variant="ghost" onClick={() => clearFilters(tabId)}>
              <Trash2 /> Clear all
            </Button>
          )}
          {userColumns.length > 0 && (
            <Button size="sm" variant="outline" onClick={() => setMenu("column")}>
              <Columns3 /> From Column
            </Button>
          )}
          <Button size="sm" onClick={() => setMenu("add")}>
            <Plus /> Add Filter
          </Button>
          {menu === "add" && (
            <Menu onClose={() => setMenu(null)}>
              {FilterCatalogue.map(({ type, icon: Icon, label, description }) => (
                <button key={type} type="button" role="menuitem" className={menuItem} onClick={() => add(newCatalogueFilter(type))}>
                  <Icon className="mt-0.5 size-4 shrink-0" />
                  <span>
                    <span className="block font-medium">{label}</span>
                    <span className="block text-xs text-muted-foreground">{description}</span>
                  </span>
                </button>
              ))}
            </Menu>
          )}
          {menu === "column" && (
            <Menu onClose={() => setMenu(null)}>
              {userColumns.map((column) => (
                <button key={column.id} type="button" role="menuitem" className={menuItem} onClick={() => add(filterFromColumn(column))}>
                  {column.type === "jsonPath" ? <Braces className="mt-0.5 size-4" /> : <Tag className="mt-0.5 size-4" />}
                  <span>
                    <span className="block font-medium">{column.label}</span>
                    <span className="block font-mono text-xs text-muted-foreground">{column.expression}</span>
                  </span>
                </button>
              ))}
            </Menu>
          )}
        </div>
      </div>
      <div className="flex-1 space-y-2 overflow-auto p-3">
        {filters.length === 0 ? (
          <div className="flex flex-col items-center gap-1 py-16 text-muted-foreground">
            <Search className="size-8 opacity-40" />
            <p className="text-sm font-medium">No filters configured</p>
            <p className="text-xs">Add filters to narrow down messages</p>
          </div>
        ) : (
          filters.map((filter) => <FilterCard key={filter.id} tabId={tabId} filter={filter} />)
        )}
      </div>
    </div>
  );
}
