/*
 * Carries out the application's commands on Kafka clusters: stored definitions, connections,
 * topics, brokers, consumer groups, streaming, publishing and the writing of an export file. A
 * typical command notes a start time, hands the work to another module, reports the outcome with
 * its duration to the activity log and turns a plain error text into an OvrelError. Commands that
 * change topics or publish must pass check_read_only before they ask for a client; it reads the
 * flag from the settings store, not from the connection. Connections are shared through the
 * registry in KafkaMultiState and running consumers through the one in ConsumerStateWrapper, so
 * nothing is kept here between calls.
 */
#include "commands.h"

#include <chrono>
#include <thread>

#include "activity_log.h"
#include "bootstrap_servers.h"
#include "brokers.h"
#include "consumer_groups.h"
#include "kafka_handles.h"
#include "settings.h"
#include "text_bounds.h"
#include "time_text.h"
#include "topics.h"

namespace ovrel::commands {

// ==== Read-only check ====

Result<void> check_read_only(std::string const& cluster_id)
{
    // The result has two layers: an outer failure means the store could not be read, an empty
    // inner value that no cluster has this id. Both refuse the operation, so a change goes ahead
    // only for a cluster that was found with read_only false.
    auto stored = settings::get_cluster(cluster_id);
    if (!stored)
        return OvrelError::ConfigError(std::move(stored).error());
    if (!stored.value())
        return OvrelError::NotFound("Cluster not found: " + cut_for_echo(cluster_id));
    if (stored.value()->read_only)
        return OvrelError::ReadOnly("Cluster is in read-only mode: " + cut_for_echo(cluster_id));
    return Success {};
}

// ==== Cluster definitions ====

namespace {

// Reports a store failure under the operation's name and turns it into the
// command's error.
OvrelError report_store_failure(AppHandle const& app, std::string_view operation,
    std::optional<std::string_view> cluster_id, std::string text, std::chrono::steady_clock::time_point start)
{
    // The text is moved into the error first, so the log has to read it back through message();
    // the text parameter itself is moved-from after this line.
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
    // Counted before the list is moved into the response below; after that move the size would no
    // longer be that of the answer.
    auto details = std::to_string(clusters->size()) + " clusters";
    activity_log::log_api_success(app, "list_clusters", std::nullopt, details, std::chrono::steady_clock::now() - start);
    return ListClustersResponse { .clusters = std::move(clusters).value() };
}

namespace {

// Every text a cluster stores has a bound, so the store stays small enough to
// read at each listing; the bounds are far above any real name or path.
std::optional<std::string> stored_text_error(SaveClusterArguments const& arguments)
{
    // An absent optional field has nothing to measure and passes; a present one gets the same
    // length check as a required field.
    auto optional_error = [](std::string_view what, std::optional<std::string> const& text, std::size_t bound) {
        return text ? length_error(what, *text, bound) : std::nullopt;
    };
    // Every check in this array runs before a result is looked at, and the order of the entries
    // decides which error is reported. With both a name that is too long and a bad server list,
    // the caller is told about the name.
    std::optional<std::string> errors[] = {
        optional_error("Cluster id", arguments.id, max_cluster_id_chars),
        length_error("Cluster name", arguments.name, max_cluster_name_chars),
        optional_error("Cluster color", arguments.color, max_cluster_color_chars),
        optional_error("Cluster group", arguments.group, max_cluster_group_chars),
        bootstrap_servers_error(arguments.bootstrap_servers),
    };
    for (auto& error : errors) {
        // An array element is not moved implicitly by a return statement, hence the explicit move.
        if (error)
            return std::move(error);
    }
    // auth_config holds one alternative at a time, so at most one of the two branches below
    // applies. An alternative that is neither of them has no text to check here and falls through
    // to the end.
    if (auto const* sasl = std::get_if<AuthConfigSasl>(&arguments.auth_config))
        return length_error("User name", sasl->username, max_user_name_chars);
    if (auto const* ssl = std::get_if<AuthConfigSsl>(&arguments.auth_config)) {
        std::optional<std::string> path_errors[] = {
            optional_error("CA certificate path", ssl->ca_path, max_file_path_chars),
            optional_error("Client certificate path", ssl->cert_path, max_file_path_chars),
            optional_error("Client key path", ssl->key_path, max_file_path_chars),
        };
        // Same first-error rule as above: with both the CA path and the key path too long, the CA
        // path is reported.
        for (auto& error : path_errors) {
            if (error)
                return std::move(error);
        }
    }
    return std::nullopt;
}

}

// Serves both creating and editing. Without an id the cluster is added under a new random one;
// with an id the store knows, that entry is replaced; with an id the store does not know, the
// cluster is added under the id given.
Result<SaveClusterResponse> kafka_save_cluster(AppHandle const& app, SaveClusterArguments arguments)
{
    auto start = std::chrono::steady_clock::now();
    // Has to come before the fields are moved out of arguments below, and before the store is
    // touched, so a refused save changes nothing.
    if (auto refused = stored_text_error(arguments))
        return report_store_failure(app, "save_cluster", std::nullopt, std::move(*refused), start);
    // A copy, because the field is moved into the cluster below while the success log still wants
    // the text.
    auto name = arguments.name;
    // Both timestamps of one save come from one reading of the clock.
    auto now = rfc3339_utc_now();

    // The id and created_at set here are provisional: a missing id is replaced by a generated one,
    // and an update takes over the creation time already stored.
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

    // An immediately called lambda, so that the three ways of storing end in one result and share
    // the one failure path below.
    auto stored = [&]() -> settings::StoreResult<KafkaCluster> {
        if (!arguments.id) {
            cluster.id = random_uuid_v4();
            return settings::add_cluster(cluster);
        }
        // A failed lookup is not reported by itself: the add meets the same
        // damaged store and fails with its own text.
        auto existing = settings::get_cluster(cluster.id);
        // The order of the two tests matters: value() may be read only once the lookup is known to
        // have succeeded.
        if (!existing || !existing.value())
            return settings::add_cluster(cluster);
        // An edit must not make the cluster look new. One created on 1 March and saved again on 5
        // March keeps 1 March as created_at and gets 5 March as updated_at.
        cluster.created_at = existing.value()->created_at;
        return settings::update_cluster(cluster.id, cluster);
    }();
    if (!stored)
        return report_store_failure(app, "save_cluster", std::nullopt, std::move(stored).error(), start);

    // The log entry names the cluster by its name and passes no cluster id, in the same way as the
    // failure reports of this command.
    activity_log::log_api_success(app, "save_cluster", std::nullopt, name, std::chrono::steady_clock::now() - start);
    // Read from the cluster, not from the arguments: when the caller gave no id, this is how it
    // learns the generated one.
    return SaveClusterResponse { .success = true, .cluster_id = cluster.id };
}

// Works on the settings store alone. It is given neither registry, so it closes no connection and
// stops no consumer; that is the task of kafka_disconnect.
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

namespace {

using Clock = std::chrono::steady_clock;

// The commands that read through the metadata consumer fail as connection errors.
template<typename T>
Result<T> as_connection_error(Result<T, std::string> result)
{
    // Only the error changes its type, from a plain text to an OvrelError; a value is moved
    // through as it is. The result is taken by value so that both moves are from a local.
    if (!result)
        return OvrelError::ConnectionError(std::move(result).error());
    return std::move(result).value();
}

}

// The servers and the authentication settings come from the stored definition, while the two
// secrets arrive as arguments of this call and are handed straight to the connection registry.
Result<KafkaConnectResponse> kafka_connect(KafkaMultiState const& state, AppHandle const& app,
    std::string const& cluster_id, std::optional<std::string> const& password,
    std::optional<std::string> const& key_password)
{
    auto start = Clock::now();
    auto stored = settings::get_cluster(cluster_id);
    if (!stored)
        return OvrelError::ConfigError(stored.error());
    if (!stored.value())
        return OvrelError::NotFound("Cluster not found: " + cut_for_echo(cluster_id));
    // A store written by hand or by an older version may hold any entry.
    if (auto refused = bootstrap_servers_error(stored.value()->bootstrap_servers)) {
        // Logged before the text is moved into the error on the next line; the other way round the
        // log would read a moved-from string.
        activity_log::log_api_error(app, "connect", cluster_id, *refused, Clock::now() - start);
        return OvrelError::ConfigError(std::move(*refused));
    }

    auto outcome = state.connections->connect(cluster_id, *stored.value(), password, key_password);
    if (!outcome) {
        activity_log::log_api_error(app, "connect", cluster_id, outcome.error(), Clock::now() - start);
        return OvrelError::ConnectionError(outcome.error());
    }
    // The duration logged here covers the connect itself but not the controller lookup made while
    // the response below is built.
    activity_log::log_api_success(
        app, "connect", cluster_id, std::to_string(outcome->broker_count) + " brokers", Clock::now() - start);
    // The controller lookup finds the connection by cluster id, so it can only come after connect
    // has succeeded. When it yields nothing, the controller is left unknown and the command still
    // succeeds.
    return KafkaConnectResponse {
        .success = true,
        .cluster_id = cluster_id,
        .broker_count = outcome->broker_count,
        // The metadata's controller is any live broker on KRaft: name the one every view names.
        .controller_id = brokers::connection_controller(*state.connections, cluster_id),
        .cluster_name = std::nullopt,
        .error = std::nullopt,
    };
}

Result<SuccessResponse> kafka_disconnect(KafkaMultiState const& state, ConsumerStateWrapper const& consumers,
    AppHandle const& app, std::string const& cluster_id)
{
    auto start = Clock::now();
    // Consumers stop even when the cluster has no connection; the consumer
    // registry's lock is released before the connection registry's is taken.
    consumer::stop_all_for_cluster(*consumers.registry, cluster_id);
    auto removed = state.connections->disconnect(cluster_id);
    // By now the cluster's consumers have been stopped, and a failure here does not start them
    // again.
    if (!removed) {
        activity_log::log_api_error(app, "disconnect", cluster_id, removed.error(), Clock::now() - start);
        return OvrelError::ConnectionError(removed.error());
    }
    activity_log::log_api_success(app, "disconnect", cluster_id, std::nullopt, Clock::now() - start);
    return SuccessResponse {};
}

// Tries the settings given in the arguments without storing them: it reads no stored cluster and
// uses no registry, but builds a consumer of its own that lasts only for the probe.
Result<KafkaTestResponse> kafka_test_connection(AppHandle const& app, TestConnectionArguments const& arguments)
{
    auto start = Clock::now();
    if (auto refused = bootstrap_servers_error(arguments.bootstrap_servers)) {
        activity_log::log_api_error(app, "test_connection", std::nullopt, *refused, Clock::now() - start);
        return OvrelError::ConfigError(std::move(*refused));
    }
    auto servers = connection::join_servers(arguments.bootstrap_servers, ", ");
    // A second clock beside start: the reported latency covers building the configuration,
    // creating the client and fetching the metadata, but not the check of the server list. The log
    // entries go by start.
    auto latency_start = Clock::now();

    struct Probe {
        std::int32_t broker_count;
        std::uint64_t latency_ms;
    };
    // The consumer is local to this lambda, so it is gone before the outcome is logged. That is
    // why the probe carries plain numbers out and no pointer into the metadata. A configuration
    // error leaves through TRY with its text unchanged, while the two later failures get a prefix
    // naming the step.
    auto probe = [&]() -> Result<Probe, std::string> {
        auto config = TRY(connection::build_client_config(arguments.bootstrap_servers, arguments.auth_method,
            arguments.auth_config, arguments.password, arguments.key_password, arguments.use_tls.value_or(false)));
        auto consumer = connection::create_client(ClientKind::MetadataConsumer, config);
        if (!consumer)
            return "Failed to create consumer: " + consumer.error();
        auto metadata = connection::fetch_first_metadata(consumer->get(), connection::metadata_timeout);
        if (!metadata)
            return "Failed to fetch metadata: " + metadata.error();
        // Measured when the answer has arrived, before the consumer is closed.
        return Probe { metadata.value()->broker_cnt, activity_log::elapsed_ms_since(latency_start) };
    }();
    if (!probe) {
        activity_log::log_api_error(app, "test_connection", std::nullopt, probe.error(), Clock::now() - start);
        return OvrelError::ConnectionError(probe.error());
    }
    activity_log::log_api_success(app, "test_connection", std::nullopt, servers, Clock::now() - start);
    return KafkaTestResponse {
        .success = true,
        .broker_count = probe->broker_count,
        .latency_ms = probe->latency_ms,
        .error = std::nullopt,
    };
}

// Takes no AppHandle, so unlike its neighbours this command writes nothing to the activity log.
Result<HealthCheckResponse> kafka_health_check(KafkaMultiState const& state, std::string const& cluster_id)
{
    auto start = Clock::now();
    auto checked = brokers::check_health(*state.connections, cluster_id, connection::health_check_timeout);
    if (!checked)
        return OvrelError::ConnectionError(checked.error());
    // The latency is filled in here, over the whole check as the caller experiences it, and
    // replaces whatever the field held before.
    checked->latency_ms = activity_log::elapsed_ms_since(start);
    return std::move(checked).value();
}

// ==== Topics ====

Result<ListTopicsResponse> kafka_list_topics(KafkaMultiState const& state, AppHandle const& app,
    std::string const& cluster_id)
{
    auto start = Clock::now();
    auto result = as_connection_error(topics::list_topics_multi(*state.connections, cluster_id));
    // The lambda supplies the details text and needs a response to do so, so it can only serve the
    // successful case; a failure has no topics to count.
    activity_log::log_result<ListTopicsResponse>(app, "list_topics", cluster_id, result,
        [](ListTopicsResponse const& response) { return std::to_string(response.topics.size()) + " topics"; }, start);
    return result;
}

Result<TopicDetails> kafka_get_topic_details(KafkaMultiState const& state, AppHandle const& app,
    std::string const& cluster_id, std::string const& topic_name)
{
    auto start = Clock::now();
    // TRY returns from the enclosing function. Inside this lambda it leaves only the lambda, so a
    // failed lookup still reaches the log call below.
    auto result = [&]() -> Result<TopicDetails> {
        auto details = TRY(topics::get_topic_details_multi(*state.connections, cluster_id, topic_name));
        // Asked for only once the details are there, and assigned without TRY, so the
        // configuration lookup does not decide whether the command succeeds.
        details.config = topics::fetch_topic_config(*state.connections, cluster_id, topic_name);
        return details;
    }();
    activity_log::log_result<TopicDetails>(
        app, "get_topic_details", cluster_id, result, [&](TopicDetails const&) { return topic_name; }, start);
    return result;
}

Result<ConfigResponse> kafka_get_topic_config(KafkaMultiState const& state, AppHandle const& app,
    std::string const& cluster_id, std::string const& topic_name)
{
    auto start = Clock::now();
    auto admin_client = state.connections->get_admin_client(cluster_id);
    if (!admin_client)
        return OvrelError::NotConnected(admin_client.error());
    // The raw handle is borrowed from admin_client, which stays in scope until the request has
    // returned. The other commands that use an admin client follow the same pattern.
    auto entries = topics::describe_configs(admin_client.value().get(), RD_KAFKA_RESOURCE_TOPIC, topic_name);
    if (!entries)
        return topics::config_failure_error(entries.error(), "Failed to get config: ", topic_name);
    activity_log::log_api_success(app, "get_topic_config", cluster_id, topic_name, Clock::now() - start);
    return ConfigResponse { topics::convert_config_entries(entries.value()) };
}

Result<SuccessResponse> kafka_update_topic_config(KafkaMultiState const& state, AppHandle const& app,
    std::string const& cluster_id, std::string const& topic_name, std::string const& config_key,
    std::string const& config_value)
{
    auto start = Clock::now();
    // Comes before the client lookup, so a cluster that is read-only and also not connected
    // answers with the read-only error. Creating and deleting a topic keep the same order.
    TRY(check_read_only(cluster_id));
    auto admin_client = state.connections->get_admin_client(cluster_id);
    if (!admin_client)
        return OvrelError::NotConnected(admin_client.error());
    auto updated = topics::set_topic_config(admin_client.value().get(), topic_name, config_key, config_value);
    if (!updated) {
        auto message = "Failed to update config: " + updated.error();
        activity_log::log_api_error(app, "update_topic_config", cluster_id, message, Clock::now() - start);
        return OvrelError::ConfigError(message);
    }
    // The details join the topic, the key and the new value: setting retention.ms to 60000 on the
    // topic orders gives "orders: retention.ms=60000".
    activity_log::log_api_success(app, "update_topic_config", cluster_id,
        topic_name + ": " + config_key + "=" + config_value, Clock::now() - start);
    return SuccessResponse {};
}

Result<SuccessResponse> kafka_create_topic(KafkaMultiState const& state, AppHandle const& app,
    std::string const& cluster_id, std::string const& topic_name, std::int32_t num_partitions,
    std::int32_t replication_factor, std::optional<std::map<std::string, std::string>> const& configs)
{
    auto start = Clock::now();
    TRY(check_read_only(cluster_id));
    auto admin_client = state.connections->get_admin_client(cluster_id);
    if (!admin_client)
        return OvrelError::NotConnected(admin_client.error());
    auto created
        = topics::create_topic(admin_client.value().get(), topic_name, num_partitions, replication_factor, configs);
    if (!created) {
        auto message = "Failed to create topic: " + created.error();
        activity_log::log_api_error(app, "create_topic", cluster_id, message, Clock::now() - start);
        return OvrelError::TopicError(message);
    }
    // For a topic orders with 3 partitions and replication factor 2 the details read "orders
    // (partitions=3, rf=2)".
    activity_log::log_api_success(app, "create_topic", cluster_id,
        topic_name + " (partitions=" + std::to_string(num_partitions) + ", rf=" + std::to_string(replication_factor)
            + ")",
        Clock::now() - start);
    return SuccessResponse {};
}

Result<SuccessResponse> kafka_delete_topic(KafkaMultiState const& state, AppHandle const& app,
    std::string const& cluster_id, std::string const& topic_name)
{
    auto start = Clock::now();
    TRY(check_read_only(cluster_id));
    auto admin_client = state.connections->get_admin_client(cluster_id);
    if (!admin_client)
        return OvrelError::NotConnected(admin_client.error());
    auto deleted = topics::delete_topic(admin_client.value().get(), topic_name);
    // The same text, prefix included, goes to the log and to the caller, so the two can be
    // matched.
    if (!deleted) {
        auto message = "Failed to delete topic: " + deleted.error();
        activity_log::log_api_error(app, "delete_topic", cluster_id, message, Clock::now() - start);
        return OvrelError::TopicError(message);
    }
    activity_log::log_api_success(app, "delete_topic", cluster_id, topic_name, Clock::now() - start);
    return SuccessResponse {};
}

// ==== Brokers and consumer groups ====

namespace {

// Shared by the configuration and the version command, which both work from a broker's
// configuration entries. It writes no log entry itself, because only the caller knows the name of
// its operation.
Result<std::vector<topics::DescribedConfigEntry>> describe_broker(KafkaMultiState const& state,
    std::string const& cluster_id, std::int32_t broker_id)
{
    auto admin_client = state.connections->get_admin_client(cluster_id);
    if (!admin_client)
        return OvrelError::NotConnected(admin_client.error());
    // Kafka names a broker resource by its id in decimal, so broker 2 is asked for as "2".
    auto entries
        = topics::describe_configs(admin_client.value().get(), RD_KAFKA_RESOURCE_BROKER, std::to_string(broker_id));
    if (!entries)
        return topics::config_failure_error(entries.error(), "Failed to get broker config: ", std::to_string(broker_id));
    return std::move(entries).value();
}

}

Result<ListBrokersResponse> kafka_list_brokers(KafkaMultiState const& state, AppHandle const& app,
    std::string const& cluster_id)
{
    auto start = Clock::now();
    auto result = as_connection_error(brokers::list_brokers(*state.connections, cluster_id));
    activity_log::log_result<ListBrokersResponse>(app, "list_brokers", cluster_id, result,
        [](ListBrokersResponse const& response) { return std::to_string(response.brokers.size()) + " brokers"; },
        start);
    return result;
}

Result<ClusterInfoResponse> kafka_get_cluster_info(KafkaMultiState const& state, AppHandle const& app,
    std::string const& cluster_id)
{
    auto start = Clock::now();
    auto result = as_connection_error(brokers::get_cluster_info(*state.connections, cluster_id));
    // An answer with 3 brokers and 12 topics is logged as "3 brokers, 12 topics".
    activity_log::log_result<ClusterInfoResponse>(app, "get_cluster_info", cluster_id, result,
        [](ClusterInfoResponse const& response) {
            return std::to_string(response.brokers.size()) + " brokers, " + std::to_string(response.topic_count)
                + " topics";
        },
        start);
    return result;
}

Result<ConfigResponse> kafka_get_broker_config(KafkaMultiState const& state, AppHandle const& app,
    std::string const& cluster_id, std::int32_t broker_id)
{
    auto start = Clock::now();
    auto entries = TRY(describe_broker(state, cluster_id, broker_id));
    activity_log::log_api_success(
        app, "get_broker_config", cluster_id, "broker_id=" + std::to_string(broker_id), Clock::now() - start);
    return ConfigResponse { topics::convert_config_entries(entries) };
}

Result<BrokerVersionResponse> kafka_get_broker_version(KafkaMultiState const& state, AppHandle const& app,
    std::string const& cluster_id, std::int32_t broker_id)
{
    auto start = Clock::now();
    auto entries = TRY(describe_broker(state, cluster_id, broker_id));
    activity_log::log_api_success(
        app, "get_broker_version", cluster_id, "broker_id=" + std::to_string(broker_id), Clock::now() - start);
    // The version is looked up in the broker's configuration entries, so it is only as good as
    // what the broker tells there; no separate version request is made.
    return BrokerVersionResponse { .broker_id = broker_id, .version = consumer_groups::find_protocol_version(entries) };
}

Result<ListConsumerGroupsResponse> kafka_list_consumer_groups(KafkaMultiState const& state, AppHandle const& app,
    std::string const& cluster_id)
{
    auto start = Clock::now();
    // This call already fails with an OvrelError, so its result goes to the log and the caller
    // without the conversion that the broker lists need.
    auto result = consumer_groups::list_consumer_groups_multi(*state.connections, cluster_id);
    activity_log::log_result<ListConsumerGroupsResponse>(app, "list_consumer_groups", cluster_id, result,
        [](ListConsumerGroupsResponse const& response) {
            return std::to_string(response.groups.size()) + " groups";
        },
        start);
    return result;
}

Result<ConsumerGroupDetails> kafka_get_consumer_group_details(KafkaMultiState const& state, AppHandle const& app,
    std::string const& cluster_id, std::string const& group_id)
{
    auto start = Clock::now();
    auto result = consumer_groups::get_consumer_group_details_multi(*state.connections, cluster_id, group_id);
    activity_log::log_result<ConsumerGroupDetails>(app, "get_consumer_group_details", cluster_id, result,
        [&](ConsumerGroupDetails const&) { return group_id; }, start);
    return result;
}

// ==== Message streaming ====

Result<StartConsumingResponse> kafka_start_consuming(KafkaMultiState const& connections,
    ConsumerStateWrapper const& consumers, AppHandle const& app, StartConsumingArguments const& arguments)
{
    auto start = std::chrono::steady_clock::now();
    std::uint64_t buffer_limit = arguments.buffer_limit.value_or(consumer::default_buffer_limit);
    // Streaming takes the connection's client configuration and not one of its clients. A cluster
    // without a connection has no configuration and is refused here, before anything is
    // registered.
    auto config = connections.connections->get_client_config(arguments.cluster_id);
    if (!config)
        return OvrelError::NotConnected(connection::not_connected_text(arguments.cluster_id));
    // Gives the id under which the registry knows the consumer; the polling step below needs it,
    // so the two calls cannot change places.
    auto consumer_id = TRY(consumer::start_consuming(*consumers.registry, std::move(*config),
        consumer::StartRequest {
            .cluster_id = arguments.cluster_id,
            .topic = arguments.topic_name,
            .start_from = arguments.start_from,
            .partitions = arguments.partitions,
            .buffer_limit = buffer_limit,
            .group_id = arguments.group_id,
        }));
    // Receives the registry pointer itself, where start_consuming got a reference, since polling
    // goes on after this command has returned.
    TRY(consumer::start_polling_task(consumers.registry, app, consumer_id));
    activity_log::log_api_success(app, "start_consuming", arguments.cluster_id, "topic=" + arguments.topic_name,
        std::chrono::steady_clock::now() - start);
    // The id is moved out only here, after its last use by the polling call.
    return StartConsumingResponse { .success = true, .consumer_id = std::move(consumer_id), .error = std::nullopt };
}

namespace {

// Runs a consumer control operation and reports its outcome to the activity log.
template<typename Operation>
Result<SuccessResponse> control_consumer(ConsumerStateWrapper const& consumers, AppHandle const& app,
    std::string_view operation_name, std::string const& cluster_id, std::string const& consumer_id,
    Operation operation)
{
    // The operation is called with the registry, the cluster id and the consumer id, in that
    // order; a new control function has to accept the same three.
    auto start = std::chrono::steady_clock::now();
    auto result = operation(*consumers.registry, cluster_id, consumer_id);
    // Taken once, straight after the operation, so both outcomes log the same measure and the time
    // spent on logging is left out.
    auto elapsed = std::chrono::steady_clock::now() - start;
    if (!result) {
        // The message is read before the error is moved to the caller on the next line.
        activity_log::log_api_error(app, operation_name, cluster_id, result.error().message(), elapsed);
        return std::move(result).error();
    }
    activity_log::log_api_success(app, operation_name, cluster_id, consumer_id, elapsed);
    return SuccessResponse { .success = true };
}

}

Result<StopConsumingResponse> kafka_stop_consuming(ConsumerStateWrapper const& consumers, AppHandle const& app,
    std::string const& cluster_id, std::string const& consumer_id)
{
    // The helper gives a Result of SuccessResponse, so this return holds only as long as that
    // converts to the stop command's own result type.
    return control_consumer(consumers, app, "stop_consuming", cluster_id, consumer_id, consumer::stop_consuming);
}

Result<SuccessResponse> kafka_pause_consuming(ConsumerStateWrapper const& consumers, AppHandle const& app,
    std::string const& cluster_id, std::string const& consumer_id)
{
    return control_consumer(consumers, app, "pause_consuming", cluster_id, consumer_id, consumer::pause_consuming);
}

Result<SuccessResponse> kafka_resume_consuming(ConsumerStateWrapper const& consumers, AppHandle const& app,
    std::string const& cluster_id, std::string const& consumer_id)
{
    return control_consumer(consumers, app, "resume_consuming", cluster_id, consumer_id, consumer::resume_consuming);
}

namespace {

// Limits only the attempts to get into the local queue, not the wait for the delivery report. Each
// wait lasts at least 100 ms, so the 5 s window allows at most 50 waits and 51 attempts.
constexpr auto queue_full_retry_window = std::chrono::seconds(5);
constexpr auto queue_full_retry_wait = std::chrono::milliseconds(100);

// Hands the message to the producer, retrying while its local queue is full,
// and waits for the delivery report. The error is librdkafka's text.
Result<DeliveryReport, std::string> produce_and_wait(rd_kafka_t* producer, PublishMessageRequest const& request)
{
    // The count only sizes the list in advance. rd_kafka_header_add appends a copy of each name
    // and value, so the order is kept and a name may occur more than once.
    KafkaHeaders headers(rd_kafka_headers_new(request.headers.size()));
    for (auto const& header : request.headers)
        rd_kafka_header_add(headers.get(), header.key.data(), static_cast<ssize_t>(header.key.size()),
            header.value.data(), static_cast<ssize_t>(header.value.size()));

    auto promise = std::make_unique<DeliveryPromise>();
    // The future has to be taken before the message is handed over: once librdkafka has accepted
    // it, the report may arrive on another thread and delete the promise at any moment.
    auto delivered = promise->get_future();
    auto first_try = std::chrono::steady_clock::now();
    // A failed rd_kafka_producev leaves the headers and the opaque pointer with the caller, so
    // each round can pass the same ones again. There are two calls because the argument list
    // cannot leave out the key conditionally, and a message without a key differs from one with an
    // empty key. Without a chosen partition, RD_KAFKA_PARTITION_UA leaves the choice to the
    // partitioner.
    while (true) {
        // A present text, even an empty one, gives a present key and value.
        auto error = request.key
            ? rd_kafka_producev(producer, RD_KAFKA_V_TOPIC(request.topic_name.c_str()),
                  RD_KAFKA_V_PARTITION(request.partition.value_or(RD_KAFKA_PARTITION_UA)),
                  RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY), RD_KAFKA_V_KEY(request.key->data(), request.key->size()),
                  RD_KAFKA_V_VALUE(const_cast<char*>(request.value.data()), request.value.size()),
                  RD_KAFKA_V_HEADERS(headers.get()), RD_KAFKA_V_OPAQUE(promise.get()), RD_KAFKA_V_END)
            : rd_kafka_producev(producer, RD_KAFKA_V_TOPIC(request.topic_name.c_str()),
                  RD_KAFKA_V_PARTITION(request.partition.value_or(RD_KAFKA_PARTITION_UA)),
                  RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY),
                  RD_KAFKA_V_VALUE(const_cast<char*>(request.value.data()), request.value.size()),
                  RD_KAFKA_V_HEADERS(headers.get()), RD_KAFKA_V_OPAQUE(promise.get()), RD_KAFKA_V_END);
        if (error == RD_KAFKA_RESP_ERR_NO_ERROR)
            break;
        // Only a full queue is worth another attempt; any other error returns at once. Full at 4.9
        // s still waits and tries again, full at 5 s or later gives up with the queue-full text.
        // The two owners then free the headers and the promise.
        if (error != RD_KAFKA_RESP_ERR__QUEUE_FULL
            || std::chrono::steady_clock::now() - first_try >= queue_full_retry_window)
            return std::string(rd_kafka_err2str(error));
        // Blocks the calling thread, giving the producer time to send queued messages and make
        // room.
        std::this_thread::sleep_for(queue_full_retry_wait);
    }
    // librdkafka owns the headers now, and its delivery report deletes the promise.
    (void)headers.release();
    (void)promise.release();
    DeliveryReport report;
    try {
        // Waits without a time limit of its own. Nothing in this function polls the producer, so
        // the delivery report has to be served elsewhere while this thread is blocked.
        report = delivered.get();
    } catch (std::future_error const&) {
        // A promise deleted without a value makes get() throw; this is passed on as librdkafka's
        // text for a handle being destroyed, so callers see one kind of error.
        return std::string(rd_kafka_err2str(RD_KAFKA_RESP_ERR__DESTROY));
    }
    // An accepted message was only queued. Whether the broker took it is known from the report,
    // which can still carry an error.
    if (report.error != RD_KAFKA_RESP_ERR_NO_ERROR)
        return std::string(rd_kafka_err2str(report.error));
    return report;
}

// The topic and header names go to librdkafka as C strings (a header name is
// read back as one), so a NUL in them is refused; key, value and header
// values are bytes with a length and go whole.
std::optional<std::string> publish_request_error(PublishMessageRequest const& request)
{
    // As a C string, a name made of "orders", a NUL and "x" would end at the NUL and address the
    // topic orders, a different one from what was asked for.
    if (auto error = nul_error("topic name", request.topic_name))
        return error;
    // Tested before the loop, so an oversized list is refused without its names being scanned.
    if (request.headers.size() > max_message_headers)
        return std::to_string(request.headers.size()) + " headers (at most " + std::to_string(max_message_headers) + ")";
    for (auto const& header : request.headers) {
        if (auto error = nul_error("a header key", header.key))
            return error;
    }
    return std::nullopt;
}

}

Result<PublishMessageResponse> kafka_publish_message(KafkaMultiState const& connections, AppHandle const& app,
    std::string const& cluster_id, PublishMessageRequest const& request)
{
    auto start = std::chrono::steady_clock::now();
    // Needs neither the store nor a connection and therefore comes first. A malformed request to a
    // read-only cluster is answered with the request's own error, not the read-only one.
    if (auto refused = publish_request_error(request)) {
        auto text = "Failed to send message: " + *refused;
        activity_log::log_api_error(app, "publish_message", cluster_id, text, std::chrono::steady_clock::now() - start);
        return OvrelError::TopicError(std::move(text));
    }
    TRY(check_read_only(cluster_id));
    auto producer = connections.connections->get_producer(cluster_id);
    if (!producer)
        return OvrelError::NotConnected(connection::not_connected_text(cluster_id));
    // The producer's holder stays in scope during the whole wait, since the function gets only the
    // raw handle.
    auto report = produce_and_wait(producer->get(), request);
    if (!report) {
        auto text = "Failed to send message: " + report.error();
        activity_log::log_api_error(app, "publish_message", cluster_id, text, std::chrono::steady_clock::now() - start);
        return OvrelError::TopicError(std::move(text));
    }
    // Partition and offset come from the delivery report, not from the request, so they are also
    // right when the request left the partition open.
    activity_log::log_api_success(app, "publish_message", cluster_id,
        "topic=" + request.topic_name + " partition=" + std::to_string(report->partition),
        std::chrono::steady_clock::now() - start);
    return PublishMessageResponse {
        .success = true,
        .partition = report->partition,
        .offset = report->offset,
        .error = std::nullopt,
    };
}

// ==== File export ====

namespace {

// The directory part of a path as the export sees it: a trailing slash does
// not make the last name a directory to create, a bare file name has none,
// and the root directory has no parent at all.
std::optional<std::filesystem::path> parent_directory(std::string const& path)
{
    auto trimmed = path;
    // The size test keeps one slash, so "///" becomes "/", and it spares an empty path the call to
    // back(). "/tmp/out/" becomes "/tmp/out", whose parent is "/tmp"; untrimmed, parent_path would
    // give "/tmp/out" itself.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    // The parent_path of "/" is "/" again, so the root has to be singled out here to come back as
    // having no parent.
    if (trimmed == "/")
        return std::nullopt;
    auto parent = std::filesystem::path(trimmed).parent_path();
    // A bare name such as "report.csv" has an empty parent, and so has an empty path. An empty
    // path is nothing to create, so the caller skips that step.
    if (parent.empty())
        return std::nullopt;
    return parent;
}

}

Result<void> kafka_write_file(std::string const& path, std::string const& content)
{
    if (auto parent = parent_directory(path)) {
        std::error_code error;
        // Creates each missing level, so "/tmp/a/b/x.json" can need both a and b. Directories that
        // already exist are no error, and the error_code form reports failures without throwing.
        // Directories made here stay even when the write below fails.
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
