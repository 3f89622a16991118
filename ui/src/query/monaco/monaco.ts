// The code-editor component, bundled into the application's one script: the API with the editor
// contributions but no languages of its own (the API module alone does not run).
import * as monaco from "monaco-editor/editor/editor.api";
import "monaco-editor/features/register.all";
import EditorWorker from "monaco-editor/editor/editor.worker?worker&inline";

// The worker comes from the script itself as a blob; the page's policy allows blob workers.
(globalThis as { MonacoEnvironment?: monaco.Environment }).MonacoEnvironment = {
  getWorker: () => new EditorWorker(),
};

export { monaco };
