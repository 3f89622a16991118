// What the topic views know about well-known topic settings. The catalogue only describes; the
// settings shown and edited are always the ones the backend returns.

export type TopicConfigCategory = "retention" | "segment" | "compression" | "replication" | "compaction" | "advanced" | "other";

export type ConfigUnit = "" | "ms" | "bytes";

export interface TopicConfigInfo {
  readonly category: Exclude<TopicConfigCategory, "other">;
  readonly type: "list" | "long" | "int" | "string" | "boolean" | "double";
  readonly unit: ConfigUnit;
  readonly defaultValue: string;
  readonly validValues: string;
  readonly description: string;
}

/** In display order; "other" takes every name the catalogue does not know and comes last. */
export const topicConfigCategories: readonly { readonly id: TopicConfigCategory; readonly label: string }[] = [
  { id: "retention", label: "Retention & Cleanup" },
  { id: "segment", label: "Segments" },
  { id: "compression", label: "Compression & Messages" },
  { id: "replication", label: "Replication & Durability" },
  { id: "compaction", label: "Compaction" },
  { id: "advanced", label: "Advanced" },
  { id: "other", label: "Other" },
];

const LONG_MAX = "9223372036854775807";

const entry = (
  category: TopicConfigInfo["category"],
  type: TopicConfigInfo["type"],
  unit: ConfigUnit,
  defaultValue: string,
  validValues: string,
  description: string,
): TopicConfigInfo => ({ category, type, unit, defaultValue, validValues, description });

export const TopicConfigCatalogue: Readonly<Record<string, TopicConfigInfo>> = {
  "cleanup.policy": entry("retention", "list", "", "delete", "compact, delete",
    'Retention strategy: "delete" removes old segments by time/size, "compact" keeps latest value per key. Both can be combined.'),
  "retention.ms": entry("retention", "long", "ms", "604800000", "-1, or positive value",
    "Maximum time to retain messages before deletion. -1 = unlimited retention."),
  "retention.bytes": entry("retention", "long", "bytes", "-1", "",
    "Maximum partition size before discarding old segments. -1 = no size limit. Operates independently of retention.ms."),
  "delete.retention.ms": entry("retention", "long", "ms", "86400000", "0 or positive value",
    "Time to retain tombstone markers for log-compacted topics. Consumers must read within this window to see deletions."),
  "segment.bytes": entry("segment", "int", "bytes", "1073741824", "14 or greater",
    "Maximum segment file size. Retention and cleaning operate per segment, so larger segments mean fewer files but less granular retention."),
  "segment.ms": entry("segment", "long", "ms", "604800000", "1 or greater",
    "Time after which Kafka rolls a new segment even if not full. Segments roll when either size (segment.bytes) or time (segment.ms) is reached."),
  "segment.jitter.ms": entry("segment", "long", "ms", "0", "0 or greater",
    "Maximum random jitter subtracted from segment roll timing to prevent thundering herd of simultaneous segment rolls."),
  "segment.index.bytes": entry("segment", "int", "bytes", "10485760", "0 or greater",
    "Size of the offset-to-position index file. Larger indexes allow faster lookups but use more memory."),
  "index.interval.bytes": entry("segment", "int", "bytes", "4096", "0 or greater",
    "Interval between offset index entries. Smaller values give finer granularity lookups but larger index files."),
  "compression.type": entry("compression", "string", "", "producer", "uncompressed, zstd, lz4, snappy, gzip, producer",
    'Final compression codec for the topic. "producer" retains the original codec set by the producer.'),
  "max.message.bytes": entry("compression", "int", "bytes", "1048588", "0 or greater",
    "Largest record batch size allowed after compression. Must be smaller than the broker's message.max.bytes."),
  "message.timestamp.type": entry("compression", "string", "", "CreateTime", "CreateTime, LogAppendTime",
    "Whether message timestamp is producer creation time or broker log append time."),
  "message.timestamp.difference.max.ms": entry("compression", "long", "ms", LONG_MAX, "0 or greater",
    "Maximum allowed difference between message timestamp and broker receive time. Messages exceeding this are rejected."),
  "min.insync.replicas": entry("replication", "int", "", "1", "1 or greater (must be <= replication factor)",
    "Minimum number of in-sync replicas that must acknowledge a write when producer sets acks=all. Provides durability guarantee."),
  "unclean.leader.election.enable": entry("replication", "boolean", "", "false", "true, false",
    "Allow out-of-ISR replicas to be elected as leader. Enabling risks message loss but improves availability."),
  "flush.messages": entry("replication", "long", "", LONG_MAX, "0 or greater",
    "Number of messages between forced fsync to disk. Generally not recommended — rely on OS flush and replication instead."),
  "flush.ms": entry("replication", "long", "ms", LONG_MAX, "0 or greater",
    "Time interval between forced fsync to disk. Generally not recommended — rely on replication for durability."),
  "min.cleanable.dirty.ratio": entry("compaction", "double", "", "0.5", "0.0 to 1.0",
    "Threshold for compaction. Compactor runs when the dirty (uncompacted) ratio exceeds this value. Lower = more frequent compaction."),
  "min.compaction.lag.ms": entry("compaction", "long", "ms", "0", "0 or greater",
    "Minimum time a message remains uncompacted. 0 = messages eligible for compaction immediately."),
  "max.compaction.lag.ms": entry("compaction", "long", "ms", LONG_MAX, "1 or greater",
    "Maximum time a message can remain ineligible for compaction. Ensures compaction eventually happens."),
  "file.delete.delay.ms": entry("advanced", "long", "ms", "60000", "0 or greater",
    "Time to wait before deleting a file from the filesystem after marking it for deletion."),
  preallocate: entry("advanced", "boolean", "", "false", "true, false",
    "Preallocate disk space for new log segments on creation. May improve performance on some filesystems."),
};

export function topicConfigInfo(name: string): TopicConfigInfo | undefined {
  return Object.hasOwn(TopicConfigCatalogue, name) ? TopicConfigCatalogue[name] : undefined;
}

/** The tooltip's second line for a catalogue setting. */
export function configInfoLine(info: TopicConfigInfo): string {
  const unit = info.unit ? ` (${info.unit})` : "";
  const valid = info.validValues ? ` | Valid: ${info.validValues}` : "";
  return `Type: ${info.type}${unit} | Default: ${info.defaultValue}${valid}`;
}

const durationUnits: readonly [string, number][] = [
  ["d", 86_400_000],
  ["h", 3_600_000],
  ["min", 60_000],
  ["s", 1_000],
  ["ms", 1],
];

const sizeUnits: readonly [string, number][] = [
  ["TB", 1024 ** 4],
  ["GB", 1024 ** 3],
  ["MB", 1024 ** 2],
  ["KB", 1024],
];

/** A readable form of a duration or size setting; undefined when there is nothing to add. */
export function formatConfigValue(value: string, unit: string | undefined): string | undefined {
  if (!unit) return undefined;
  const number = Number(value);
  if (!Number.isFinite(number)) return undefined;
  // Long.MAX_VALUE does not survive as a double, so the text itself marks "unlimited".
  const unlimited = number === -1 || value === LONG_MAX;
  if (unit === "ms") {
    if (unlimited) return "unlimited";
    if (number === 0) return "0ms";
    if (!Number.isInteger(number)) return `${number}ms`;
    return withLargestUnit(number, durationUnits, "") ?? `${number}ms`;
  }
  if (unit === "bytes") {
    if (unlimited) return "unlimited";
    if (number === 0) return "0 bytes";
    return withLargestUnit(number, sizeUnits, " ") ?? `${number} bytes`;
  }
  return undefined;
}

function withLargestUnit(number: number, units: readonly [string, number][], gap: string): string | undefined {
  const magnitude = Math.abs(number);
  const sign = number < 0 ? "-" : "";
  for (const [name, size] of units) {
    if (size <= magnitude && magnitude % size === 0) return `${sign}${magnitude / size}${gap}${name}`;
  }
  return undefined;
}
