import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { CircleAlert } from "lucide-react";
import { alertStore } from "@/alerts/alert-store";
import { consumerRegistries } from "@/consumers/registries";
import { useStoreState } from "@/state/store";
import { parseDsl, statementLastLines } from "@/query/language";
import { queryFileStore } from "@/query/files/query-file-store";
import type { QueryFile } from "@/query/files/query-file";
import { statementLenses, type StatementLens } from "@/query/language-support/code-lenses";
import { useInlineResults } from "@/query/results/use-inline-results";
import { CodeEditor } from "@/query/editor/CodeEditor";
import type { EditorHandle } from "./code-editor-types";
import { DslHelpPanel } from "./DslHelpPanel";
import { editorKey, updateEditorState, useEditorState } from "./editor-state";
import { QueryEditorHeader } from "./QueryEditorHeader";
import { runningLines, runningQueriesOf, runningQueryInRange } from "./running-queries";
import { useQueryRunner } from "./use-query-runner";

export interface QueryEditorProps {
  readonly clusterId: string;
  readonly fileId: string;
  readonly isConnected: boolean;
}

const AUTOSAVE_MS = 500;
const WARNING_MS = 4000;

function save(clusterId: string, fileId: string, content: string): void {
  const file = queryFileStore.getFile(clusterId, fileId);
  if (!file) return;
  queryFileStore.updateFile({ ...file, content });
  alertStore.syncAlertsFromFile(clusterId, fileId, content);
}

function FileEditor({ file, isConnected }: { file: QueryFile; isConnected: boolean }) {
  const { clusterId, id: fileId } = file;
  const key = editorKey(clusterId, fileId);
  const view = useEditorState(key);
  const [content, setContent] = useState(file.content);
  const saved = useRef(file.content);
  const [inline, setInline] = useState(true);
  const [warning, setWarning] = useState<string>();
  const handle = useRef<EditorHandle>(null);
  const parsed = useMemo(() => parseDsl(content), [content]);
  const active = useStoreState(consumerRegistries, (s) => s.activeConsumers);
  const started = view.startedConsumers;
  const running = useMemo(() => runningQueriesOf(active, clusterId, parsed.statements, started), [active, clusterId, parsed.statements, started]);
  const runner = useQueryRunner(clusterId, key, isConnected, parsed, running);
  const stop = useCallback((consumerId: string) => void runner.stop(consumerId), [runner]);
  const lastLines = useMemo(() => statementLastLines(parsed.statements, content), [parsed.statements, content]);
  const inlineResults = useInlineResults(key, clusterId, inline, running, started, parsed.statements, lastLines, stop);

  useEffect(() => {
    if (view.selectedLine === undefined && parsed.statements.length > 0) updateEditorState(key, { selectedLine: parsed.statements[0].line });
  }, [key, view.selectedLine, parsed.statements]);

  useEffect(() => {
    if (content === saved.current) return;
    const timer = setTimeout(() => {
      saved.current = content;
      save(clusterId, fileId, content);
    }, AUTOSAVE_MS);
    return () => clearTimeout(timer);
  }, [clusterId, fileId, content]);

  // Closing the tab within the autosave delay must not lose the last edit.
  const latest = useRef(content);
  latest.current = content;
  useEffect(() => () => {
    if (latest.current !== saved.current) save(clusterId, fileId, latest.current);
  }, [clusterId, fileId]);

  useEffect(() => {
    if (!warning) return;
    const timer = setTimeout(() => setWarning(undefined), WARNING_MS);
    return () => clearTimeout(timer);
  }, [warning]);

  const onChange = (next: string, touched: { startLine: number; endLine: number }) => {
    if (running.size > 0) {
      const hit = runningQueryInRange(running, parsed.statements, touched.startLine, touched.endLine);
      if (hit) setWarning(`Query for topic "${hit.topicName}" is running - consumer will continue with original query`);
    }
    setContent(next);
  };
  const lenses = useMemo(() => statementLenses(parsed.statements, running, inlineResults.hidden), [parsed.statements, running, inlineResults.hidden]);
  const onLens = (lens: StatementLens) => {
    if (lens.action.kind === "run") void runner.run(lens.action.line);
    else if (lens.action.kind === "stop") stop(lens.action.consumerId);
    else inlineResults.showOne(lens.action.consumerId);
  };
  const marks = useMemo(() => runningLines(running, parsed.statements), [running, parsed.statements]);
  const onReady = useCallback((h: EditorHandle) => {
    handle.current = h;
    h.focus();
  }, []);

  return (
    <div className="flex h-full flex-col">
      <QueryEditorHeader
        fileName={file.name}
        errorCount={parsed.errors.length}
        isConnected={isConnected}
        statementCount={parsed.statements.length}
        runningCount={running.size}
        inlineResults={inline}
        hiddenCount={inlineResults.hiddenCount}
        onUndo={() => handle.current?.undo()}
        onRedo={() => handle.current?.redo()}
        onStopAll={() => void runner.stopAll()}
        onRunAll={() => void runner.runAll()}
        onToggleInline={() => setInline((v) => !v)}
        onShowHidden={inlineResults.showAll}
        onToggleHelp={() => updateEditorState(key, { helpOpen: !view.helpOpen })}
      />
      {view.runError && <div role="alert" className="bg-destructive/15 px-3 py-1 text-sm text-destructive">{view.runError}</div>}
      {warning && <div role="status" className="bg-yellow-500/15 px-3 py-1 text-sm text-yellow-600">{warning}</div>}
      <div className="flex min-h-0 flex-1">
        <div className="min-w-0 flex-1">
          <CodeEditor
            value={content}
            onChange={onChange}
            errors={parsed.errors}
            lenses={lenses}
            onLens={onLens}
            runningLines={marks}
            zones={inlineResults.zones}
            onReady={onReady}
          />
        </div>
        {view.helpOpen && <DslHelpPanel onClose={() => updateEditorState(key, { helpOpen: false })} />}
      </div>
    </div>
  );
}

export function QueryEditor({ clusterId, fileId, isConnected }: QueryEditorProps) {
  const file = useStoreState(queryFileStore.store, (s) => s.files.get(clusterId)?.find((f) => f.id === fileId));
  if (!file) {
    return (
      <div className="flex h-full items-center justify-center gap-2 text-sm text-muted-foreground">
        <CircleAlert className="size-4 text-destructive" />Query file not found
      </div>
    );
  }
  // Keyed by file so a new file id loads its stored text afresh.
  return <FileEditor key={`${clusterId}:${fileId}`} file={file} isConnected={isConnected} />;
}
