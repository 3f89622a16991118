// The query editor's code editor. The tests run in a document without layout, where the code-editor
// component cannot run: their configuration puts the plain editor in place of this module.
// The component is by far the largest part of the script and no first view needs it, so its
// modules are evaluated only when an editor is first shown.
import { lazy, Suspense } from "react";
import type { CodeEditorProps } from "@/query/editor/code-editor-types";

const MonacoCodeEditor = lazy(() => import("@/query/monaco/MonacoCodeEditor").then((module) => ({ default: module.MonacoCodeEditor })));

export function CodeEditor(props: CodeEditorProps) {
  return (
    <Suspense fallback={<div className="h-full" aria-busy="true" />}>
      <MonacoCodeEditor {...props} />
    </Suspense>
  );
}
