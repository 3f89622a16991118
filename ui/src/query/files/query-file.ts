export interface QueryFile {
  readonly id: string;
  readonly clusterId: string;
  readonly name: string;
  readonly content: string;
  readonly createdAt: string;
  readonly updatedAt: string;
}

export const MAX_QUERY_FILES = 10;
export const QUERY_FILES_PREFIX = "kafka-query-files";
export const INITIAL_CONTENT = "-- Query file\n-- Click the ? button for syntax help\n\nFROM topic('my-topic')\n";

const NAME_RULE = /^[A-Za-z0-9_-]{1,50}$/;

export function isValidFileName(name: string): boolean {
  return NAME_RULE.test(name);
}

/** "query-" and the smallest whole number from 1 that no file uses. */
export function defaultFileName(files: readonly QueryFile[]): string {
  const taken = new Set(files.map((f) => f.name));
  let n = 1;
  while (taken.has(`query-${n}`)) n++;
  return `query-${n}`;
}

export type CreateRefusal = "limit" | "invalid" | "duplicate";

export function refusalOfNewFile(files: readonly QueryFile[], name: string): CreateRefusal | undefined {
  if (files.length >= MAX_QUERY_FILES) return "limit";
  if (!isValidFileName(name)) return "invalid";
  if (files.some((f) => f.name === name)) return "duplicate";
  return undefined;
}

const isText = (v: unknown): v is string => typeof v === "string";

/** A stored list read tolerantly: entries without the fields of a file are dropped, unknown keys too. */
export function restoreQueryFiles(stored: unknown, clusterId: string): readonly QueryFile[] {
  if (!Array.isArray(stored)) return [];
  return stored.flatMap((e): QueryFile[] => {
    if (typeof e !== "object" || e === null) return [];
    const r = e as Record<string, unknown>;
    if (!isText(r.id) || !isText(r.name) || !isText(r.content)) return [];
    const createdAt = isText(r.createdAt) ? r.createdAt : new Date(0).toISOString();
    return [{ id: r.id, clusterId: isText(r.clusterId) ? r.clusterId : clusterId, name: r.name, content: r.content, createdAt, updatedAt: isText(r.updatedAt) ? r.updatedAt : createdAt }];
  });
}
