import { useCallback, useEffect, useMemo, useRef } from "react";
import { backend } from "@/backend";
import { appActivityLog, useActivityLog } from "@/activity-log";
import { addStartedConsumer, consumerRegistries, removeActiveConsumer } from "@/consumers/registries";
import type { DslParseResult } from "@/query/language";
import { editorStateOf, recordStartedConsumer, updateEditorState } from "./editor-state";
import { startStatement, stopRunningQuery, type QueryActionDeps } from "./query-actions";
import { runningQueriesOf, runningQueryFor, type RunningQuery } from "./running-queries";

export interface QueryRunner {
  run(line: number): Promise<void>;
  stop(consumerId: string): Promise<void>;
  runAll(): Promise<void>;
  stopAll(): Promise<void>;
}

/** Starting and stopping the file's statements, and the window keys that do it. */
export function useQueryRunner(
  clusterId: string,
  key: string,
  isConnected: boolean,
  parsed: DslParseResult,
  running: ReadonlyMap<string, RunningQuery>,
): QueryRunner {
  const log = useActivityLog(appActivityLog);
  const deps: QueryActionDeps = useMemo(
    () => ({
      backend,
      log: { info: log.info, warning: log.warning, error: log.error },
      addStartedConsumer: (entry) => {
        addStartedConsumer(entry);
        recordStartedConsumer(key, entry.id);
      },
      removeActiveConsumer,
    }),
    [key, log.info, log.warning, log.error],
  );
  const current = useRef({ parsed, running, isConnected });
  current.current = { parsed, running, isConnected };

  const runner = useMemo((): QueryRunner => {
    const freshRunning = () =>
      runningQueriesOf(consumerRegistries.getState().activeConsumers, clusterId, current.current.parsed.statements, editorStateOf(key).startedConsumers);
    const run = async (line: number) => {
      const { parsed: p, isConnected: connected } = current.current;
      const statement = p.statements.find((s) => s.line === line);
      if (!statement || !connected || p.errors.length > 0) return;
      updateEditorState(key, { runError: undefined, selectedLine: statement.line });
      const failure = await startStatement(deps, clusterId, statement);
      if (failure !== undefined) updateEditorState(key, { runError: failure });
    };
    const stop = (consumerId: string) => stopRunningQuery(deps, clusterId, consumerId, freshRunning());
    return {
      run,
      stop,
      runAll: async () => {
        for (const statement of current.current.parsed.statements) {
          if (!runningQueryFor(freshRunning(), statement)) await run(statement.line);
        }
      },
      stopAll: async () => {
        for (const consumerId of [...freshRunning().keys()]) await stop(consumerId);
      },
    };
  }, [clusterId, key, deps]);

  const onKey = useCallback((event: KeyboardEvent) => {
    const { parsed: p, running: r } = current.current;
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      event.stopPropagation();
      const selected = editorStateOf(key).selectedLine;
      const statement = p.statements.find((s) => s.line === selected) ?? p.statements[0];
      if (!statement) return;
      const q = runningQueryFor(r, statement);
      void (q ? runner.stop(q.consumerId) : runner.run(statement.line));
    } else if (event.key === "Escape" && r.size > 0) {
      event.preventDefault();
      event.stopPropagation();
      void runner.stopAll();
    }
  }, [key, runner]);

  // Captured on the window, so the code editor's own bindings for these keys never see them.
  useEffect(() => {
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onKey]);

  return runner;
}
