// Well-known broker settings: the section each belongs to, an optional unit and a description.
import type { ConfigEntry } from "@/backend";
import type { ConfigUnit } from "@/topics/config-catalogue";

export type BrokerConfigSection = "protocol" | "network" | "log" | "replication" | "security" | "zookeeper" | "other";

/** In display order; "other" takes every name the catalogue does not know. */
export const brokerConfigSections: readonly { readonly id: BrokerConfigSection; readonly label: string }[] = [
  { id: "protocol", label: "Protocol & Version" },
  { id: "network", label: "Network & Threads" },
  { id: "log", label: "Log & Storage" },
  { id: "replication", label: "Replication & Durability" },
  { id: "security", label: "Security" },
  { id: "zookeeper", label: "ZooKeeper / KRaft" },
  { id: "other", label: "Other" },
];

export interface BrokerConfigInfo {
  readonly section: Exclude<BrokerConfigSection, "other">;
  readonly unit: ConfigUnit;
  readonly description: string;
}

const info = (section: BrokerConfigInfo["section"], unit: ConfigUnit, description: string): BrokerConfigInfo => ({ section, unit, description });

export const BrokerConfigCatalogue: Readonly<Record<string, BrokerConfigInfo>> = {
  "inter.broker.protocol.version": info("protocol", "", "Protocol version used for inter-broker communication. Controls which features are available cluster-wide."),
  "log.message.format.version": info("protocol", "", "Message format version the broker will use to append messages to the log. Affects on-disk format."),
  "broker.id": info("protocol", "", "Unique numeric ID for this broker in the cluster."),
  listeners: info("network", "", "Comma-separated list of URIs the broker listens on. Format: protocol://host:port"),
  "advertised.listeners": info("network", "", "Listeners published to clients via metadata. Used when broker is behind a proxy/NAT."),
  "num.network.threads": info("network", "", "Number of threads handling network requests (receiving and sending)."),
  "num.io.threads": info("network", "", "Number of threads handling disk I/O operations."),
  "socket.send.buffer.bytes": info("network", "bytes", "SO_SNDBUF size for socket connections. -1 uses OS default."),
  "socket.receive.buffer.bytes": info("network", "bytes", "SO_RCVBUF size for socket connections. -1 uses OS default."),
  "socket.request.max.bytes": info("network", "bytes", "Maximum size of a request the broker will accept. Prevents OOM from huge requests."),
  "max.connections.per.ip": info("network", "", "Maximum number of connections from a single IP address. 0 = unlimited."),
  "log.dirs": info("log", "", "Comma-separated list of directories where log data is stored."),
  "log.retention.hours": info("log", "", "Default hours to retain log segments before deletion. Topic-level retention.ms overrides this."),
  "log.retention.bytes": info("log", "bytes", "Default maximum partition size before old segments are deleted. -1 = no size limit."),
  "log.segment.bytes": info("log", "bytes", "Default maximum size of a single log segment file."),
  "log.segment.delete.delay.ms": info("log", "ms", "Delay before a log segment marked for deletion is actually removed from disk."),
  "log.cleanup.policy": info("log", "", "Default cleanup policy for log segments: delete, compact, or both."),
  "log.cleaner.enable": info("log", "", "Enable the log cleaner process for compacted topics."),
  "num.partitions": info("log", "", "Default number of partitions for auto-created topics."),
  "auto.create.topics.enable": info("log", "", "Allow automatic topic creation when a producer/consumer references a non-existent topic."),
  "message.max.bytes": info("log", "bytes", "Maximum record batch size the broker will accept. Larger messages are rejected."),
  "default.replication.factor": info("replication", "", "Default replication factor for auto-created topics."),
  "min.insync.replicas": info("replication", "", "Default minimum ISR count for acks=all writes. Topic-level config overrides this."),
  "unclean.leader.election.enable": info("replication", "", "Allow out-of-sync replicas to become leader. Improves availability but risks data loss."),
  "num.replica.fetchers": info("replication", "", "Number of threads replicating data from leader partitions."),
  "replica.fetch.max.bytes": info("replication", "bytes", "Maximum bytes per partition a follower will fetch in a single request."),
  "replica.lag.time.max.ms": info("replication", "ms", "Maximum time a follower can be behind before being removed from ISR."),
  "security.inter.broker.protocol": info("security", "", "Security protocol for inter-broker communication (PLAINTEXT, SSL, SASL_PLAINTEXT, SASL_SSL)."),
  "ssl.keystore.location": info("security", "", "Path to the SSL keystore file."),
  "ssl.truststore.location": info("security", "", "Path to the SSL truststore file."),
  "sasl.enabled.mechanisms": info("security", "", "List of enabled SASL mechanisms (e.g., PLAIN, SCRAM-SHA-256, GSSAPI)."),
  "authorizer.class.name": info("security", "", "Authorizer class for ACL-based access control. Empty = no authorization."),
  "super.users": info("security", "", "List of users that bypass all ACL checks (format: User:name)."),
  "zookeeper.connect": info("zookeeper", "", "ZooKeeper connection string. Not used in KRaft mode."),
  "zookeeper.session.timeout.ms": info("zookeeper", "ms", "ZooKeeper session timeout. Broker is considered dead if no heartbeat within this time."),
};

export function brokerConfigInfo(name: string): BrokerConfigInfo | undefined {
  return Object.hasOwn(BrokerConfigCatalogue, name) ? BrokerConfigCatalogue[name] : undefined;
}

export interface BrokerConfigFilter {
  readonly search: string;
  readonly customOnly: boolean;
}

/** The entries the panel shows: custom ones only when asked, and those whose name or value holds the search. */
export function filterBrokerConfig(entries: readonly ConfigEntry[], filter: BrokerConfigFilter): ConfigEntry[] {
  const needle = filter.search.toLowerCase();
  return entries.filter(
    (entry) =>
      !(filter.customOnly && entry.isDefault) &&
      (needle === "" || entry.name.toLowerCase().includes(needle) || entry.value.toLowerCase().includes(needle)),
  );
}

export interface BrokerConfigGroup {
  readonly id: BrokerConfigSection;
  readonly label: string;
  readonly entries: readonly ConfigEntry[];
}

/** The entries by section in display order, empty sections left out, received order kept. */
export function sectionBrokerConfig(entries: readonly ConfigEntry[]): BrokerConfigGroup[] {
  const bySection = new Map<BrokerConfigSection, ConfigEntry[]>();
  for (const entry of entries) {
    const section = brokerConfigInfo(entry.name)?.section ?? "other";
    bySection.set(section, [...(bySection.get(section) ?? []), entry]);
  }
  return brokerConfigSections.filter((s) => bySection.has(s.id)).map((s) => ({ ...s, entries: bySection.get(s.id)! }));
}

export const authorizationHint = "Broker config requires DESCRIBE_CONFIGS permission on the CLUSTER resource.";

export function needsAuthorizationHint(errorText: string): boolean {
  return errorText.toLowerCase().includes("authorization");
}
