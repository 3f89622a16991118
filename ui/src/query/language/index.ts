export type * from "./types";
export { DslLexer } from "./lexer";
export { DslParser, isSimilar, parseDsl } from "./parser";
export { evaluateCondition, resolveField, textForm, numberForm, type FieldValue } from "./evaluate";
export { alertStatements, queryStatements, offsetsEqual, relocateStatementLine, statementLastLines, type RunningStatement } from "./statements";
