// A fake backend for the cluster and navigator tests, speaking in the backend's commands.
import { onTestFinished } from "vitest";
import type { BrokerInfo, ConsumerGroup, KafkaConnectResponse, Topic } from "@/backend";
import { appActivityLog, type ActivityLogEntry } from "@/activity-log";
import { noTabs, tabStore } from "@/app-shell/tabs/tab-store";
import { consumerRegistries, emptyRegistries } from "@/consumers/registries";
import { FakePlatform, type CommandReply } from "@/platform/fake-platform";
import { resetClusterStore, setClusters, type ClusterRecord } from "./cluster-store";

export class FakeBackend extends FakePlatform {
  /** Passwords in the credential store, by service key. */
  readonly secrets = new Map<string, string>();

  constructor() {
    super();
    this.reply("get_credential", ({ serviceKey }) => {
      const secret = this.secrets.get(String(serviceKey));
      if (secret === undefined) throw { code: "NOT_FOUND", message: "No credential stored" };
      return { secret };
    });
    this.reply("store_credential", ({ serviceKey, secret }) => {
      this.secrets.set(String(serviceKey), String(secret));
      return null;
    });
    this.reply("delete_credential", ({ serviceKey }) => {
      this.secrets.delete(String(serviceKey));
      return null;
    });
    this.reply("kafka_disconnect", () => ({ success: true }));
    this.reply("kafka_delete_cluster", () => ({ success: true }));
    this.reply("kafka_stop_consuming", () => ({ success: true }));
    this.connects();
    this.listsTopics([]).listsConsumerGroups([]).listsBrokers([]);
  }

  connects(answer: Partial<KafkaConnectResponse> = {}): this {
    return this.reply("kafka_connect", ({ clusterId }) => ({ success: true, clusterId, brokerCount: 3, controllerId: 1, ...answer }));
  }

  listsTopics(topics: readonly Pick<Topic, "name" | "partitionCount" | "isInternal">[]): this {
    return this.reply("kafka_list_topics", () => ({ topics: topics.map((topic) => ({ replicationFactor: 1, ...topic })) }));
  }

  listsConsumerGroups(groups: readonly Pick<ConsumerGroup, "groupId" | "state" | "totalLag">[]): this {
    return this.reply("kafka_list_consumer_groups", () => ({ groups: groups.map((group) => ({ memberCount: 0, ...group })) }));
  }

  listsBrokers(brokers: readonly Pick<BrokerInfo, "id" | "host" | "port" | "isController">[]): this {
    return this.reply("kafka_list_brokers", () => ({
      brokers: brokers.map((broker) => ({ rack: null, ...broker })),
      controllerId: brokers.find((broker) => broker.isController)?.id ?? -1,
    }));
  }

  /** The command answers only when the test says so. */
  answersLater(name: string): Deferred<unknown> {
    const answer = deferred<unknown>();
    this.reply(name, (() => answer.promise) as CommandReply);
    return answer;
  }

  commandNames(): string[] {
    return this.calls.map((call) => call.name);
  }
}

export interface Deferred<T> {
  readonly promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/** Installs a fresh fake backend and empty application stores for one test. */
export function startFakeBackend(): FakeBackend {
  const backend = new FakeBackend();
  const restore = backend.install();
  resetApplicationStores();
  onTestFinished(() => {
    restore();
    resetApplicationStores();
  });
  return backend;
}

export function resetApplicationStores(): void {
  resetClusterStore();
  tabStore.setState({ ...noTabs });
  consumerRegistries.setState(emptyRegistries, true);
  appActivityLog.getState().clearEntries();
}

export function aCluster(id: string, fields: Partial<ClusterRecord> = {}): ClusterRecord {
  return {
    id,
    name: id,
    bootstrapServers: ["localhost:9092"],
    authMethod: "NONE",
    authConfig: { type: "None" },
    useTls: false,
    readOnly: false,
    createdAt: "2026-01-01T00:00:00+00:00",
    updatedAt: "2026-01-01T00:00:00+00:00",
    ...fields,
  };
}

export function aSaslCluster(id: string, fields: Partial<ClusterRecord> = {}): ClusterRecord {
  return aCluster(id, { authMethod: "SASL_SCRAM_512", authConfig: { type: "Sasl", username: "alice" }, ...fields });
}

export function savedClusters(...clusters: ClusterRecord[]): void {
  setClusters(clusters);
}

export type LoggedEntry = Pick<ActivityLogEntry, "level" | "message"> & Partial<Pick<ActivityLogEntry, "details" | "category">>;

export function logged(): ActivityLogEntry[] {
  return [...appActivityLog.getState().entries];
}

export function loggedMessages(): string[] {
  return logged().map((entry) => `${entry.level}: ${entry.message}`);
}

/** Lets every answered promise run its continuations. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}
