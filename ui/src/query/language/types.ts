export type DslTokenType =
  | "KEYWORD"
  | "IDENTIFIER"
  | "STRING"
  | "NUMBER"
  | "BOOLEAN"
  | "OPERATOR"
  | "LPAREN"
  | "RPAREN"
  | "LBRACKET"
  | "RBRACKET"
  | "DOT"
  | "EOF";

export interface DslToken {
  readonly type: DslTokenType;
  readonly value: string;
  /** The characters as written; a member name after a dot keeps this spelling. */
  readonly raw: string;
  readonly line: number;
  readonly column: number;
}

export type DslOffset = "latest" | "earliest" | { readonly timestamp: string };

export type ComparisonOperator = "=" | "!=" | ">" | "<" | ">=" | "<=";
export type DslFunctionName = "CONTAINS" | "STARTS_WITH" | "ENDS_WITH";
export type DslValue = string | number | boolean;

export type DslCondition =
  | { readonly type: "comparison"; readonly field: readonly string[]; readonly operator: ComparisonOperator; readonly value: DslValue }
  | { readonly type: "logical"; readonly operator: "AND" | "OR"; readonly left: DslCondition; readonly right: DslCondition }
  | { readonly type: "logical"; readonly operator: "NOT"; readonly left: DslCondition; readonly right?: undefined }
  | { readonly type: "function"; readonly name: DslFunctionName; readonly field: readonly string[]; readonly argument: string };

export interface DslStatement {
  readonly type: "query" | "alert";
  readonly alertName?: string;
  readonly topicName: string;
  readonly offset: DslOffset;
  readonly whereCondition?: DslCondition;
  readonly line: number;
}

export interface DslParseError {
  readonly message: string;
  readonly line: number;
  readonly column: number;
  readonly suggestion?: string;
}

export interface DslParseResult {
  readonly statements: readonly DslStatement[];
  readonly errors: readonly DslParseError[];
}
