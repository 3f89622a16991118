import { CheckCircle2, CircleAlert, Eye, HelpCircle, Layers, Play, Redo2, Square, Undo2 } from "lucide-react";
import { Button } from "@/components";

export interface QueryEditorHeaderProps {
  readonly fileName: string;
  readonly errorCount: number;
  readonly isConnected: boolean;
  readonly statementCount: number;
  readonly runningCount: number;
  readonly inlineResults: boolean;
  readonly hiddenCount: number;
  readonly onUndo: () => void;
  readonly onRedo: () => void;
  readonly onStopAll: () => void;
  readonly onRunAll: () => void;
  readonly onToggleInline: () => void;
  readonly onShowHidden: () => void;
  readonly onToggleHelp: () => void;
}

export function QueryEditorHeader(p: QueryEditorHeaderProps) {
  const valid = p.errorCount === 0;
  const runAllHint = p.isConnected ? "Run all queries" : "Connect to cluster first";
  return (
    <header className="flex items-center gap-2 border-b px-3 py-1.5">
      <span className="font-medium">{p.fileName}</span>
      {valid ? (
        <CheckCircle2 className="size-4 text-green-500" aria-label="Valid" />
      ) : (
        <span className="flex items-center gap-1 text-sm text-destructive" aria-label={`${p.errorCount} errors`}>
          <CircleAlert className="size-4" />{p.errorCount}
        </span>
      )}
      <div className="ml-auto flex items-center gap-1">
        <Button size="icon-sm" variant="ghost" title="Undo (Cmd/Ctrl+Z)" aria-label="Undo (Cmd/Ctrl+Z)" onClick={p.onUndo}><Undo2 /></Button>
        <Button size="icon-sm" variant="ghost" title="Redo (Cmd/Ctrl+Shift+Z)" aria-label="Redo (Cmd/Ctrl+Shift+Z)" onClick={p.onRedo}><Redo2 /></Button>
        <span className="mx-1 h-5 w-px bg-border" />
        {p.runningCount > 0 && (
          <Button size="sm" variant="destructive" title="Stop all (Escape)" onClick={p.onStopAll}><Square />Stop All</Button>
        )}
        {p.statementCount > 0 && p.runningCount < p.statementCount && (
          <Button size="sm" title={runAllHint} disabled={!p.isConnected || !valid} onClick={p.onRunAll}><Play />Run All</Button>
        )}
        <Button size="icon-sm" variant={p.inlineResults ? "secondary" : "ghost"} aria-pressed={p.inlineResults}
          title={p.inlineResults ? "Hide inline results" : "Show inline results"} aria-label={p.inlineResults ? "Hide inline results" : "Show inline results"}
          onClick={p.onToggleInline}><Layers /></Button>
        {p.hiddenCount > 0 && (
          <Button size="sm" variant="ghost" title={`Show ${p.hiddenCount} hidden result${p.hiddenCount > 1 ? "s" : ""}`} onClick={p.onShowHidden}>
            <Eye />{p.hiddenCount}
          </Button>
        )}
        <Button size="icon-sm" variant="ghost" title="Toggle syntax help" aria-label="Toggle syntax help" onClick={p.onToggleHelp}><HelpCircle /></Button>
      </div>
    </header>
  );
}
