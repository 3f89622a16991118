import { useCallback, useMemo, useRef, useState, useReducer } from "react";
import { tabStore } from "@/app-shell/tabs/tab-store";
import { consumerRegistries, removeConsumerResults } from "@/consumers/registries";
import { useStoreState } from "@/state/store";
import type { DslStatement } from "@/query/language";
import type { RunningQuery } from "@/query/editor/running-queries";
import type { EditorZone } from "@/query/editor/code-editor-types";
import { InlineResultPanel } from "./InlineResultPanel";
import { DEFAULT_CONTENT_HEIGHT, planPanels, zoneHeight } from "./panel-plan";

interface RememberedSize {
  readonly height: number;
  readonly expanded: boolean;
}

export interface InlineResults {
  readonly zones: readonly EditorZone[];
  readonly hiddenCount: number;
  /** Hidden consumer ids and their topics, for the "Show Results" lens. */
  readonly hidden: ReadonlyMap<string, string>;
  showOne(consumerId: string): void;
  showAll(): void;
}

export function useInlineResults(
  clusterId: string,
  enabled: boolean,
  running: ReadonlyMap<string, RunningQuery>,
  statements: readonly DslStatement[],
  onStop: (consumerId: string) => void,
): InlineResults {
  const results = useStoreState(consumerRegistries, (s) => s.consumerResults);
  const active = useStoreState(consumerRegistries, (s) => s.activeConsumers);
  const [hidden, setHidden] = useState<ReadonlyMap<string, string>>(new Map());
  const sizes = useRef(new Map<string, RememberedSize>());
  const [layoutVersion, relayout] = useReducer((n: number) => n + 1, 0);

  const remember = useCallback((consumerId: string, height: number, expanded: boolean) => {
    const before = sizes.current.get(consumerId);
    if (before?.height === height && before.expanded === expanded) return;
    sizes.current.set(consumerId, { height, expanded });
    relayout();
  }, []);

  const zones = useMemo(() => {
    if (!enabled) return [];
    return planPanels(running, results, active, statements, new Set(hidden.keys())).map((panel): EditorZone => {
      const record = results.get(panel.consumerId);
      const size = sizes.current.get(panel.consumerId);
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
            onHide={() => setHidden((h) => new Map(h).set(panel.consumerId, panel.topic))}
            onLayout={(h, e) => remember(panel.consumerId, h, e)}
          />
        ),
      };
    });
    // layoutVersion redraws the zones after a panel reported a new size.
  }, [enabled, running, results, active, statements, hidden, clusterId, onStop, remember, layoutVersion]);

  return {
    zones,
    hiddenCount: hidden.size,
    hidden,
    showOne: (consumerId) => setHidden((h) => {
      const next = new Map(h);
      next.delete(consumerId);
      return next;
    }),
    showAll: () => setHidden(new Map()),
  };
}
