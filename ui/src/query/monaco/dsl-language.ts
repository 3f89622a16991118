import type { monaco as Monaco } from "./monaco";
import { completionsFor, replacedLength, type CompletionKind } from "@/query/language-support/completions";
import type { DslParseError } from "@/query/language";
import { markersFor } from "@/query/language-support/markers";

type MonacoApi = typeof Monaco;

export const LANGUAGE_ID = "kafkadsl";
export const DARK_THEME = "kafka-dsl-dark";
export const LIGHT_THEME = "kafka-dsl-light";

const TOKEN_RULES: [RegExp, string][] = [
  [/--.*$/, "comment"],
  [/'[^']*'/, "string"],
  [/"[^"]*"/, "string"],
  [/-?\d+(\.\d+)?/, "number"],
  [/\b(true|false)\b/, "keyword.boolean"],
  [/\b(FROM|ALERT|WHERE|OFFSET)\b/, "keyword.statement"],
  [/\b(AND|OR|NOT)\b/, "keyword.operator"],
  [/\b(CONTAINS|STARTS_WITH|ENDS_WITH)\b/, "keyword.function"],
  [/\b(topic|timestamp)\b/, "keyword.function"],
  [/\b(earliest|latest)\b/, "keyword.constant"],
  [/\b(key|value|partition|offset|timestamp)\b/, "variable.predefined"],
  [/[=!><]=?/, "operator"],
  [/[()]/, "delimiter.parenthesis"],
  [/[[\]]/, "delimiter.bracket"],
  [/\./, "delimiter"],
  [/[a-zA-Z_][a-zA-Z0-9_]*/, "identifier"],
  [/\s+/, "white"],
];

const THEME_COLOURS: readonly [string, string, string, string?][] = [
  ["keyword.statement", "C586C0", "AF00DB", "bold"],
  ["keyword.operator", "C586C0", "AF00DB"],
  ["keyword.function", "DCDCAA", "795E26"],
  ["keyword.constant", "4FC1FF", "0000FF"],
  ["keyword.boolean", "569CD6", "0000FF"],
  ["variable.predefined", "9CDCFE", "001080"],
  ["string", "CE9178", "A31515"],
  ["number", "B5CEA8", "098658"],
  ["operator", "D4D4D4", "000000"],
  ["comment", "6A9955", "008000", "italic"],
  ["identifier", "9CDCFE", "001080"],
];

let registered = false;

function completionKind(monaco: MonacoApi, kind: CompletionKind) {
  const kinds = monaco.languages.CompletionItemKind;
  return { keyword: kinds.Keyword, function: kinds.Function, field: kinds.Field, operator: kinds.Operator }[kind];
}

/** Registers the language once per page and (re)defines the two themes. */
export function installDslLanguage(monaco: MonacoApi): void {
  if (!registered) {
    registered = true;
    monaco.languages.register({ id: LANGUAGE_ID });
    const pairs = [{ open: "(", close: ")" }, { open: "[", close: "]" }, { open: "'", close: "'" }, { open: '"', close: '"' }];
    monaco.languages.setLanguageConfiguration(LANGUAGE_ID, {
      comments: { lineComment: "--" },
      brackets: [["(", ")"], ["[", "]"]],
      autoClosingPairs: pairs,
      surroundingPairs: pairs,
    });
    monaco.languages.setMonarchTokensProvider(LANGUAGE_ID, { ignoreCase: true, tokenizer: { root: TOKEN_RULES } });
    monaco.languages.registerCompletionItemProvider(LANGUAGE_ID, {
      triggerCharacters: [" ", ".", "("],
      provideCompletionItems: (model, position) => {
        const word = model.getWordUntilPosition(position);
        const before = model.getLineContent(position.lineNumber).slice(0, position.column - 1);
        return {
          suggestions: completionsFor(before).map((c) => ({
            label: c.label,
            kind: completionKind(monaco, c.kind),
            insertText: c.insertText,
            insertTextRules: c.snippet ? monaco.languages.CompletionItemInsertTextRule.InsertAsSnippet : undefined,
            documentation: c.documentation,
            range: {
              startLineNumber: position.lineNumber,
              endLineNumber: position.lineNumber,
              startColumn: position.column - replacedLength(before, c, position.column - word.startColumn),
              endColumn: position.column,
            },
          })),
        };
      },
    });
  }
  for (const [name, base, column] of [[DARK_THEME, "vs-dark", 1], [LIGHT_THEME, "vs", 2]] as const) {
    monaco.editor.defineTheme(name, {
      base,
      inherit: true,
      colors: {},
      rules: THEME_COLOURS.map((row) => ({ token: row[0], foreground: row[column], ...(row[3] ? { fontStyle: row[3] } : {}) })),
    });
  }
}

export function showMarkers(monaco: MonacoApi, model: Monaco.editor.ITextModel, errors: readonly DslParseError[]): void {
  monaco.editor.setModelMarkers(model, LANGUAGE_ID, markersFor(errors).map((m) => ({ ...m, severity: monaco.MarkerSeverity.Error })));
}

/** A markdown code span that holds the text literally, whatever backticks it contains. */
export function codeSpan(text: string): string {
  const longest = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  const fence = "`".repeat(longest + 1);
  return `${fence} ${text} ${fence}`;
}
