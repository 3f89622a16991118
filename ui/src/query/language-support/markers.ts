import type { DslParseError } from "@/query/language";

export interface DslMarker {
  readonly startLineNumber: number;
  readonly startColumn: number;
  readonly endLineNumber: number;
  readonly endColumn: number;
  readonly message: string;
}

export function markersFor(errors: readonly DslParseError[]): DslMarker[] {
  return errors.map((e) => ({
    startLineNumber: e.line,
    startColumn: e.column,
    endLineNumber: e.line,
    endColumn: e.column + 10,
    message: e.suggestion ? `${e.message}\n${e.suggestion}` : e.message,
  }));
}
