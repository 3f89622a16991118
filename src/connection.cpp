#include "connection.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>

namespace ovrel {

namespace connection {

namespace {

// The name of each SASL method as its mismatch text spells it.
std::string_view sasl_debug_name(AuthMethod method)
{
    switch (method) {
    case AuthMethod::SaslPlain:
        return "SaslPlain";
    case AuthMethod::SaslScram256:
        return "SaslScram256";
    default:
        return "SaslScram512";
    }
}

std::string_view sasl_mechanism(AuthMethod method)
{
    switch (method) {
    case AuthMethod::SaslPlain:
        return "PLAIN";
    case AuthMethod::SaslScram256:
        return "SCRAM-SHA-256";
    default:
        return "SCRAM-SHA-512";
    }
}

// librdkafka's log lines are never shown, so no configuration value or
// broker detail can end up in a log.
void drop_log_line(rd_kafka_t const*, int, char const*, char const*) { }

// What a client's callbacks have seen that its callers need to know. Every
// client carries one as its opaque, so each reader finds the same type.
struct ClientNotices {
    std::mutex mutex;
    std::optional<std::string> authentication_failure;
    std::atomic<bool> all_brokers_down { false };
    // Set by the first metadata answer: the client has reached a broker with its credentials.
    std::atomic<bool> answered { false };
};

// Served on librdkafka's background thread: delivery reports complete their
// promises and a failed authentication is kept for the requests that fail
// because of it; other errors, already retried by librdkafka, are dropped.
void serve_background_event(rd_kafka_t*, rd_kafka_event_t* event, void* opaque)
{
    if (rd_kafka_event_type(event) == RD_KAFKA_EVENT_DR) {
        while (auto const* message = rd_kafka_event_message_next(event)) {
            std::unique_ptr<DeliveryPromise> promise(static_cast<DeliveryPromise*>(message->_private));
            if (promise)
                promise->set_value(DeliveryReport { message->err, message->partition, message->offset });
        }
    } else if (rd_kafka_event_type(event) == RD_KAFKA_EVENT_ERROR
        && rd_kafka_event_error(event) == RD_KAFKA_RESP_ERR__AUTHENTICATION && opaque) {
        auto* notices = static_cast<ClientNotices*>(opaque);
        std::lock_guard lock(notices->mutex);
        notices->authentication_failure = rd_kafka_event_error_string(event);
    }
    rd_kafka_event_destroy(event);
}

// Served on the thread that polls the consumer. Every other error is one
// librdkafka retries by itself and is dropped, like its log lines.
void note_consumer_error(rd_kafka_t*, int error, char const*, void* opaque)
{
    if (error == RD_KAFKA_RESP_ERR__ALL_BROKERS_DOWN && opaque)
        static_cast<ClientNotices*>(opaque)->all_brokers_down.store(true);
}

// The failed authentication seen since the client last had an answer.
std::optional<std::string> authentication_failure(rd_kafka_t* client, bool answered)
{
    auto* notices = static_cast<ClientNotices*>(rd_kafka_opaque(client));
    if (!notices)
        return std::nullopt;
    std::lock_guard lock(notices->mutex);
    if (answered)
        notices->authentication_failure.reset();
    return notices->authentication_failure;
}

constexpr int producer_flush_timeout_ms = 5'000;

// How long a metadata request waits for a broker to ask before it looks
// again whether the brokers refused the client's credentials.
constexpr std::chrono::milliseconds broker_wait_round { 100 };

void destroy_client(ClientKind kind, rd_kafka_t* client)
{
    switch (kind) {
    case ClientKind::MetadataConsumer:
    case ClientKind::Consumer:
        // After a fatal error the close would wait for an unassign that the
        // fatal state never serves; such a consumer is destroyed without it.
        if (rd_kafka_fatal_error(client, nullptr, 0) != RD_KAFKA_RESP_ERR_NO_ERROR) {
            rd_kafka_destroy_flags(client, RD_KAFKA_DESTROY_F_NO_CONSUMER_CLOSE);
            return;
        }
        if (!rd_kafka_consumer_closed(client))
            rd_kafka_consumer_close(client);
        break;
    case ClientKind::Producer:
        // Messages still in flight get their delivery reports before the end.
        rd_kafka_flush(client, producer_flush_timeout_ms);
        break;
    case ClientKind::AdminClient:
        break;
    }
    rd_kafka_destroy(client);
}

}

Result<ClientConfig, std::string> build_client_config(std::vector<std::string> const& bootstrap_servers,
    AuthMethod method, AuthConfig const& auth_config, std::optional<std::string> const& password,
    std::optional<std::string> const& key_password, bool use_tls)
{
    ClientConfig config;
    switch (method) {
    case AuthMethod::None:
        if (!std::holds_alternative<AuthConfigNone>(auth_config))
            return std::string("Auth method 'None' requires AuthConfig::None, but a different config was provided");
        config.emplace_back("bootstrap.servers", join_servers(bootstrap_servers, ","));
        config.emplace_back("security.protocol", "PLAINTEXT");
        break;
    case AuthMethod::SaslPlain:
    case AuthMethod::SaslScram256:
    case AuthMethod::SaslScram512: {
        auto const* sasl = std::get_if<AuthConfigSasl>(&auth_config);
        if (!sasl)
            return "Auth method '" + std::string(sasl_debug_name(method))
                + "' requires AuthConfig::Sasl with username, but a different config was provided";
        config.emplace_back("bootstrap.servers", join_servers(bootstrap_servers, ","));
        config.emplace_back("security.protocol", use_tls ? "SASL_SSL" : "SASL_PLAINTEXT");
        config.emplace_back("sasl.mechanism", sasl_mechanism(method));
        config.emplace_back("sasl.username", sasl->username);
        if (password)
            config.emplace_back("sasl.password", *password);
        break;
    }
    case AuthMethod::Ssl: {
        auto const* ssl = std::get_if<AuthConfigSsl>(&auth_config);
        if (!ssl)
            return std::string(
                "Auth method 'SSL' requires AuthConfig::Ssl with certificate paths, but a different config was provided");
        config.emplace_back("bootstrap.servers", join_servers(bootstrap_servers, ","));
        config.emplace_back("security.protocol", "SSL");
        if (ssl->ca_path)
            config.emplace_back("ssl.ca.location", *ssl->ca_path);
        if (ssl->cert_path)
            config.emplace_back("ssl.certificate.location", *ssl->cert_path);
        if (ssl->key_path)
            config.emplace_back("ssl.key.location", *ssl->key_path);
        if (key_password)
            config.emplace_back("ssl.key.password", *key_password);
        break;
    }
    }
    config.emplace_back("client.id", client_id);
    config.emplace_back("socket.timeout.ms", "10000");
    config.emplace_back("request.timeout.ms", "10000");
    return config;
}

std::string join_servers(std::vector<std::string> const& servers, std::string_view separator)
{
    std::string joined;
    for (std::size_t i = 0; i < servers.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += servers[i];
    }
    return joined;
}

void set_property(ClientConfig& config, std::string_view name, std::string value)
{
    for (auto& [existing, existing_value] : config) {
        if (existing == name) {
            existing_value = std::move(value);
            return;
        }
    }
    config.emplace_back(std::string(name), std::move(value));
}

std::optional<std::string> find_property(ClientConfig const& config, std::string_view name)
{
    for (auto const& [existing, value] : config) {
        if (existing == name)
            return value;
    }
    return std::nullopt;
}

Result<KafkaClient, std::string> create_client(ClientKind kind, ClientConfig const& config)
{
    KafkaConf conf(rd_kafka_conf_new());
    char error_text[512];
    for (auto const& [name, value] : config) {
        if (rd_kafka_conf_set(conf.get(), name.c_str(), value.c_str(), error_text, sizeof error_text) != RD_KAFKA_CONF_OK)
            return std::string(error_text);
    }
    rd_kafka_conf_set_log_cb(conf.get(), drop_log_line);

    bool serves_background_queue = kind != ClientKind::Consumer;
    auto notices = std::make_unique<ClientNotices>();
    rd_kafka_conf_set_opaque(conf.get(), notices.get());
    if (kind == ClientKind::Producer)
        rd_kafka_conf_set_events(conf.get(), RD_KAFKA_EVENT_DR);
    if (serves_background_queue)
        rd_kafka_conf_set_background_event_cb(conf.get(), serve_background_event);
    if (kind == ClientKind::Consumer)
        rd_kafka_conf_set_error_cb(conf.get(), note_consumer_error);

    auto type = kind == ClientKind::AdminClient || kind == ClientKind::Producer ? RD_KAFKA_PRODUCER : RD_KAFKA_CONSUMER;
    rd_kafka_t* client = rd_kafka_new(type, conf.get(), error_text, sizeof error_text);
    if (!client)
        return std::string(error_text);
    // rd_kafka_new took ownership of the configuration.
    (void)conf.release();
    // The notices outlive the client, whose callbacks may use them to its end.
    KafkaClient handle(client, [kind, notices = std::shared_ptr<ClientNotices>(std::move(notices))](rd_kafka_t* client) {
        destroy_client(kind, client);
    });

    if (serves_background_queue) {
        // Nobody polls these clients, so their main queue (delivery reports,
        // errors) is served by librdkafka's background thread instead.
        KafkaQueue main_queue(rd_kafka_queue_get_main(client));
        KafkaQueue background_queue(rd_kafka_queue_get_background(client));
        rd_kafka_queue_forward(main_queue.get(), background_queue.get());
    }
    return handle;
}

bool take_all_brokers_down(rd_kafka_t* consumer)
{
    auto* notices = static_cast<ClientNotices*>(rd_kafka_opaque(consumer));
    return notices && notices->all_brokers_down.exchange(false);
}

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds time_left(Clock::time_point deadline)
{
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
}

ClientNotices* notices_of(rd_kafka_t* client)
{
    return static_cast<ClientNotices*>(rd_kafka_opaque(client));
}

Result<Metadata, std::string> metadata_answer(rd_kafka_t* client, rd_kafka_resp_err_t error,
    rd_kafka_metadata_t const* metadata)
{
    if (error != RD_KAFKA_RESP_ERR_NO_ERROR) {
        // Refused credentials leave no broker to ask, which the request only
        // reports as a transport failure.
        if (auto refused = authentication_failure(client, false))
            return *refused;
        return std::string(rd_kafka_err2str(error));
    }
    authentication_failure(client, true);
    if (auto* notices = notices_of(client))
        notices->answered.store(true);
    return Metadata(metadata);
}

}

Result<Metadata, std::string> fetch_first_metadata(rd_kafka_t* client, std::chrono::milliseconds timeout)
{
    // librdkafka waits the whole time-out for a broker it may ask, also when
    // every broker has refused the client's credentials. Waiting in short
    // rounds lets a refusal end the request as soon as it is known.
    auto const deadline = Clock::now() + timeout;
    rd_kafka_metadata_t const* metadata = nullptr;
    auto error = RD_KAFKA_RESP_ERR_NO_ERROR;
    while (true) {
        auto round = std::min(time_left(deadline), broker_wait_round);
        error = rd_kafka_metadata(client, 0, nullptr, &metadata, static_cast<int>(round.count()));
        if (error == RD_KAFKA_RESP_ERR__TIMED_OUT && time_left(deadline) > std::chrono::milliseconds(0)) {
            // A broker took the request but had not answered within the
            // round: it gets the rest of the time.
            error = rd_kafka_metadata(client, 0, nullptr, &metadata, static_cast<int>(time_left(deadline).count()));
            break;
        }
        // A transport failure before the deadline means no broker could be
        // asked yet; anything else is the answer.
        if (error != RD_KAFKA_RESP_ERR__TRANSPORT || time_left(deadline) == std::chrono::milliseconds(0))
            break;
        if (authentication_failure(client, false))
            break;
    }
    return metadata_answer(client, error, metadata);
}

Result<Metadata, std::string> fetch_all_metadata(rd_kafka_t* client, std::chrono::milliseconds timeout)
{
    auto const deadline = Clock::now() + timeout;
    // The answer for every topic is asked once, with all the time there is:
    // a request given up after a round of the wait above is still answered
    // and parsed, which on a big cluster doubles the work.
    auto* notices = notices_of(client);
    if (!notices || !notices->answered.load())
        TRY(fetch_first_metadata(client, timeout));
    rd_kafka_metadata_t const* metadata = nullptr;
    auto error = rd_kafka_metadata(client, 1, nullptr, &metadata, static_cast<int>(time_left(deadline).count()));
    return metadata_answer(client, error, metadata);
}

std::string not_connected_text(std::string_view cluster_id)
{
    return "Cluster not connected: " + std::string(cluster_id);
}

ClusterIdentity cluster_identity(rd_kafka_t* client)
{
    // Both come from the metadata answer just received: never wait for another.
    ClusterIdentity identity;
    if (char* cluster_id = rd_kafka_clusterid(client, 0)) {
        identity.kafka_cluster_id = cluster_id;
        rd_kafka_mem_free(client, cluster_id);
    }
    identity.controller_id = rd_kafka_controllerid(client, 0);
    return identity;
}

namespace {

// What seen holds and present lacks; then seen holds present too.
template <typename Id>
std::vector<Id> note_present(std::set<Id>& seen, std::vector<Id> const& present)
{
    std::set<Id> now(present.begin(), present.end());
    std::vector<Id> missing;
    std::ranges::set_difference(seen, now, std::back_inserter(missing));
    seen.merge(now);
    return missing;
}

}

std::vector<std::int32_t> ClusterMemory::note_brokers(std::vector<std::int32_t> const& present)
{
    std::lock_guard lock(m_mutex);
    return note_present(m_seen, present);
}

std::vector<std::string> ClusterMemory::note_groups(std::vector<std::string> const& present)
{
    std::lock_guard lock(m_mutex);
    return note_present(m_groups_seen, present);
}

void ClusterMemory::forget_group(std::string const& group_id)
{
    std::lock_guard lock(m_mutex);
    m_groups_seen.erase(group_id);
}

std::optional<ControllerFacts> ClusterMemory::controller_facts() const
{
    std::lock_guard lock(m_mutex);
    return m_controller_facts;
}

void ClusterMemory::set_controller_facts(ControllerFacts facts)
{
    std::lock_guard lock(m_mutex);
    m_controller_facts = facts;
}

}

Result<ConnectOutcome, std::string> KafkaConnectionManager::connect(std::string const& cluster_id,
    KafkaCluster const& cluster, std::optional<std::string> const& password,
    std::optional<std::string> const& key_password)
{
    auto config = TRY(connection::build_client_config(cluster.bootstrap_servers, cluster.auth_method,
        cluster.auth_config, password, key_password, cluster.use_tls));

    auto admin_client = connection::create_client(ClientKind::AdminClient, config);
    if (!admin_client)
        return "Failed to create admin client: " + admin_client.error();
    auto consumer = connection::create_client(ClientKind::MetadataConsumer, config);
    if (!consumer)
        return "Failed to create consumer: " + consumer.error();
    auto producer_config = config;
    connection::set_property(producer_config, "message.timeout.ms", "5000");
    auto producer = connection::create_client(ClientKind::Producer, producer_config);
    if (!producer)
        return "Failed to create producer: " + producer.error();

    auto metadata = connection::fetch_first_metadata(consumer->get(), connection::metadata_timeout);
    if (!metadata)
        return "Failed to fetch metadata: " + metadata.error();
    ConnectOutcome outcome { .broker_count = metadata.value()->broker_cnt };
    // The first answer is what later answers are compared with.
    auto memory = std::make_shared<connection::ClusterMemory>();
    std::vector<std::int32_t> broker_ids;
    for (int i = 0; i < metadata.value()->broker_cnt; ++i)
        broker_ids.push_back(metadata.value()->brokers[i].id);
    memory->note_brokers(broker_ids);
    metadata.value().reset();

    KafkaConnection connection {
        .cluster_id = cluster_id,
        .bootstrap_servers = connection::join_servers(cluster.bootstrap_servers, ","),
        .admin_client = std::move(admin_client).value(),
        .consumer = std::move(consumer).value(),
        .producer = std::move(producer).value(),
        .client_config = std::move(config),
        .memory = std::move(memory),
    };
    std::lock_guard lock(m_mutex);
    // Assigning over an existing entry releases the replaced connection here,
    // while the lock is held.
    m_connections.insert_or_assign(cluster_id, std::move(connection));
    return outcome;
}

Result<void, std::string> KafkaConnectionManager::disconnect(std::string const& cluster_id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_connections.find(cluster_id);
    if (it == m_connections.end())
        return connection::not_connected_text(cluster_id);
    m_connections.erase(it);
    return {};
}

Result<KafkaClient, std::string> KafkaConnectionManager::get_admin_client(std::string const& cluster_id)
{
    auto admin_client = clone_handle(cluster_id, &KafkaConnection::admin_client);
    if (!admin_client)
        return connection::not_connected_text(cluster_id);
    return std::move(*admin_client);
}

std::optional<KafkaClient> KafkaConnectionManager::get_producer(std::string const& cluster_id)
{
    return clone_handle(cluster_id, &KafkaConnection::producer);
}

std::optional<ClientConfig> KafkaConnectionManager::get_client_config(std::string const& cluster_id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_connections.find(cluster_id);
    if (it == m_connections.end())
        return std::nullopt;
    return it->second.client_config;
}

bool KafkaConnectionManager::is_connected(std::string const& cluster_id)
{
    std::lock_guard lock(m_mutex);
    return m_connections.contains(cluster_id);
}

std::shared_ptr<connection::ClusterMemory> KafkaConnectionManager::cluster_memory(std::string const& cluster_id)
{
    std::lock_guard lock(m_mutex);
    auto it = m_connections.find(cluster_id);
    if (it == m_connections.end())
        return nullptr;
    return it->second.memory;
}

std::optional<KafkaClient> KafkaConnectionManager::clone_handle(std::string const& cluster_id,
    KafkaClient KafkaConnection::*client)
{
    std::lock_guard lock(m_mutex);
    auto it = m_connections.find(cluster_id);
    if (it == m_connections.end())
        return std::nullopt;
    return it->second.*client;
}

}
