// The query editor's code editor. Tests and any place without the code-editor component use the plain one.
export { PlainCodeEditor as CodeEditor } from "./PlainCodeEditor";
