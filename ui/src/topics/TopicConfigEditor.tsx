import { ChevronDown, ChevronRight, Loader2, Save } from "lucide-react";
import { Button } from "@/components/button";
import { formatConfigValue, topicConfigInfo } from "./config-catalogue";
import { groupConfigEntries, type ConfigChange } from "./config-edits";
import { ConfigEntryRow } from "./ConfigEntryRow";
import type { TopicConfigEditorModel } from "./use-topic-config";

export interface TopicConfigEditorProps {
  readonly model: TopicConfigEditorModel;
  readonly readOnly: boolean;
}

/** The configuration grouped by category, with pending edits, their review and the save footer. */
export function TopicConfigEditor({ model, readOnly }: TopicConfigEditorProps) {
  const saving = model.progress !== null;
  const changed = new Set(model.changes.map((change) => change.key));
  return (
    <div className="flex flex-col gap-3">
      {groupConfigEntries(model.entries).map((group) => {
        const open = !model.collapsed.has(group.id);
        const changedCount = group.entries.filter((entry) => changed.has(entry.name)).length;
        return (
          <section key={group.id} className="rounded-md border">
            <button
              type="button"
              className="flex w-full items-center gap-1.5 px-3 py-2 text-left text-sm font-medium hover:bg-accent/50"
              aria-expanded={open}
              onClick={() => model.toggleGroup(group.id)}
            >
              {open ? <ChevronDown className="size-4" /> : <ChevronRight className="size-4" />}
              <span>{group.label}</span>
              <span className="text-muted-foreground">({group.entries.length})</span>
              {changedCount > 0 && <span className="text-amber-500">{changedCount} changed</span>}
            </button>
            {open && (
              <div className="flex flex-col gap-1 border-t px-3 py-2">
                {group.entries.map((entry) => (
                  <ConfigEntryRow
                    key={entry.name}
                    entry={entry}
                    text={model.edits.get(entry.name) ?? entry.value}
                    changed={changed.has(entry.name)}
                    readOnly={readOnly}
                    saving={saving}
                    onEdit={(text) => model.setEdit(entry.name, text)}
                    onRevert={() => model.revert(entry.name)}
                  />
                ))}
              </div>
            )}
          </section>
        );
      })}
      {model.saveErrors.length > 0 && (
        <div role="alert" className="rounded-md border border-red-500/50 bg-red-500/10 p-3 text-sm text-red-600 dark:text-red-400">
          <p className="font-medium">Some configs failed to save:</p>
          {model.saveErrors.map((line, index) => (
            <p key={index} className="font-mono text-xs">{line}</p>
          ))}
        </div>
      )}
      {model.showReview && model.changes.length > 0 && <ConfigReview changes={model.changes} />}
      {!readOnly && model.changes.length > 0 && <ConfigFooter model={model} saving={saving} />}
    </div>
  );
}

function withFormatted(key: string, value: string): string {
  const formatted = formatConfigValue(value, topicConfigInfo(key)?.unit);
  return formatted === undefined ? value : `${value} (${formatted})`;
}

function ConfigReview({ changes }: { readonly changes: readonly ConfigChange[] }) {
  return (
    <div className="rounded-md border border-amber-500/50 bg-amber-500/10 p-3 text-sm">
      <p className="mb-1 font-medium">Changes to apply:</p>
      {changes.map((change) => (
        <p key={change.key} className="flex flex-wrap items-center gap-1.5 font-mono text-xs">
          <span>{change.key}:</span>
          <span className="text-red-600 line-through dark:text-red-400">{withFormatted(change.key, change.oldValue)}</span>
          <span>→</span>
          <span className="text-green-600 dark:text-green-400">{withFormatted(change.key, change.newValue)}</span>
        </p>
      ))}
    </div>
  );
}

function ConfigFooter({ model, saving }: { readonly model: TopicConfigEditorModel; readonly saving: boolean }) {
  const count = model.changes.length;
  return (
    <div className="flex items-center gap-2 border-t pt-3">
      {model.progress && (
        <span className="flex items-center gap-1.5 text-sm text-muted-foreground">
          <Loader2 className="size-4 animate-spin" />
          {`Saving ${model.progress.current}/${model.progress.total}...`}
        </span>
      )}
      <div className="ml-auto">
        {model.showReview ? (
          <Button size="sm" disabled={saving} onClick={() => void model.save()}>
            <Save />
            {`Confirm Save (${count})`}
          </Button>
        ) : (
          <Button size="sm" disabled={saving} onClick={model.review}>
            <Save />
            {`Review (${count})`}
          </Button>
        )}
      </div>
    </div>
  );
}

