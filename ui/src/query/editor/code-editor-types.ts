import type { ReactNode } from "react";
import type { DslParseError } from "@/query/language";
import type { StatementLens } from "@/query/language-support/code-lenses";

/** A block that stands between two lines of the text (an inline result panel). */
export interface EditorZone {
  readonly id: string;
  readonly afterLine: number;
  readonly heightPx: number;
  readonly content: ReactNode;
}

export interface EditorHandle {
  undo(): void;
  redo(): void;
  focus(): void;
}

export interface CodeEditorProps {
  readonly value: string;
  /** The new text and the range of lines (in the text before the edit) that the edit touched. */
  readonly onChange: (value: string, touched: { readonly startLine: number; readonly endLine: number }) => void;
  readonly errors: readonly DslParseError[];
  readonly lenses: readonly StatementLens[];
  readonly onLens: (lens: StatementLens) => void;
  readonly runningLines: readonly { readonly line: number; readonly topicName: string }[];
  readonly zones: readonly EditorZone[];
  readonly onReady: (handle: EditorHandle) => void;
}
