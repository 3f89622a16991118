/*
 * Declares the operations on Kafka clusters as free functions that report failure through Result
 * and get the connection and consumer registries as parameters. Commands that work on a live
 * cluster find it by cluster id in the connection registry, where an entry exists from a
 * successful connect until disconnect. Stopping, pausing and resuming a consumer take the consumer
 * registry instead, with the cluster id and consumer id together.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_handle.h"
#include "connection.h"
#include "consumer.h"
#include "error.h"
#include "types.h"

namespace ovrel {

// The shared state holding the connection registry.
struct KafkaMultiState {
    // Constness does not reach through the pointer, so a command given a const state can still
    // change the registry, which does its own locking. Only KafkaConnectionManager::create makes
    // one; a default-constructed state holds null.
    std::shared_ptr<KafkaConnectionManager> connections;
};

// The shared state holding the consumer registry.
struct ConsumerStateWrapper {
    std::shared_ptr<ConsumerRegistry> registry;
};

namespace commands {

// Bounds on the texts a cluster stores, in characters.
inline constexpr std::size_t max_cluster_id_chars = 200;
inline constexpr std::size_t max_cluster_name_chars = 200;
inline constexpr std::size_t max_cluster_color_chars = 64;
inline constexpr std::size_t max_cluster_group_chars = 200;
inline constexpr std::size_t max_user_name_chars = 1024;
inline constexpr std::size_t max_file_path_chars = 4096;

// The most headers one published message may carry.
inline constexpr std::size_t max_message_headers = 10'000;

// Rejects changes to a cluster the user marked read-only.
Result<void> check_read_only(std::string const& cluster_id);

// ---- Cluster definitions ----
Result<ListClustersResponse> kafka_list_clusters(AppHandle const&);
struct SaveClusterArguments {
    std::optional<std::string> id;
    std::string name;
    // Joined with commas and not trimmed: {"a:9092", "b:9092"} becomes "a:9092,b:9092".
    std::vector<std::string> bootstrap_servers;
    AuthMethod auth_method { AuthMethod::None };
    // Must hold the variant that auth_method calls for, or build_client_config fails: SaslPlain
    // with the default AuthConfigNone is an error. Change the two together.
    AuthConfig auth_config { AuthConfigNone {} };
    // Matters only for the SASL methods, where true gives SASL_SSL and false SASL_PLAINTEXT; None
    // is PLAINTEXT and Ssl is SSL either way.
    std::optional<bool> use_tls;
    std::optional<std::string> color;
    std::optional<std::string> group;
    std::optional<bool> read_only;
};
Result<SaveClusterResponse> kafka_save_cluster(AppHandle const&, SaveClusterArguments);
Result<DeleteClusterResponse> kafka_delete_cluster(AppHandle const&, std::string const& cluster_id);

// ---- Connections ----
Result<KafkaConnectResponse> kafka_connect(KafkaMultiState const&, AppHandle const&, std::string const& cluster_id,
    std::optional<std::string> const& password, std::optional<std::string> const& key_password);
// Needs both registries because removing a connection releases only its own three clients, while a
// streaming consumer is a separate client. The producer's flush can take up to 5 seconds under the
// registry lock, holding up other lookups.
Result<SuccessResponse> kafka_disconnect(KafkaMultiState const&, ConsumerStateWrapper const&, AppHandle const&,
    std::string const& cluster_id);
struct TestConnectionArguments {
    std::vector<std::string> bootstrap_servers;
    AuthMethod auth_method { AuthMethod::None };
    AuthConfig auth_config { AuthConfigNone {} };
    // Used only by the SASL methods, as key_password is only by Ssl. When unset, the property is
    // left out rather than set to an empty text.
    std::optional<std::string> password;
    std::optional<std::string> key_password;
    std::optional<bool> use_tls;
};
Result<KafkaTestResponse> kafka_test_connection(AppHandle const&, TestConnectionArguments const&);
// A registry entry shows only that a connect once succeeded. It stays when the brokers go away, so
// is_connected cannot stand in for a broker request.
Result<HealthCheckResponse> kafka_health_check(KafkaMultiState const&, std::string const& cluster_id);

// ---- Topics ----
Result<ListTopicsResponse> kafka_list_topics(KafkaMultiState const&, AppHandle const&, std::string const& cluster_id);
Result<TopicDetails> kafka_get_topic_details(KafkaMultiState const&, AppHandle const&, std::string const& cluster_id,
    std::string const& topic_name);
Result<ConfigResponse> kafka_get_topic_config(KafkaMultiState const&, AppHandle const&, std::string const& cluster_id,
    std::string const& topic_name);
Result<SuccessResponse> kafka_update_topic_config(KafkaMultiState const&, AppHandle const&,
    std::string const& cluster_id, std::string const& topic_name, std::string const& config_key,
    std::string const& config_value);
// Kafka refuses a replication factor above the number of available brokers: three brokers allow at
// most 3.
Result<SuccessResponse> kafka_create_topic(KafkaMultiState const&, AppHandle const&, std::string const& cluster_id,
    std::string const& topic_name, std::int32_t num_partitions, std::int32_t replication_factor,
    std::optional<std::map<std::string, std::string>> const& configs);
Result<SuccessResponse> kafka_delete_topic(KafkaMultiState const&, AppHandle const&, std::string const& cluster_id,
    std::string const& topic_name);

// ---- Brokers and consumer groups ----
Result<ListBrokersResponse> kafka_list_brokers(KafkaMultiState const&, AppHandle const&, std::string const& cluster_id);
Result<ClusterInfoResponse> kafka_get_cluster_info(KafkaMultiState const&, AppHandle const&,
    std::string const& cluster_id);
Result<ConfigResponse> kafka_get_broker_config(KafkaMultiState const&, AppHandle const&, std::string const& cluster_id,
    std::int32_t broker_id);
Result<BrokerVersionResponse> kafka_get_broker_version(KafkaMultiState const&, AppHandle const&,
    std::string const& cluster_id, std::int32_t broker_id);
// ClusterMemory::note_groups compares listings: after {a, b}, a listing of {b, c} gives {a} as
// missing and remembers {a, b, c}. So a stays missing from later listings without it until
// forget_group drops it.
Result<ListConsumerGroupsResponse> kafka_list_consumer_groups(KafkaMultiState const&, AppHandle const&,
    std::string const& cluster_id);
Result<ConsumerGroupDetails> kafka_get_consumer_group_details(KafkaMultiState const&, AppHandle const&,
    std::string const& cluster_id, std::string const& group_id);

// ---- Message streaming ----
struct StartConsumingArguments {
    std::string cluster_id;
    std::string topic_name;
    ConsumeStartPosition start_from { StartBeginning {} };
    std::optional<std::vector<std::int32_t>> partitions;
    std::optional<std::uint64_t> buffer_limit;
    std::optional<std::string> group_id;
};
Result<StartConsumingResponse> kafka_start_consuming(KafkaMultiState const&, ConsumerStateWrapper const&,
    AppHandle const&, StartConsumingArguments const&);
Result<StopConsumingResponse> kafka_stop_consuming(ConsumerStateWrapper const&, AppHandle const&,
    std::string const& cluster_id, std::string const& consumer_id);
Result<SuccessResponse> kafka_pause_consuming(ConsumerStateWrapper const&, AppHandle const&,
    std::string const& cluster_id, std::string const& consumer_id);
Result<SuccessResponse> kafka_resume_consuming(ConsumerStateWrapper const&, AppHandle const&,
    std::string const& cluster_id, std::string const& consumer_id);
// The connection's producer has a message time-out of 5000 ms, after which an undelivered message
// is reported as failed. get_producer gives nullopt, not an error text, when the cluster is not
// connected.
Result<PublishMessageResponse> kafka_publish_message(KafkaMultiState const&, AppHandle const&,
    std::string const& cluster_id, PublishMessageRequest const& request);

// ---- File export ----
Result<void> kafka_write_file(std::string const& path, std::string const& content);

}

}
