export type CompletionKind = "keyword" | "function" | "field" | "operator";

export interface DslCompletion {
  readonly label: string;
  readonly kind: CompletionKind;
  readonly insertText: string;
  readonly snippet: boolean;
  readonly documentation: string;
}

const item = (label: string, kind: CompletionKind, insertText: string, documentation: string, snippet = false): DslCompletion =>
  ({ label, kind, insertText, snippet, documentation });

const STATEMENTS = [
  item("FROM", "keyword", "FROM topic('${1:topic_name}') WHERE ${2:condition}", "Query messages from a topic", true),
  item("ALERT", "keyword", "ALERT '${1:alert_name}' FROM topic('${2:topic_name}') WHERE ${3:condition}", "Create an alert for matching messages", true),
];
const TOPIC = [item("topic", "function", "topic('${1:topic_name}')", "Specify the Kafka topic", true)];
const AFTER_TOPIC = [
  item("OFFSET earliest", "keyword", "OFFSET earliest", "Start consuming from the beginning"),
  item("OFFSET latest", "keyword", "OFFSET latest", "Start consuming from the latest offset"),
  item("OFFSET timestamp", "keyword", "OFFSET timestamp('${1:2025-01-01T00:00:00Z}')", "Start consuming from a specific timestamp", true),
  item("WHERE", "keyword", "WHERE ", "Filter condition for messages"),
];
const CONDITION = [
  item("value", "field", "value.", "Message value (JSON)"),
  item("key", "field", "key", "Message key"),
  item("partition", "field", "partition", "Message partition"),
  item("offset", "field", "offset", "Message offset"),
  item("AND", "operator", "AND ", "Logical AND"),
  item("OR", "operator", "OR ", "Logical OR"),
  item("NOT", "operator", "NOT ", "Logical NOT"),
  item("CONTAINS", "function", "CONTAINS '${1:text}'", "Check if field contains text", true),
  item("STARTS_WITH", "function", "STARTS_WITH '${1:prefix}'", "Check if field starts with text", true),
  item("ENDS_WITH", "function", "ENDS_WITH '${1:suffix}'", "Check if field ends with text", true),
];

/** The items offered for the text of the cursor's line before the cursor. */
export function completionsFor(lineBeforeCursor: string): DslCompletion[] {
  const text = lineBeforeCursor.toUpperCase();
  const has = (word: string) => text.includes(word);
  const items: DslCompletion[] = [];
  if (!has("FROM") && !has("ALERT")) items.push(...STATEMENTS);
  if (has("FROM") && !has("TOPIC")) items.push(...TOPIC);
  if (has("TOPIC") && !has("WHERE")) items.push(...AFTER_TOPIC);
  if (has("WHERE")) items.push(...CONDITION);
  return items;
}

/** The text an item puts in, with each snippet stop as its default text. */
function plainText(completion: DslCompletion): string {
  return completion.snippet ? completion.insertText.replace(/\$\{\d+:([^}]*)\}/g, "$1").replace(/\$\d+/g, "") : completion.insertText;
}

const wordCharacter = /[A-Za-z0-9_]/;

/**
 * How many characters before the cursor an accepted item replaces: the longest end of the line, starting at a
 * word's start, that begins the item's label or text (ignoring case). So "OFFSET earl" becomes "OFFSET earliest"
 * instead of "OFFSET OFFSET earliest"; at least the word at the cursor is replaced.
 */
export function replacedLength(lineBeforeCursor: string, completion: DslCompletion, wordLength: number): number {
  const line = lineBeforeCursor.toUpperCase();
  const texts = [completion.label, plainText(completion)].map((text) => text.toUpperCase());
  for (let start = 0; start < line.length - wordLength; ++start) {
    if (start > 0 && wordCharacter.test(line[start - 1]!) && wordCharacter.test(line[start]!)) continue;
    const typed = line.slice(start);
    if (texts.some((text) => text.startsWith(typed))) return line.length - start;
  }
  return wordLength;
}
