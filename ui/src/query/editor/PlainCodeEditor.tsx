import { useEffect, useRef } from "react";
import type { CodeEditorProps } from "./code-editor-types";
import { touchedLines } from "./touched-lines";

/** A plain text area with the same contract as the code editor; stands in where the code editor cannot run. */
export function PlainCodeEditor({ value, onChange, errors, lenses, onLens, runningLines, zones, onReady }: CodeEditorProps) {
  const area = useRef<HTMLTextAreaElement>(null);
  const latest = useRef(value);
  latest.current = value;
  useEffect(() => {
    onReady({
      undo: () => document.execCommand?.("undo"),
      redo: () => document.execCommand?.("redo"),
      focus: () => area.current?.focus(),
    });
  }, [onReady]);
  return (
    <div className="flex h-full flex-col overflow-auto" data-testid="code-editor">
      <div className="flex flex-wrap gap-1 p-1 text-xs">
        {lenses.map((lens, i) => (
          <button key={`${lens.line}-${i}`} type="button" title={lens.tooltip} className="rounded border px-1" onClick={() => onLens(lens)}>
            {lens.title} (line {lens.line})
          </button>
        ))}
      </div>
      <textarea
        ref={area}
        aria-label="Query text"
        className="min-h-40 flex-1 bg-[#1e1e1e] p-2 font-mono text-sm text-[#d4d4d4]"
        spellCheck={false}
        value={value}
        onChange={(e) => onChange(e.target.value, touchedLines(latest.current, e.target.value))}
      />
      <ul className="sr-only" aria-label="Problems">{errors.map((e, i) => <li key={i}>{e.message}</li>)}</ul>
      <ul className="sr-only" aria-label="Running lines">{runningLines.map((r) => <li key={`${r.line}-${r.topicName}`}>{r.line}</li>)}</ul>
      {zones.map((z) => <div key={z.id} className="inline-result-zone-container" data-after-line={z.afterLine}>{z.content}</div>)}
    </div>
  );
}

// Under test the code-editor module resolves here.
export { PlainCodeEditor as CodeEditor };
