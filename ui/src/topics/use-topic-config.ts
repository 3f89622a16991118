import { useCallback, useRef, useState } from "react";
import { backend, rejectionText, type ConfigEntry } from "@/backend";
import { applyConfigChanges, changeList, withEdit, withoutEdit, type ConfigChange, type PendingEdits, type SaveProgress } from "./config-edits";
import type { ConfigSaveLog } from "./activity";

export interface TopicConfigEditorModel {
  readonly topicName: string | null;
  readonly entries: readonly ConfigEntry[];
  readonly loaded: boolean;
  readonly loading: boolean;
  readonly loadError: string | null;
  readonly edits: PendingEdits;
  readonly changes: readonly ConfigChange[];
  readonly collapsed: ReadonlySet<string>;
  readonly showReview: boolean;
  readonly progress: SaveProgress | null;
  readonly saveErrors: readonly string[];
  setEdit(key: string, text: string): void;
  revert(key: string): void;
  toggleGroup(id: string): void;
  review(): void;
  hideReview(): void;
  save(): Promise<void>;
}

export interface TopicConfigOptions {
  readonly clusterId: string;
  /** The topic edited from the start, for a host that shows one topic. */
  readonly topicName?: string;
  readonly log: ConfigSaveLog;
  /** Called after a save with the number of changes tried and the failures. */
  readonly onSaved?: (changeCount: number, failures: readonly string[]) => void;
}

/** The editor's state, held by its host; `open` starts afresh for a topic, `load` reloads the entries. */
export function useTopicConfig({ clusterId, topicName: initialTopic, log, onSaved }: TopicConfigOptions) {
  const [topicName, setTopicName] = useState<string | null>(initialTopic ?? null);
  const [entries, setEntries] = useState<readonly ConfigEntry[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [loading, setLoading] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [edits, setEdits] = useState<PendingEdits>(new Map());
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  const [showReview, setShowReview] = useState(false);
  const [progress, setProgress] = useState<SaveProgress | null>(null);
  const [saveErrors, setSaveErrors] = useState<readonly string[]>([]);
  // Only the latest load may fill the entries: an answer for a topic opened before is dropped.
  const loadNumber = useRef(0);

  const load = useCallback(
    async (topic: string, reportFailure = true): Promise<string | null> => {
      const number = ++loadNumber.current;
      setLoading(true);
      if (reportFailure) setLoadError(null);
      try {
        const answer = await backend.getTopicConfig({ clusterId, topicName: topic });
        if (number !== loadNumber.current) return null;
        setEntries(answer.configs);
        setLoaded(true);
        return null;
      } catch (rejection) {
        if (number !== loadNumber.current) return null;
        const text = rejectionText(rejection);
        if (reportFailure) setLoadError(text);
        return text;
      } finally {
        if (number === loadNumber.current) setLoading(false);
      }
    },
    [clusterId],
  );

  const open = useCallback(
    (topic: string) => {
      setTopicName(topic);
      setEntries([]);
      setLoaded(false);
      setEdits(new Map());
      setCollapsed(new Set());
      setShowReview(false);
      setSaveErrors([]);
      setProgress(null);
      return load(topic);
    },
    [load],
  );

  const changes = changeList(entries, edits);

  const save = async () => {
    if (topicName === null || changes.length === 0 || progress !== null) return;
    const topic = topicName;
    const pending = changes;
    setProgress({ current: 0, total: pending.length });
    setSaveErrors([]);
    setShowReview(false);
    log.started(topic, pending.length);
    const failures = await applyConfigChanges(pending, {
      update: (change) => backend.updateTopicConfig({ clusterId, topicName: topic, configKey: change.key, configValue: change.newValue }),
      onProgress: setProgress,
      onApplied: (change) => {
        log.applied(topic, change);
        setEdits((current) => withoutEdit(current, change.key));
      },
      onFailed: (change, text) => log.failed(topic, change, text),
      errorText: (rejection) => rejectionText(rejection),
    });
    setProgress(null);
    setSaveErrors(failures);
    onSaved?.(pending.length, failures);
    await load(topic, false);
  };

  const model: TopicConfigEditorModel = {
    topicName,
    entries,
    loaded,
    loading,
    loadError,
    edits,
    changes,
    collapsed,
    showReview,
    progress,
    saveErrors,
    setEdit: (key, text) => setEdits((current) => withEdit(current, key, text)),
    revert: (key) => setEdits((current) => withoutEdit(current, key)),
    toggleGroup: (id) =>
      setCollapsed((current) => {
        const next = new Set(current);
        if (!next.delete(id)) next.add(id);
        return next;
      }),
    review: () => setShowReview(true),
    hideReview: () => {
      setShowReview(false);
      setSaveErrors([]);
    },
    save,
  };
  return { model, open, load, close: () => setTopicName(null) };
}
