import { invoke as platformInvoke, type CommandArgs } from "@/platform";
import type {
  AuthConfig,
  AuthMethod,
  BrokerVersionResponse,
  ClusterInfoResponse,
  ConfigResponse,
  ConsumeStartPosition,
  ConsumerGroupDetails,
  DeleteClusterResponse,
  HealthCheckResponse,
  KafkaConnectResponse,
  KafkaTestResponse,
  ListBrokersResponse,
  ListClustersResponse,
  ListConsumerGroupsResponse,
  ListTopicsResponse,
  PublishMessageRequest,
  PublishMessageResponse,
  SaveClusterResponse,
  StartConsumingResponse,
  StopConsumingResponse,
  SuccessResponse,
  TopicDetails,
} from "./types";

export type Invoke = <T>(name: string, args?: CommandArgs) => Promise<T>;

interface ClusterArgs {
  readonly clusterId: string;
}

interface TopicArgs extends ClusterArgs {
  readonly topicName: string;
}

interface BrokerArgs extends ClusterArgs {
  readonly brokerId: number;
}

interface ConsumerArgs extends ClusterArgs {
  readonly consumerId: string;
}

export interface SaveClusterArgs {
  /** Absent for a new cluster. */
  readonly id?: string;
  readonly name: string;
  readonly bootstrapServers: readonly string[];
  readonly authMethod: AuthMethod;
  readonly authConfig: AuthConfig;
  readonly useTls?: boolean;
  readonly color?: string;
  readonly group?: string;
  readonly readOnly: boolean;
}

export interface ConnectArgs extends ClusterArgs {
  readonly password?: string;
  readonly keyPassword?: string;
}

export interface TestConnectionArgs {
  readonly bootstrapServers: readonly string[];
  readonly authMethod: AuthMethod;
  readonly authConfig: AuthConfig;
  readonly useTls?: boolean;
  readonly password?: string;
  readonly keyPassword?: string;
}

export interface CreateTopicArgs extends TopicArgs {
  readonly numPartitions: number;
  readonly replicationFactor: number;
  readonly configs?: Readonly<Record<string, string>>;
}

export interface UpdateTopicConfigArgs extends TopicArgs {
  readonly configKey: string;
  readonly configValue: string;
}

export interface StartConsumingArgs extends TopicArgs {
  readonly startFrom: ConsumeStartPosition;
  /** Absent for all partitions. */
  readonly partitions?: readonly number[];
  readonly bufferLimit?: number;
  /** An empty text counts as none. */
  readonly groupId?: string;
}

export interface PublishMessageArgs extends ClusterArgs {
  readonly request: PublishMessageRequest;
}

export interface WriteFileArgs {
  readonly path: string;
  readonly content: string;
}

/** One operation per backend command; each resolves with the command's result or rejects with its rejection value unchanged. */
export interface BackendClient {
  listClusters(): Promise<ListClustersResponse>;
  saveCluster(args: SaveClusterArgs): Promise<SaveClusterResponse>;
  deleteCluster(args: ClusterArgs): Promise<DeleteClusterResponse>;
  connect(args: ConnectArgs): Promise<KafkaConnectResponse>;
  disconnect(args: ClusterArgs): Promise<SuccessResponse>;
  testConnection(args: TestConnectionArgs): Promise<KafkaTestResponse>;
  healthCheck(args: ClusterArgs): Promise<HealthCheckResponse>;
  listTopics(args: ClusterArgs): Promise<ListTopicsResponse>;
  getTopicDetails(args: TopicArgs): Promise<TopicDetails>;
  createTopic(args: CreateTopicArgs): Promise<SuccessResponse>;
  deleteTopic(args: TopicArgs): Promise<SuccessResponse>;
  getTopicConfig(args: TopicArgs): Promise<ConfigResponse>;
  updateTopicConfig(args: UpdateTopicConfigArgs): Promise<SuccessResponse>;
  listBrokers(args: ClusterArgs): Promise<ListBrokersResponse>;
  getClusterInfo(args: ClusterArgs): Promise<ClusterInfoResponse>;
  getBrokerConfig(args: BrokerArgs): Promise<ConfigResponse>;
  getBrokerVersion(args: BrokerArgs): Promise<BrokerVersionResponse>;
  listConsumerGroups(args: ClusterArgs): Promise<ListConsumerGroupsResponse>;
  getConsumerGroupDetails(args: ClusterArgs & { readonly groupId: string }): Promise<ConsumerGroupDetails>;
  startConsuming(args: StartConsumingArgs): Promise<StartConsumingResponse>;
  stopConsuming(args: ConsumerArgs): Promise<StopConsumingResponse>;
  resumeConsuming(args: ConsumerArgs): Promise<SuccessResponse>;
  publishMessage(args: PublishMessageArgs): Promise<PublishMessageResponse>;
  writeFile(args: WriteFileArgs): Promise<null>;
}

/** The argument object as sent: keys without a value are left out, never sent as null. */
export function withoutAbsent(args: object): Record<string, unknown> {
  return Object.fromEntries(Object.entries(args).filter(([, value]) => value !== undefined && value !== null));
}

export function createBackendClient(invoke: Invoke = platformInvoke): BackendClient {
  const call =
    <A extends object, R>(name: string) =>
    (args: A): Promise<R> =>
      invoke<R>(name, withoutAbsent(args));

  return {
    listClusters: () => invoke("kafka_list_clusters", {}),
    saveCluster: call("kafka_save_cluster"),
    deleteCluster: call("kafka_delete_cluster"),
    connect: call("kafka_connect"),
    disconnect: call("kafka_disconnect"),
    testConnection: call("kafka_test_connection"),
    healthCheck: call("kafka_health_check"),
    listTopics: call("kafka_list_topics"),
    getTopicDetails: call("kafka_get_topic_details"),
    createTopic: call("kafka_create_topic"),
    deleteTopic: call("kafka_delete_topic"),
    getTopicConfig: call("kafka_get_topic_config"),
    updateTopicConfig: call("kafka_update_topic_config"),
    listBrokers: call("kafka_list_brokers"),
    getClusterInfo: call("kafka_get_cluster_info"),
    getBrokerConfig: call("kafka_get_broker_config"),
    getBrokerVersion: call("kafka_get_broker_version"),
    listConsumerGroups: call("kafka_list_consumer_groups"),
    getConsumerGroupDetails: call("kafka_get_consumer_group_details"),
    startConsuming: (args) =>
      invoke("kafka_start_consuming", withoutAbsent({ ...args, groupId: args.groupId || undefined })),
    stopConsuming: call("kafka_stop_consuming"),
    resumeConsuming: call("kafka_resume_consuming"),
    publishMessage: ({ clusterId, request }) =>
      invoke("kafka_publish_message", { clusterId, request: withoutAbsent(request) }),
    writeFile: call("kafka_write_file"),
  };
}

/** The client every view uses; it calls whichever platform is installed at the time of the call. */
export const backend: BackendClient = createBackendClient();
