#include "commands.h"

#include "activity_log.h"
#include "settings.h"

namespace ovrel::commands {

namespace {

OvrelError not_built(char const* command)
{
    return OvrelError::InternalError(std::string(command) + " is not built yet");
}

}

// ==== Read-only check ====

Result<void> check_read_only(std::string const& cluster_id)
{
    auto stored = settings::get_cluster(cluster_id);
    if (!stored)
        return OvrelError::ConfigError(std::move(stored).error());
    if (!stored.value())
        return OvrelError::NotFound("Cluster not found: " + cluster_id);
    if (stored.value()->read_only)
        return OvrelError::ReadOnly("Cluster is in read-only mode: " + cluster_id);
    return Success {};
}

// ==== Cluster definitions ====

namespace {

// Reports a store failure under the operation's name and turns it into the
// command's error.
OvrelError report_store_failure(AppHandle const& app, std::string_view operation,
    std::optional<std::string_view> cluster_id, std::string text, std::chrono::steady_clock::time_point start)
{
    auto error = OvrelError::ConfigError(std::move(text));
    activity_log::log_api_error(app, operation, cluster_id, error.message(), std::chrono::steady_clock::now() - start);
    return error;
}

}

Result<ListClustersResponse> kafka_list_clusters(AppHandle const& app)
{
    auto start = std::chrono::steady_clock::now();
    auto clusters = settings::list_clusters();
    if (!clusters)
        return report_store_failure(app, "list_clusters", std::nullopt, std::move(clusters).error(), start);
    auto details = std::to_string(clusters->size()) + " clusters";
    activity_log::log_api_success(app, "list_clusters", std::nullopt, details, std::chrono::steady_clock::now() - start);
    return ListClustersResponse { .clusters = std::move(clusters).value() };
}

Result<SaveClusterResponse> kafka_save_cluster(AppHandle const& app, SaveClusterArguments arguments)
{
    auto start = std::chrono::steady_clock::now();
    auto name = arguments.name;
    // Both timestamps of one save come from one reading of the clock.
    auto now = rfc3339_utc_now();

    KafkaCluster cluster {
        .id = arguments.id.value_or(""),
        .name = std::move(arguments.name),
        .bootstrap_servers = std::move(arguments.bootstrap_servers),
        .auth_method = arguments.auth_method,
        .auth_config = std::move(arguments.auth_config),
        .use_tls = arguments.use_tls.value_or(false),
        .color = std::move(arguments.color),
        .group = std::move(arguments.group),
        .read_only = arguments.read_only.value_or(false),
        .created_at = now,
        .updated_at = now,
    };

    auto stored = [&]() -> settings::StoreResult<KafkaCluster> {
        if (!arguments.id) {
            cluster.id = random_uuid_v4();
            return settings::add_cluster(cluster);
        }
        // A failed lookup is not reported by itself: the add meets the same
        // damaged store and fails with its own text.
        auto existing = settings::get_cluster(cluster.id);
        if (!existing || !existing.value())
            return settings::add_cluster(cluster);
        cluster.created_at = existing.value()->created_at;
        return settings::update_cluster(cluster.id, cluster);
    }();
    if (!stored)
        return report_store_failure(app, "save_cluster", std::nullopt, std::move(stored).error(), start);

    activity_log::log_api_success(app, "save_cluster", std::nullopt, name, std::chrono::steady_clock::now() - start);
    return SaveClusterResponse { .success = true, .cluster_id = cluster.id };
}

Result<DeleteClusterResponse> kafka_delete_cluster(AppHandle const& app, std::string const& cluster_id)
{
    auto start = std::chrono::steady_clock::now();
    auto deleted = settings::delete_cluster(cluster_id);
    if (!deleted)
        return report_store_failure(app, "delete_cluster", cluster_id, std::move(deleted).error(), start);
    activity_log::log_api_success(app, "delete_cluster", cluster_id, std::nullopt, std::chrono::steady_clock::now() - start);
    return DeleteClusterResponse { .success = true };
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

namespace {

// The directory part of a path as the export sees it: a trailing slash does
// not make the last name a directory to create, a bare file name has none,
// and the root directory has no parent at all.
std::optional<std::filesystem::path> parent_directory(std::string const& path)
{
    auto trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    if (trimmed == "/")
        return std::nullopt;
    auto parent = std::filesystem::path(trimmed).parent_path();
    if (parent.empty())
        return std::nullopt;
    return parent;
}

}

Result<void> kafka_write_file(std::string const& path, std::string const& content)
{
    if (auto parent = parent_directory(path)) {
        std::error_code error;
        std::filesystem::create_directories(*parent, error);
        if (error)
            return OvrelError::InternalError("Failed to create directory: " + error.message());
    }
    // A temporary file renamed over the target: a failed export leaves an
    // existing file as it was, and the target keeps its permission bits.
    if (auto failed = settings::replace_file(path, content, std::nullopt))
        return OvrelError::InternalError("Failed to write file: " + failed->error.message());
    return Success {};
}

}
