// The backend's records as the user interface reads them. Optional keys are ones the backend leaves out.

// Errors -------------------------------------------------------------------

export type ErrorCode =
  | "CONNECTION_ERROR"
  | "NOT_CONNECTED"
  | "NOT_FOUND"
  | "AUTH_ERROR"
  | "TOPIC_ERROR"
  | "CONSUMER_ERROR"
  | "CONFIG_ERROR"
  | "INTERNAL_ERROR"
  | "READ_ONLY";

/** The rejection value of a failed command body. */
export interface OvrelError {
  readonly code: ErrorCode;
  readonly message: string;
}

// Clusters and authentication ----------------------------------------------

export type AuthMethod = "NONE" | "SASL_PLAIN" | "SASL_SCRAM_256" | "SASL_SCRAM_512" | "SSL";

export type AuthConfig =
  | { readonly type: "None" }
  | { readonly type: "Sasl"; readonly username: string }
  | { readonly type: "Ssl"; readonly caPath?: string; readonly certPath?: string; readonly keyPath?: string };

export interface KafkaCluster {
  readonly id: string;
  readonly name: string;
  readonly bootstrapServers: readonly string[];
  readonly authMethod: AuthMethod;
  readonly authConfig: AuthConfig;
  readonly useTls: boolean;
  readonly color?: string;
  readonly group?: string;
  readonly readOnly: boolean;
  readonly createdAt: string;
  readonly updatedAt: string;
}

// Messages, headers and start positions ------------------------------------

export type TimestampType = "CREATE_TIME" | "LOG_APPEND_TIME";

/** "binary" values carry the Base64 encoding of bytes that are not UTF-8. */
export type MessageFormat = "json" | "text" | "binary";

export interface MessageHeader {
  readonly key: string;
  readonly value: string;
}

export interface KafkaMessage {
  readonly topic: string;
  readonly partition: number;
  readonly offset: number;
  readonly timestamp: string;
  readonly timestampType: TimestampType;
  readonly key?: string;
  readonly keyFormat: MessageFormat;
  readonly value: string;
  readonly valueFormat: MessageFormat;
  readonly headers: readonly MessageHeader[];
  readonly valueTruncated?: boolean;
  readonly valueOriginalSize?: number;
  readonly isTombstone?: boolean;
}

export type ConsumeStartPosition =
  | { readonly type: "beginning" }
  | { readonly type: "end" }
  | { readonly type: "offset"; readonly partition: number; readonly offset: number }
  | { readonly type: "timestamp"; readonly timestamp: string };

export interface PublishMessageRequest {
  readonly topicName: string;
  readonly partition?: number;
  readonly key?: string;
  readonly value: string;
  /** Always sent, also when empty: the backend refuses a request without it. */
  readonly headers: readonly MessageHeader[];
}

// Topics and brokers -------------------------------------------------------

export interface Topic {
  readonly name: string;
  readonly partitionCount: number;
  readonly replicationFactor: number;
  readonly isInternal: boolean;
}

export interface Partition {
  readonly partitionId: number;
  readonly leader: number;
  readonly replicas: readonly number[];
  readonly isr: readonly number[];
  /** null when the partition's leader could not be asked. */
  readonly earliestOffset: number | null;
  readonly latestOffset: number | null;
}

export interface TopicDetails extends Topic {
  readonly config: Readonly<Record<string, string>>;
  readonly partitions: readonly Partition[];
  /** Partitions without a leader (`leader` -1). */
  readonly offlinePartitions: number;
  readonly underReplicatedPartitions: number;
  /** false when some partition's watermarks are unknown; absent otherwise. */
  readonly messagesComplete?: boolean;
}

export interface ConfigEntry {
  readonly name: string;
  readonly value: string;
  readonly isDefault: boolean;
}

/** `isController` marks the active controller, and no broker when the cluster does not say which one it is. */
export interface ClusterInfoBroker {
  readonly id: number;
  readonly host: string;
  readonly port: number;
  readonly rack: string | null;
  readonly isController: boolean;
}

export type BrokerInfo = ClusterInfoBroker;

// Consumer groups ----------------------------------------------------------

export interface ConsumerGroup {
  readonly groupId: string;
  readonly state: string;
  // null: the brokers did not answer it.
  readonly memberCount: number | null;
  readonly totalLag: number | null;
  // false when totalLag misses some partitions' lag.
  readonly lagComplete?: boolean;
}

export interface TopicPartitionAssignment {
  readonly topic: string;
  readonly partitions: readonly number[];
}

export interface ConsumerGroupMember {
  readonly memberId: string;
  readonly clientId: string;
  readonly clientHost: string;
  readonly assignments: readonly TopicPartitionAssignment[];
}

export interface ConsumerGroupOffset {
  readonly topic: string;
  readonly partition: number;
  readonly committedOffset: number;
  readonly logEndOffset: number | null;
  readonly lag: number | null;
}

export interface ConsumerGroupDetails {
  readonly groupId: string;
  readonly state: string;
  readonly protocolType: string;
  readonly protocol: string;
  readonly coordinatorId: number;
  readonly members: readonly ConsumerGroupMember[];
  readonly offsets: readonly ConsumerGroupOffset[];
  readonly subscribedTopics: readonly string[];
  readonly totalLag: number | null;
  readonly lagComplete?: boolean;
}

// Responses ----------------------------------------------------------------

export interface ListClustersResponse {
  readonly clusters: readonly KafkaCluster[];
}

export interface SaveClusterResponse {
  readonly success: boolean;
  readonly clusterId: string;
}

export interface SuccessResponse {
  readonly success: boolean;
}

export type DeleteClusterResponse = SuccessResponse;
export type StopConsumingResponse = SuccessResponse;

export interface KafkaConnectResponse {
  readonly success: boolean;
  readonly clusterId: string;
  readonly brokerCount: number;
  /** Null when the cluster does not name its controller (KRaft with several voters). */
  readonly controllerId: number | null;
  readonly clusterName?: string;
  readonly error?: string;
}

export interface KafkaTestResponse {
  readonly success: boolean;
  readonly brokerCount?: number;
  readonly latencyMs?: number;
  readonly error?: string;
}

export interface HealthCheckResponse {
  readonly healthy: boolean;
  readonly clusterId: string;
  readonly latencyMs: number;
  /** Brokers this connection saw earlier that the cluster no longer lists. */
  readonly missingBrokers: readonly number[];
  readonly offlinePartitions: number;
  readonly underReplicatedPartitions: number;
}

export interface ListTopicsResponse {
  readonly topics: readonly Topic[];
}

export interface ConfigResponse {
  readonly configs: readonly ConfigEntry[];
}

export interface ClusterInfoResponse {
  readonly clusterId: string;
  /** null when the brokers do not say which node is the active controller (KRaft). */
  readonly controllerId: number | null;
  readonly brokers: readonly ClusterInfoBroker[];
  readonly topicCount: number;
  readonly totalPartitions: number;
  readonly underReplicatedPartitions: number;
  readonly missingBrokers: readonly number[];
  readonly offlinePartitions: number;
}

export interface BrokerVersionResponse {
  readonly brokerId: number;
  /** null when the broker reports no "inter.broker.protocol.version". */
  readonly version: string | null;
}

export interface ListBrokersResponse {
  readonly brokers: readonly BrokerInfo[];
  readonly controllerId: number | null;
  readonly missingBrokers: readonly number[];
}

export interface ListConsumerGroupsResponse {
  readonly groups: readonly ConsumerGroup[];
  /** False when a broker did not answer the listing; absent when every broker did. */
  readonly groupsComplete?: false;
}

export interface StartConsumingResponse {
  readonly success: boolean;
  readonly consumerId: string;
  readonly error?: string;
}

export interface PublishMessageResponse {
  readonly success: boolean;
  readonly partition: number;
  readonly offset: number;
  readonly error?: string;
}

// Pushed events ------------------------------------------------------------

/** Payload of "kafka-messages-batch". */
export interface KafkaMessageBatchEvent {
  readonly consumerId: string;
  readonly messages: readonly KafkaMessage[];
  readonly batchSize: number;
}

/** Payload of "kafka-consumer-buffer-full". */
export interface ConsumerBufferFullEvent {
  readonly consumerId: string;
  readonly messageCount: number;
  readonly bufferLimit: number;
}
