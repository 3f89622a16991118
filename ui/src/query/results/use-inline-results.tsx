import { useCallback, useMemo } from "react";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { consumerRegistries, removeConsumerResults } from "@/consumers/registries";
import { useStoreState } from "@/state/store";
import type { DslStatement } from "@/query/language";
import type { RunningQuery } from "@/query/editor/running-queries";
import type { EditorZone } from "@/query/editor/code-editor-types";
import { InlineResultPanel } from "./InlineResultPanel";
import { hidePanel, rememberSize, showAllPanels, showPanel, usePanelMemory } from "./panel-memory";
import { DEFAULT_CONTENT_HEIGHT, planPanels, zoneHeight } from "./panel-plan";

export interface InlineResults {
  readonly zones: readonly EditorZone[];
  readonly hiddenCount: number;
  /** Hidden consumer ids and their topics, for the "Show Results" lens. */
  readonly hidden: ReadonlyMap<string, string>;
  showOne(consumerId: string): void;
  showAll(): void;
}

/** The result panels of the editor of `key` (cluster and file). */
export function useInlineResults(
  key: string,
  clusterId: string,
  enabled: boolean,
  running: ReadonlyMap<string, RunningQuery>,
  startedByFile: ReadonlySet<string>,
  statements: readonly DslStatement[],
  lastLines: ReadonlyMap<number, number>,
  onStop: (consumerId: string) => void,
): InlineResults {
  const results = useStoreState(consumerRegistries, (s) => s.consumerResults);
  const active = useStoreState(consumerRegistries, (s) => s.activeConsumers);
  const { sizes, hidden } = usePanelMemory(key);
  const remember = useCallback((consumerId: string, height: number, expanded: boolean) => rememberSize(key, consumerId, { height, expanded }), [key]);

  const zones = useMemo(() => {
    if (!enabled) return [];
    return planPanels(running, results, active, statements, new Set(hidden.keys()), startedByFile, lastLines).map((panel): EditorZone => {
      const record = results.get(panel.consumerId);
      const size = sizes.get(panel.consumerId);
      const height = size?.height ?? DEFAULT_CONTENT_HEIGHT;
      const expanded = size?.expanded ?? (record?.messages.length ?? 0) > 0;
      return {
        id: panel.consumerId,
        afterLine: panel.afterLine,
        heightPx: zoneHeight(height, expanded),
        content: (
          <InlineResultPanel
            key={`${panel.consumerId}-${height}-${expanded}`}
            consumerId={panel.consumerId}
            topic={panel.topic}
            messages={record?.messages ?? []}
            totalCount={record?.totalCount ?? 0}
            isRunning={panel.live}
            condition={panel.condition}
            initialExpanded={expanded}
            initialHeight={height}
            onStop={() => onStop(panel.consumerId)}
            onClear={() => removeConsumerResults(panel.consumerId)}
            onOpenInTab={() => tabStore.getState().openResults(clusterId, panel.consumerId, panel.topic)}
            onHide={() => hidePanel(key, panel.consumerId, panel.topic)}
            onLayout={(h, e) => remember(panel.consumerId, h, e)}
          />
        ),
      };
    });
  }, [enabled, running, startedByFile, results, active, statements, lastLines, hidden, sizes, key, clusterId, onStop, remember]);

  return {
    zones,
    hiddenCount: hidden.size,
    hidden,
    showOne: (consumerId) => showPanel(key, consumerId),
    showAll: () => showAllPanels(key),
  };
}
