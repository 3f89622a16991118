import { ChevronDown, ChevronRight, Loader2, Search, X } from "lucide-react";
import type { ConfigEntry } from "@/backend";
import { Badge } from "@/components/badge";
import { Button } from "@/components/button";
import { Input } from "@/components/input";
import { InfoHint } from "@/components/info-hint";
import { cn } from "@/lib/cn";
import { formatConfigValue } from "@/topics/config-catalogue";
import { authorizationHint, brokerConfigInfo, filterBrokerConfig, needsAuthorizationHint, sectionBrokerConfig } from "./broker-config-catalogue";
import type { BrokerConfigModel } from "./use-broker-config";

export function BrokerConfigPanel({ panel }: { readonly panel: BrokerConfigModel }) {
  const customCount = panel.entries.filter((entry) => !entry.isDefault).length;
  const shown = filterBrokerConfig(panel.entries, { search: panel.search, customOnly: panel.customOnly });
  return (
    <div role="region" aria-label={`Broker ${panel.brokerId} Configuration`} className="absolute inset-0 z-10 flex flex-col bg-background">
      <header className="flex items-center justify-between border-b px-4 py-3">
        <h3 className="text-base font-semibold">{`Broker ${panel.brokerId} Configuration`}</h3>
        <Button variant="ghost" size="icon-sm" aria-label="Close broker configuration" onClick={panel.close}>
          <X />
        </Button>
      </header>
      <div className="flex items-center gap-2 border-b px-4 py-2">
        <div className="relative flex-1">
          <Search className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input className="pl-8" placeholder="Search configs..." value={panel.search} onChange={(e) => panel.setSearch(e.currentTarget.value)} />
        </div>
        <Button variant={panel.customOnly ? "default" : "outline"} size="sm" aria-pressed={panel.customOnly} onClick={() => panel.setCustomOnly(!panel.customOnly)}>
          {`Custom only (${customCount})`}
        </Button>
      </div>
      {panel.error && (
        <div role="alert" className="border-b bg-red-500/10 px-4 py-2 text-sm text-red-600 dark:text-red-400">
          <p>{panel.error}</p>
          {needsAuthorizationHint(panel.error) && <p>{authorizationHint}</p>}
        </div>
      )}
      <div className="flex-1 overflow-auto p-4">
        {panel.loading ? (
          <div className="flex items-center justify-center gap-2 py-8 text-sm text-muted-foreground">
            <Loader2 className="size-4 animate-spin" />
            Loading broker configuration...
          </div>
        ) : panel.entries.length > 0 && shown.length === 0 ? (
          <p className="py-8 text-center text-sm text-muted-foreground">No configs match the filter</p>
        ) : (
          sectionBrokerConfig(shown).map((section) => {
            const open = !panel.collapsed.has(section.id);
            return (
              <section key={section.id} className="mb-3">
                <button type="button" aria-expanded={open} className="flex items-center gap-1.5 text-sm font-medium" onClick={() => panel.toggleSection(section.id)}>
                  {open ? <ChevronDown className="size-4" /> : <ChevronRight className="size-4" />}
                  {section.label}
                  <span className="text-muted-foreground">({section.entries.length})</span>
                </button>
                {open && (
                  <div className="mt-1 flex flex-col gap-1 pl-5">
                    {section.entries.map((entry) => (
                      <BrokerConfigRow key={entry.name} entry={entry} />
                    ))}
                  </div>
                )}
              </section>
            );
          })
        )}
      </div>
      <footer className="flex items-center justify-between border-t px-4 py-3 text-sm text-muted-foreground">
        <span>{`${panel.entries.length} configs total, ${customCount} custom`}</span>
        <Button variant="outline" onClick={panel.close}>
          Close
        </Button>
      </footer>
    </div>
  );
}

function BrokerConfigRow({ entry }: { readonly entry: ConfigEntry }) {
  const info = brokerConfigInfo(entry.name);
  const formatted = info?.unit && entry.value.trim() !== "" ? formatConfigValue(entry.value, info.unit) : undefined;
  return (
    <div className="flex items-center gap-2 text-xs" data-config={entry.name}>
      <span className="flex w-64 shrink-0 items-center gap-1">
        <span title={entry.name} className={cn("truncate font-mono", entry.isDefault ? "text-muted-foreground" : "font-medium text-cyan-600 dark:text-cyan-400")}>
          {entry.name}
        </span>
        {info && (
          <InfoHint label={`About ${entry.name}`} className="text-muted-foreground">
            {info.description}
          </InfoHint>
        )}
      </span>
      <code title={entry.value} className={cn("min-w-0 flex-1 truncate", entry.isDefault && "text-muted-foreground")}>
        {entry.value === "" ? "-" : entry.value}
      </code>
      {formatted !== undefined && (
        // At least 64 px and never cut: a cut number reads as another number.
        <span className="min-w-16 shrink-0 whitespace-nowrap text-right text-muted-foreground" data-formatted>
          {formatted}
        </span>
      )}
      {!entry.isDefault && <Badge className="bg-cyan-500/15 text-cyan-600 dark:text-cyan-400">CUSTOM</Badge>}
    </div>
  );
}
