#include "commands.h"

#include "activity_log.h"

namespace ovrel::commands {

namespace {

OvrelError not_built(char const* command)
{
    return OvrelError::InternalError(std::string(command) + " is not built yet");
}

}

// ==== Read-only check ====

Result<void> check_read_only(std::string const&)
{
    return not_built("check_read_only");
}

// ==== Cluster definitions ====

Result<ListClustersResponse> kafka_list_clusters(AppHandle const&)
{
    return not_built("kafka_list_clusters");
}

Result<SaveClusterResponse> kafka_save_cluster(AppHandle const&, SaveClusterArguments)
{
    return not_built("kafka_save_cluster");
}

Result<DeleteClusterResponse> kafka_delete_cluster(AppHandle const&, std::string const&)
{
    return not_built("kafka_delete_cluster");
}

// ==== Connections ====

Result<KafkaConnectResponse> kafka_connect(KafkaMultiState const&, AppHandle const&, std::string const&,
    std::optional<std::string> const&, std::optional<std::string> const&)
{
    return not_built("kafka_connect");
}

Result<SuccessResponse> kafka_disconnect(KafkaMultiState const&, ConsumerStateWrapper const&, AppHandle const&,
    std::string const&)
{
    return not_built("kafka_disconnect");
}

Result<KafkaTestResponse> kafka_test_connection(AppHandle const&, TestConnectionArguments const&)
{
    return not_built("kafka_test_connection");
}

Result<HealthCheckResponse> kafka_health_check(KafkaMultiState const&, std::string const&)
{
    return not_built("kafka_health_check");
}

// ==== Topics ====

Result<ListTopicsResponse> kafka_list_topics(KafkaMultiState const&, AppHandle const&, std::string const&)
{
    return not_built("kafka_list_topics");
}

Result<TopicDetails> kafka_get_topic_details(KafkaMultiState const&, AppHandle const&, std::string const&,
    std::string const&)
{
    return not_built("kafka_get_topic_details");
}

Result<ConfigResponse> kafka_get_topic_config(KafkaMultiState const&, AppHandle const&, std::string const&,
    std::string const&)
{
    return not_built("kafka_get_topic_config");
}

Result<SuccessResponse> kafka_update_topic_config(KafkaMultiState const&, AppHandle const&, std::string const&,
    std::string const&, std::string const&, std::string const&)
{
    return not_built("kafka_update_topic_config");
}

Result<SuccessResponse> kafka_create_topic(KafkaMultiState const&, AppHandle const&, std::string const&,
    std::string const&, std::int32_t, std::int32_t, std::optional<std::map<std::string, std::string>> const&)
{
    return not_built("kafka_create_topic");
}

Result<SuccessResponse> kafka_delete_topic(KafkaMultiState const&, AppHandle const&, std::string const&,
    std::string const&)
{
    return not_built("kafka_delete_topic");
}

// ==== Brokers and consumer groups ====

Result<OrderedJson> kafka_list_brokers(KafkaMultiState const&, AppHandle const&, std::string const&)
{
    return not_built("kafka_list_brokers");
}

Result<ClusterInfoResponse> kafka_get_cluster_info(KafkaMultiState const&, AppHandle const&, std::string const&)
{
    return not_built("kafka_get_cluster_info");
}

Result<ConfigResponse> kafka_get_broker_config(KafkaMultiState const&, AppHandle const&, std::string const&,
    std::int32_t)
{
    return not_built("kafka_get_broker_config");
}

Result<BrokerVersionResponse> kafka_get_broker_version(KafkaMultiState const&, AppHandle const&, std::string const&,
    std::int32_t)
{
    return not_built("kafka_get_broker_version");
}

Result<OrderedJson> kafka_list_consumer_groups(KafkaMultiState const&, AppHandle const&, std::string const&)
{
    return not_built("kafka_list_consumer_groups");
}

Result<OrderedJson> kafka_get_consumer_group_details(KafkaMultiState const&, AppHandle const&, std::string const&,
    std::string const&)
{
    return not_built("kafka_get_consumer_group_details");
}

// ==== Message streaming ====

Result<StartConsumingResponse> kafka_start_consuming(KafkaMultiState const&, ConsumerStateWrapper const&,
    AppHandle const&, StartConsumingArguments const&)
{
    return not_built("kafka_start_consuming");
}

Result<StopConsumingResponse> kafka_stop_consuming(ConsumerStateWrapper const&, AppHandle const&, std::string const&,
    std::string const&)
{
    return not_built("kafka_stop_consuming");
}

Result<SuccessResponse> kafka_pause_consuming(ConsumerStateWrapper const&, AppHandle const&, std::string const&,
    std::string const&)
{
    return not_built("kafka_pause_consuming");
}

Result<SuccessResponse> kafka_resume_consuming(ConsumerStateWrapper const&, AppHandle const&, std::string const&,
    std::string const&)
{
    return not_built("kafka_resume_consuming");
}

Result<PublishMessageResponse> kafka_publish_message(KafkaMultiState const&, AppHandle const&, std::string const&,
    PublishMessageRequest const&)
{
    return not_built("kafka_publish_message");
}

// ==== File export ====

Result<void> kafka_write_file(std::string const&, std::string const&)
{
    return not_built("kafka_write_file");
}

}
