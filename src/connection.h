#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <librdkafka/rdkafka.h>

#include "error.h"
#include "kafka_handles.h"
#include "types.h"

namespace ovrel {

// librdkafka properties in the order they were set. Setting a name again
// replaces its value in place (set_property).
using ClientConfig = std::vector<std::pair<std::string, std::string>>;

// A librdkafka client shared by everyone who uses it. The last handle to go
// shuts the client down (consumers closed unless a fatal error left them
// unable to close, producers flushed) and destroys it.
using KafkaClient = std::shared_ptr<rd_kafka_t>;

// What the delivery report of one produced message says.
struct DeliveryReport {
    rd_kafka_resp_err_t error { RD_KAFKA_RESP_ERR_NO_ERROR };
    std::int32_t partition { RD_KAFKA_PARTITION_UA };
    std::int64_t offset { RD_KAFKA_OFFSET_INVALID };
};

// A connection's producer completes the promise passed as a message's opaque
// (RD_KAFKA_V_OPAQUE(new DeliveryPromise)) from librdkafka's background thread
// and deletes it. When producing fails the caller still owns and deletes it.
using DeliveryPromise = std::promise<DeliveryReport>;

enum class ClientKind {
    // A producer-type handle that only sends Admin API requests.
    AdminClient,
    // A consumer-type handle that is never assigned or subscribed: metadata,
    // watermarks and group listings only.
    MetadataConsumer,
    // A producer whose delivery reports complete DeliveryPromises.
    Producer,
    // A consumer its owner polls itself (rd_kafka_consumer_poll).
    Consumer,
};

namespace connection {

inline constexpr std::string_view client_id = "marlith-ovrel";
inline constexpr std::chrono::milliseconds metadata_timeout { 10'000 };
inline constexpr std::chrono::milliseconds health_check_timeout { 5'000 };
inline constexpr std::chrono::milliseconds watermark_timeout { 5'000 };
inline constexpr std::chrono::milliseconds group_listing_timeout { 10'000 };
inline constexpr std::chrono::milliseconds admin_operation_timeout { 10'000 };

// The one client configuration every client of a cluster is made from. Fails
// only when the method and the variant of the settings disagree. The password
// and key password go into the result and nowhere else.
Result<ClientConfig, std::string> build_client_config(std::vector<std::string> const& bootstrap_servers,
    AuthMethod method, AuthConfig const& auth_config, std::optional<std::string> const& password,
    std::optional<std::string> const& key_password, bool use_tls);

// The servers joined with the separator, each exactly as given.
std::string join_servers(std::vector<std::string> const& servers, std::string_view separator);

void set_property(ClientConfig&, std::string_view name, std::string value);
std::optional<std::string> find_property(ClientConfig const&, std::string_view name);

// Creates a client of the kind from the configuration. The error is
// librdkafka's own text; callers put their prefix in front. librdkafka's log
// lines are dropped, so no configuration value ever reaches a log.
Result<KafkaClient, std::string> create_client(ClientKind, ClientConfig const&);

// True once after librdkafka reported every broker of a consumer client
// (ClientKind::Consumer) unreachable, false otherwise. librdkafka reports it
// through the client's error callback while the consumer is polled, not as
// a message, so the polling task asks after each poll.
bool take_all_brokers_down(rd_kafka_t* consumer);

using Metadata = KafkaHandle<rd_kafka_metadata_t const, rd_kafka_metadata_destroy>;

// The blocking metadata request for all topics. The error is librdkafka's
// text; on a client whose credentials the brokers refused, the text of that
// authentication failure.
Result<Metadata, std::string> fetch_all_metadata(rd_kafka_t*, std::chrono::milliseconds timeout);

// The same for a new client's first answer, which names the brokers, the
// cluster and its controller but no topic: on a big cluster the answer for
// every topic takes seconds. It asks for the topics the client knows, so
// it must come before anything else on it.
Result<Metadata, std::string> fetch_first_metadata(rd_kafka_t* new_client, std::chrono::milliseconds timeout);

std::string not_connected_text(std::string_view cluster_id);

// The cluster's own id and its controller as the client's last metadata
// answer gave them: the id is empty and the controller -1 when it did not say.
struct ClusterIdentity {
    std::string kafka_cluster_id;
    std::int32_t controller_id { -1 };
};
ClusterIdentity cluster_identity(rd_kafka_t*);

// How the cluster chooses its controller, as a broker's configuration shows it.
struct ControllerFacts {
    // Without ZooKeeper: the brokers name a random live broker as the controller.
    bool kraft { false };
    // The one voter of a KRaft quorum, which is then its leader.
    std::optional<std::int32_t> sole_voter {};
};

// What one connection has learnt about its cluster over its life, shared by
// every command that uses the connection.
class ClusterMemory {
public:
    // Adds the brokers of an answer to those seen; gives the ids seen in an
    // earlier answer that this one lacks, ascending.
    std::vector<std::int32_t> note_brokers(std::vector<std::int32_t> const& present);

    // Adds the groups of a listing to those seen; gives the ids seen in an
    // earlier listing that this one lacks, in name order.
    std::vector<std::string> note_groups(std::vector<std::string> const& present);
    // A group its coordinator no longer has is not missed again.
    void forget_group(std::string const& group_id);

    // Unknown until a broker's configuration said.
    std::optional<ControllerFacts> controller_facts() const;
    void set_controller_facts(ControllerFacts);

private:
    mutable std::mutex m_mutex;
    std::set<std::int32_t> m_seen;
    std::set<std::string> m_groups_seen;
    std::optional<ControllerFacts> m_controller_facts;
};

}

// One live connection of a cluster: three clients built from one configuration.
struct KafkaConnection {
    std::string cluster_id;
    std::string bootstrap_servers;
    KafkaClient admin_client;
    KafkaClient consumer;
    KafkaClient producer;
    // Exactly what build_client_config produced, without the producer's own
    // property; consumers start from a copy of it.
    ClientConfig client_config;
    std::shared_ptr<connection::ClusterMemory> memory;
};

struct ConnectOutcome {
    std::int32_t broker_count { 0 };
};

// The connection registry: at most one connection per cluster id. The lock is
// held only to insert, remove or look up an entry and to clone a handle or the
// configuration; every broker request runs after it is released. A replaced or
// removed connection is released while the lock is still held.
class KafkaConnectionManager {
public:
    static std::shared_ptr<KafkaConnectionManager> create()
    {
        return std::shared_ptr<KafkaConnectionManager>(new KafkaConnectionManager);
    }

    // Builds the three clients and checks them with a metadata request before
    // touching the registry, so a failure leaves an existing connection as it was.
    Result<ConnectOutcome, std::string> connect(std::string const& cluster_id, KafkaCluster const& cluster,
        std::optional<std::string> const& password, std::optional<std::string> const& key_password);
    Result<void, std::string> disconnect(std::string const& cluster_id);

    Result<KafkaClient, std::string> get_admin_client(std::string const& cluster_id);

    // Runs the operation with the metadata consumer after the lock is released.
    // The operation takes an rd_kafka_t* and returns a Result<T, std::string>.
    template<typename Operation>
    auto with_consumer(std::string const& cluster_id, Operation&& operation)
        -> std::invoke_result_t<Operation, rd_kafka_t*>
    {
        auto consumer = clone_handle(cluster_id, &KafkaConnection::consumer);
        if (!consumer)
            return connection::not_connected_text(cluster_id);
        return std::forward<Operation>(operation)(consumer->get());
    }

    std::optional<KafkaClient> get_producer(std::string const& cluster_id);
    std::optional<ClientConfig> get_client_config(std::string const& cluster_id);

    bool is_connected(std::string const& cluster_id);

    // The memory of the cluster's connection; null when it is not connected.
    std::shared_ptr<connection::ClusterMemory> cluster_memory(std::string const& cluster_id);

private:
    KafkaConnectionManager() = default;

    std::optional<KafkaClient> clone_handle(std::string const& cluster_id, KafkaClient KafkaConnection::*client);

    std::mutex m_mutex;
    std::unordered_map<std::string, KafkaConnection> m_connections;
};

}
