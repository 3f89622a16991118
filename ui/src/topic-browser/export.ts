import { backend, type KafkaMessage, type MessageHeader } from "@/backend";
import { saveFileDialog } from "@/platform";

export type ExportFormat = "jsonl" | "sql" | "csv";

const formats: Record<ExportFormat, { readonly extension: string; readonly filterName: string }> = {
  jsonl: { extension: "jsonl", filterName: "JSON Lines" },
  sql: { extension: "sql", filterName: "SQL" },
  csv: { extension: "csv", filterName: "CSV" },
};

const json = (text: string) => JSON.stringify(text);

/** One member per distinct key, at its first occurrence, with its last value; written by hand so member order never changes. */
export function headerObjectJson(headers: readonly MessageHeader[]): string {
  const members = new Map<string, string>();
  for (const header of headers) members.set(header.key, header.value);
  return `{${[...members].map(([key, value]) => `${json(key)}:${json(value)}`).join(",")}}`;
}

/** A "json" value written back compactly; the text itself when it does not parse. */
function compactJsonValue(value: string): string | null {
  try {
    return JSON.stringify(JSON.parse(value));
  } catch {
    return null;
  }
}

function jsonLine(message: KafkaMessage): string {
  const members = [`"timestamp":${json(message.timestamp)}`, `"partition":${message.partition}`, `"offset":${message.offset}`];
  if (message.key !== undefined) members.push(`"key":${json(message.key)}`);
  const value = message.valueFormat === "json" ? compactJsonValue(message.value) : null;
  members.push(`"value":${value ?? json(message.value)}`);
  if (message.headers.length > 0) members.push(`"headers":${headerObjectJson(message.headers)}`);
  return `{${members.join(",")}}`;
}

export function toJsonLines(messages: readonly KafkaMessage[]): string {
  return messages.map((message) => `${jsonLine(message)}\n`).join("");
}

/**
 * A PostgreSQL literal. Texts with a single quote, or with a backslash (which escapes the closing quote when
 * standard_conforming_strings is off), are dollar-quoted with a tag that can close only at the very end.
 */
export function sqlQuote(text: string): string {
  if (!text.includes("'") && !text.includes("\\")) return `'${text}'`;
  let tag = "$q$";
  for (let counter = 0; (text + tag).indexOf(tag) !== text.length; counter++) tag = `$q${counter}$`;
  return `${tag}${text}${tag}`;
}

const quotedIdentifier = (name: string) => `"${name.replaceAll('"', '""')}"`;
// A line break in a comment would end it and turn the rest into a statement.
const commentSafe = (text: string) => text.replace(/[\r\n]/g, " ");

// PostgreSQL's text and jsonb cannot hold U+0000, so the SQL export writes it in a reversible form:
// NUL as the symbol for null (U+2400) and a zero, and a U+2400 of the data doubled.
const nulMark = "\u2400";
const nulNote = `-- NUL characters, which PostgreSQL cannot store, are written as ${nulMark}0; a ${nulMark} (U+2400) of the data is written as ${nulMark}${nulMark}.`;
const escapeNul = (text: string) => text.replace(/[\u0000\u2400]/g, (char) => (char === "\u0000" ? `${nulMark}0` : nulMark + nulMark));
// The same inside a JSON text, whose strings may also spell the two characters as \u escapes;
// every other escape is stepped over whole, so an escaped backslash before "u0000" stays as it is.
const escapeNulInJson = (text: string) =>
  text.replace(/\\u[0-9a-fA-F]{4}|\\[\s\S]|\u2400/g, (token) => {
    const code = token.length === 6 ? token.slice(2).toLowerCase() : null;
    if (code === "0000") return `${nulMark}0`;
    if (code === "2400" || token === nulMark) return nulMark + nulMark;
    return token;
  });

/**
 * A message time as PostgreSQL reads it. The consumer writes years outside 0 to 9999 with a sign and year 0 as
 * 0000 (ISO 8601's astronomical years), which PostgreSQL refuses: it takes years past 9999 unsigned, and year 0
 * and before as 1 BC and before.
 */
export function sqlTimestamp(text: string): string {
  const parts = /^([+-]?)(\d{4,})(-.*)$/.exec(text);
  if (!parts) return text;
  const year = Number(parts[1] === "-" ? -parts[2]! : parts[2]);
  if (year >= 1 && year <= 9999) return text;
  return year > 9999 ? `${year}${parts[3]}` : `${String(1 - year).padStart(4, "0")}${parts[3]} BC`;
}

/** The insert's items; `rewrote` is set when a NUL or U+2400 was rewritten. */
function insertValues(message: KafkaMessage, rewrote: { value: boolean }): string {
  const safe = (text: string, escape: (text: string) => string = escapeNul) => {
    const escaped = escape(text);
    if (escaped !== text) rewrote.value = true;
    return escaped;
  };
  const key = message.key ? sqlQuote(safe(message.key)) : "NULL";
  // A value cut short is no longer the JSON it began as, so it goes in as a JSON string like any text.
  const wholeJson = message.valueFormat === "json" && !message.valueTruncated;
  const value = message.isTombstone
    ? "NULL"
    : `${sqlQuote(wholeJson ? safe(message.value, escapeNulInJson) : json(safe(message.value)))}::jsonb`;
  const headers =
    message.headers.length > 0
      ? `${sqlQuote(headerObjectJson(message.headers.map((header) => ({ key: safe(header.key), value: safe(header.value) }))))}::jsonb`
      : "'[]'::jsonb";
  return [`${sqlQuote(sqlTimestamp(message.timestamp))}::timestamptz`, message.partition, message.offset, key, value, headers].join(", ");
}

export function toSql(messages: readonly KafkaMessage[], topicName: string, now: Date = new Date()): string {
  const table = quotedIdentifier(topicName);
  const rewrote = { value: false };
  const inserts = messages.map(
    (message) =>
      `INSERT INTO ${table} ("timestamp", "partition", "offset", "key", "value", "headers") VALUES (${insertValues(message, rewrote)});`,
  );
  const lines = [
    `-- Exported ${messages.length} messages from topic "${commentSafe(topicName)}"`,
    `-- Generated ${now.toISOString()}`,
    ...(rewrote.value ? [nulNote] : []),
    "",
    `CREATE TABLE IF NOT EXISTS ${table} (`,
    '    "timestamp" TIMESTAMPTZ,',
    '    "partition" INT,',
    '    "offset"    BIGINT,',
    '    "key"       TEXT,',
    '    "value"     JSONB,',
    '    "headers"   JSONB',
    ");",
    "",
    ...inserts,
  ];
  return lines.map((line) => `${line}\n`).join("");
}

/** RFC 4180: a field with a comma, a double quote or a line break (CR or LF) is quoted, inner quotes doubled. */
export function csvField(text: string): string {
  return /[",\n\r]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

export function toCsv(messages: readonly KafkaMessage[]): string {
  const rows = messages.map((message) =>
    [
      csvField(message.timestamp),
      message.partition,
      message.offset,
      csvField(message.key ?? ""),
      csvField(message.value),
      csvField(message.headers.length > 0 ? headerObjectJson(message.headers) : ""),
    ].join(","),
  );
  return ["timestamp,partition,offset,key,value,headers", ...rows].map((line) => `${line}\n`).join("");
}

export function exportText(messages: readonly KafkaMessage[], topicName: string, format: ExportFormat): string {
  if (format === "sql") return toSql(messages, topicName);
  if (format === "csv") return toCsv(messages);
  return toJsonLines(messages);
}

export interface ExportRequest {
  readonly messages: readonly KafkaMessage[];
  readonly topicName: string;
  readonly format: ExportFormat;
}

/** True when a file was written; false for nothing to export or a cancelled dialog. Failures reach the caller. */
export async function exportMessages({ messages, topicName, format }: ExportRequest): Promise<boolean> {
  if (messages.length === 0) return false;
  const { extension, filterName } = formats[format];
  const path = await saveFileDialog({ defaultPath: `${topicName}.${extension}`, filters: [{ name: filterName, extensions: [extension] }] });
  if (!path) return false;
  await backend.writeFile({ path, content: exportText(messages, topicName, format) });
  return true;
}
