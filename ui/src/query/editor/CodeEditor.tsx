// The query editor's code editor. The tests run in a document without layout, where the code-editor
// component cannot run: their configuration puts the plain editor in place of this module.
export { MonacoCodeEditor as CodeEditor } from "@/query/monaco/MonacoCodeEditor";
