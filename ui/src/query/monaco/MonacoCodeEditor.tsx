import { useEffect, useReducer, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { CodeEditorProps, EditorZone } from "@/query/editor/code-editor-types";
import type { StatementLens } from "@/query/language-support/code-lenses";
import { monaco } from "./monaco";
import { codeSpan, DARK_THEME, installDslLanguage, LANGUAGE_ID, showMarkers } from "./dsl-language";

type Editor = monaco.editor.IStandaloneCodeEditor;

interface PlacedZone {
  readonly zoneId: string;
  readonly afterLine: number;
  readonly heightPx: number;
  readonly node: HTMLDivElement;
}

/** Places the panels as view zones; React renders each into its zone's element through a portal. */
function useViewZones(editor: Editor | null, zones: readonly EditorZone[]): Map<string, PlacedZone> {
  const placed = useRef(new Map<string, PlacedZone>());
  const [, redraw] = useState(0);
  useEffect(() => {
    if (!editor) return;
    let changed = false;
    editor.changeViewZones((accessor) => {
      const wanted = new Map(zones.map((z) => [z.id, z]));
      for (const [id, zone] of placed.current) {
        const want = wanted.get(id);
        if (!want || want.afterLine !== zone.afterLine || want.heightPx !== zone.heightPx) {
          accessor.removeZone(zone.zoneId);
          placed.current.delete(id);
          changed = true;
        }
      }
      for (const z of zones) {
        if (placed.current.has(z.id)) continue;
        const node = document.createElement("div");
        node.className = "inline-result-zone-container";
        const zoneId = accessor.addZone({ afterLineNumber: z.afterLine, heightInPx: z.heightPx, domNode: node });
        placed.current.set(z.id, { zoneId, afterLine: z.afterLine, heightPx: z.heightPx, node });
        changed = true;
      }
    });
    if (changed) redraw((n) => n + 1);
  }, [editor, zones]);
  return placed.current;
}

export function MonacoCodeEditor({ value, onChange, errors, lenses, onLens, runningLines, zones, onReady }: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const [editor, setEditor] = useState<Editor | null>(null);
  const latest = useRef({ onChange, onLens, lenses, value });
  latest.current = { onChange, onLens, lenses, value };
  const lensCommand = useRef<string | null>(null);

  useEffect(() => {
    installDslLanguage(monaco);
    const created = monaco.editor.create(host.current!, {
      value: latest.current.value,
      language: LANGUAGE_ID,
      theme: DARK_THEME,
      minimap: { enabled: true, scale: 1 },
      fontSize: 14,
      lineNumbers: "on",
      wordWrap: "on",
      automaticLayout: true,
      scrollBeyondLastLine: true,
      tabSize: 2,
      renderWhitespace: "selection",
      folding: true,
      lineDecorationsWidth: 10,
      lineNumbersMinChars: 3,
      glyphMargin: true,
      // Enter takes a suggestion only when it changes the text: after "OFFSET earliest" typed out it starts a new line.
      acceptSuggestionOnEnter: "smart",
    });
    monaco.editor.setTheme(DARK_THEME);
    lensCommand.current = created.addCommand(0, (_accessor, lens: StatementLens) => latest.current.onLens(lens));
    const changes = created.onDidChangeModelContent((event) => {
      const text = created.getValue();
      if (text === latest.current.value) return;
      const lines = event.changes.flatMap((c) => [c.range.startLineNumber, c.range.endLineNumber]);
      latest.current.onChange(text, { startLine: Math.min(...lines), endLine: Math.max(...lines) });
    });
    setEditor(created);
    onReady({
      undo: () => created.trigger("toolbar", "undo", null),
      redo: () => created.trigger("toolbar", "redo", null),
      focus: () => created.focus(),
    });
    return () => {
      changes.dispose();
      created.getModel()?.dispose();
      created.dispose();
      lensCommand.current = null;
    };
  }, [onReady]);

  useEffect(() => {
    if (editor && editor.getValue() !== value) editor.setValue(value);
  }, [editor, value]);

  useEffect(() => {
    const model = editor?.getModel();
    if (model) showMarkers(monaco, model, errors);
  }, [editor, errors]);

  // The editor drops a lens request that is still waiting when its text loses the focus, which would leave a
  // lens showing an old count; asking again once the blur is handled keeps them current.
  const [lensRound, askForLensesAgain] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    if (!editor) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const blur = editor.onDidBlurEditorText(() => {
      clearTimeout(timer);
      timer = setTimeout(askForLensesAgain, 0);
    });
    return () => {
      clearTimeout(timer);
      blur.dispose();
    };
  }, [editor]);

  // Re-registering the provider makes the editor ask for the lenses anew.
  useEffect(() => {
    if (!editor) return;
    const provider = monaco.languages.registerCodeLensProvider(LANGUAGE_ID, {
      provideCodeLenses: (model) => {
        const command = lensCommand.current;
        if (!command || model !== editor.getModel()) return { lenses: [], dispose: () => {} };
        return {
          lenses: latest.current.lenses.map((lens) => ({
            range: { startLineNumber: lens.line, startColumn: 1, endLineNumber: lens.line, endColumn: 1 },
            command: { id: command, title: lens.title, tooltip: lens.tooltip, arguments: [lens] },
          })),
          dispose: () => {},
        };
      },
    });
    return () => provider.dispose();
  }, [editor, lenses, lensRound]);

  useEffect(() => {
    if (!editor) return;
    const decorations = editor.createDecorationsCollection(runningLines.map((r) => ({
      range: { startLineNumber: r.line, startColumn: 1, endLineNumber: r.line, endColumn: 1 },
      options: {
        isWholeLine: true,
        className: "runningQueryLine",
        glyphMarginClassName: "runningQueryGlyph",
        glyphMarginHoverMessage: { value: `**Consumer active** on ${codeSpan(r.topicName)}`, supportHtml: false, isTrusted: false },
      },
    })));
    return () => decorations.clear();
  }, [editor, runningLines]);

  const placed = useViewZones(editor, zones);
  return (
    <div ref={host} className="h-full w-full" data-testid="code-editor">
      {zones.map((z) => {
        const zone = placed.get(z.id);
        return zone ? createPortal(z.content, zone.node, z.id) : null;
      })}
    </div>
  );
}
