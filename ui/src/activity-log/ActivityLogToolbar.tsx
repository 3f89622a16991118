import { Download, Funnel, Search, Trash2 } from "lucide-react";
import { useStoreState } from "@/state/store";
import { LOG_LEVELS, levelButtonLabels, type LogLevel } from "./entry";
import { exportFileName, downloadText } from "./export";
import { LevelIcon } from "./level-icon";
import type { ActivityLogStore } from "./store";
import { useDebouncedSearch } from "./use-debounced-search";
import { countText } from "./visible";

export const CLEAR_CONFIRMATION = "Alle Log-Einträge löschen?";

interface ToolbarProps {
  store: ActivityLogStore;
  toolId: string;
  visibleCount: number;
  /** As the panel draws it, once a frame. */
  total: number;
}

export function ActivityLogToolbar({ store, toolId, visibleCount, total }: ToolbarProps) {
  const filter = useStoreState(store, (state) => state.filter);
  const searchQuery = useStoreState(store, (state) => state.searchQuery);
  const search = useDebouncedSearch(searchQuery, (query) => store.getState().setSearchQuery(query));

  const toggleLevel = (level: LogLevel) => {
    const shown = filter.levels.includes(level);
    const levels = shown ? filter.levels.filter((l) => l !== level) : LOG_LEVELS.filter((l) => l === level || filter.levels.includes(l));
    store.getState().setFilter({ levels });
  };

  const exportLogs = () => {
    const now = new Date();
    downloadText(exportFileName(toolId, now), store.getState().exportLogs());
  };

  const clear = () => {
    if (window.confirm(CLEAR_CONFIRMATION)) store.getState().clearEntries();
  };

  return (
    <div className="activity-log-toolbar">
      <div className="activity-log-toolbar__search">
        <Search className="activity-log-toolbar__search-icon" aria-hidden="true" />
        <input
          type="text"
          className="activity-log-toolbar__search-input"
          placeholder="Suchen..."
          aria-label="Log-Einträge durchsuchen"
          value={search.text}
          onChange={(event) => search.onChange(event.target.value)}
        />
      </div>
      <div className="activity-log-toolbar__levels" role="group" aria-label="Level-Filter">
        <Funnel className="activity-log-toolbar__levels-icon" aria-hidden="true" />
        {LOG_LEVELS.map((level) => {
          const pressed = filter.levels.includes(level);
          const label = levelButtonLabels[level];
          return (
            <button
              key={level}
              type="button"
              className={`activity-log-toolbar__button activity-log-toolbar__level activity-log-toolbar__level--${level}${pressed ? " activity-log-toolbar__level--active" : ""}`}
              aria-pressed={pressed}
              title={`${label} ${pressed ? "ausblenden" : "anzeigen"}`}
              onClick={() => toggleLevel(level)}
            >
              <LevelIcon level={level} />
              <span className="activity-log-toolbar__level-label">{label}</span>
            </button>
          );
        })}
      </div>
      <span className="activity-log-toolbar__count">{countText(visibleCount, total, filter, searchQuery)}</span>
      <button
        type="button"
        className="activity-log-toolbar__button"
        title="Logs exportieren"
        aria-label="Logs exportieren"
        disabled={total === 0}
        onClick={exportLogs}
      >
        <Download aria-hidden="true" />
      </button>
      <button
        type="button"
        className="activity-log-toolbar__button activity-log-toolbar__button--danger"
        title="Alle Logs löschen"
        aria-label="Alle Logs löschen"
        disabled={total === 0}
        onClick={clear}
      >
        <Trash2 aria-hidden="true" />
      </button>
    </div>
  );
}
