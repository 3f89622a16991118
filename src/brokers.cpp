/*
 * Describes a connected cluster: its brokers, its controller, the brokers that have gone missing
 * and the state of its partitions. Listing brokers and reading cluster information both go through
 * describe(), which asks by DescribeCluster and falls back on the metadata, while the health check
 * reads the metadata alone. The ClusterMemory of a connection is the shared state: it keeps what
 * was learned about the controller and is told the brokers seen each time, answering with those
 * missing.
 */
#include "brokers.h"

#include <algorithm>

#include "admin_request.h"
#include "consumer_groups.h"

namespace ovrel::brokers {

namespace {

std::optional<std::string> config_value(std::vector<topics::DescribedConfigEntry> const& entries, std::string_view name)
{
    for (auto const& entry : entries) {
        if (entry.name == name)
            return entry.value;
    }
    return std::nullopt;
}

// Learns once per connection how the cluster picks its controller, from the
// configuration of one broker; a refused or failed request leaves it unknown.
std::optional<connection::ControllerFacts> learn_controller_facts(rd_kafka_t* admin_client,
    connection::ClusterMemory& memory, std::int32_t broker_id)
{
    // Facts already known spare a configuration request. Only facts that could be read are stored,
    // so after a failure or an unclear answer the next call asks again.
    if (auto known = memory.controller_facts())
        return known;
    auto entries = topics::describe_configs(admin_client, RD_KAFKA_RESOURCE_BROKER, std::to_string(broker_id));
    if (!entries)
        return std::nullopt;
    auto facts = read_controller_facts(entries.value());
    if (facts)
        memory.set_controller_facts(*facts);
    return facts;
}

// "1@host:9093" alone gives 1; several voters, or none, give nothing.
std::optional<std::int32_t> sole_voter(std::string const& voters)
{
    // A comma means several voters, and the configuration does not tell which of them leads at the
    // moment.
    if (voters.empty() || voters.find(',') != std::string::npos)
        return std::nullopt;
    auto at = voters.find('@');
    if (at == std::string::npos || at == 0)
        return std::nullopt;
    std::int32_t id = 0;
    for (std::size_t i = 0; i < at; ++i) {
        // The bound is tested before the multiplication: from 100,000,000 the next step gives at
        // most 1,000,000,009, which still fits 32 bits. Text that is not a number gives nothing.
        if (voters[i] < '0' || voters[i] > '9' || id > 100'000'000)
            return std::nullopt;
        id = id * 10 + (voters[i] - '0');
    }
    return id;
}

// The metadata structure has no cluster id, so that comes from the consumer. controller_id is left
// unset.
ClusterDescription description_from_metadata(rd_kafka_t* consumer, rd_kafka_metadata_t const& metadata)
{
    auto identity = connection::cluster_identity(consumer);
    ClusterDescription description { .kafka_cluster_id = identity.kafka_cluster_id };
    for (int i = 0; i < metadata.broker_cnt; ++i)
        description.brokers.push_back(consumer_groups::convert_broker(metadata.brokers[i], -1));
    return description;
}

}

PartitionHealth count_partition_health(rd_kafka_metadata_t const& metadata)
{
    PartitionHealth health;
    for (int t = 0; t < metadata.topic_cnt; ++t) {
        auto const& topic = metadata.topics[t];
        // The count is signed in librdkafka; a negative one would become a huge number in the
        // unsigned sum.
        health.total += static_cast<std::uint64_t>(std::max(topic.partition_cnt, 0));
        for (int p = 0; p < topic.partition_cnt; ++p) {
            // The two tests are independent, so one partition can count in both: no leader, 3
            // replicas and 1 in sync adds 1 to offline and 1 to under_replicated.
            if (topic.partitions[p].leader < 0)
                ++health.offline;
            if (topic.partitions[p].isr_cnt < topic.partitions[p].replica_cnt)
                ++health.under_replicated;
        }
    }
    return health;
}

std::optional<connection::ControllerFacts> read_controller_facts(
    std::vector<topics::DescribedConfigEntry> const& entries)
{
    // A broker with process.roles set runs in KRaft mode. This is asked first, so it decides even
    // if a ZooKeeper address is configured too. With neither setting, the result is unknown rather
    // than a guess.
    if (auto roles = config_value(entries, "process.roles"); roles && !roles->empty())
        return connection::ControllerFacts {
            .kraft = true,
            .sole_voter = sole_voter(config_value(entries, "controller.quorum.voters").value_or("")),
        };
    if (auto zookeeper = config_value(entries, "zookeeper.connect"); zookeeper && !zookeeper->empty())
        return connection::ControllerFacts { .kraft = false };
    return std::nullopt;
}

std::optional<std::int32_t> known_controller(std::optional<connection::ControllerFacts> const& facts,
    std::int32_t reported)
{
    if (!facts)
        return std::nullopt;
    // In KRaft mode brokers may name any live broker as the controller, so the reported id is
    // ignored and only a sole voter is believed. With ZooKeeper the reported id is the real one,
    // and a negative id means there is none.
    if (facts->kraft)
        return facts->sole_voter;
    return reported >= 0 ? std::optional(reported) : std::nullopt;
}

Result<ClusterDescription, std::string> describe_cluster(rd_kafka_t* admin_client, connection::ClusterMemory& memory)
{
    auto event = TRY(admin_request::await_admin_result(admin_client, RD_KAFKA_EVENT_DESCRIBECLUSTER_RESULT,
        [&](rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            rd_kafka_DescribeCluster(admin_client, options, queue);
        }));
    // The result, its nodes and their texts belong to the event, so event must live until
    // everything has been copied into the description.
    auto const* result = rd_kafka_event_DescribeCluster_result(event.get());
    ClusterDescription description;
    if (char const* id = rd_kafka_DescribeCluster_result_cluster_id(result))
        description.kafka_cluster_id = id;
    std::size_t count = 0;
    auto const** nodes = rd_kafka_DescribeCluster_result_nodes(result, &count);
    for (std::size_t i = 0; i < count; ++i) {
        char const* host = rd_kafka_Node_host(nodes[i]);
        char const* rack = rd_kafka_Node_rack(nodes[i]);
        description.brokers.push_back(BrokerInfo {
            .id = rd_kafka_Node_id(nodes[i]),
            .host = host ? host : "",
            .port = rd_kafka_Node_port(nodes[i]),
            .rack = rack && *rack ? std::optional<std::string>(rack) : std::nullopt,
        });
    }
    auto const* controller = rd_kafka_DescribeCluster_result_controller(result);
    // The first broker listed is the one asked for its configuration, so an empty list has to be
    // ruled out before front().
    if (controller && !description.brokers.empty()) {
        auto reported = rd_kafka_Node_id(controller);
        description.controller_id
            = known_controller(learn_controller_facts(admin_client, memory, description.brokers.front().id), reported);
    }
    for (auto& broker : description.brokers)
        broker.is_controller = description.controller_id == broker.id;
    return description;
}

std::vector<std::int32_t> broker_ids(std::vector<BrokerInfo> const& brokers)
{
    std::vector<std::int32_t> ids;
    ids.reserve(brokers.size());
    for (auto const& broker : brokers)
        ids.push_back(broker.id);
    return ids;
}

namespace {

// What describe() gathers. metadata is set when it was asked for or when the fallback needed it,
// and is otherwise empty.
struct Described {
    ClusterDescription description;
    std::vector<std::int32_t> missing;
    std::optional<connection::Metadata> metadata;
};

// DescribeCluster, or the metadata's brokers (no racks, no controller) from a
// broker too old to answer it; the metadata is asked for only when wanted.
Result<Described, std::string> describe(KafkaConnectionManager& connections, std::string const& cluster_id,
    bool with_metadata, std::string_view metadata_prefix)
{
    auto memory = connections.cluster_memory(cluster_id);
    auto admin_client = connections.get_admin_client(cluster_id);
    if (!memory || !admin_client)
        return connection::not_connected_text(cluster_id);
    // A failure here is not returned; it only leads to the metadata below. If that fails too, the
    // caller sees the metadata's error.
    auto described = describe_cluster(admin_client.value().get(), *memory);

    Described answer;
    if (with_metadata || !described) {
        auto metadata = TRY(connections.with_consumer(cluster_id,
            [&](rd_kafka_t* consumer) -> Result<connection::Metadata, std::string> {
                auto metadata = connection::fetch_all_metadata(consumer, connection::metadata_timeout);
                if (!metadata)
                    return std::string(metadata_prefix) + metadata.error();
                // Done inside the callback because reading the cluster identity needs the
                // consumer, which is at hand only here.
                if (!described)
                    answer.description = description_from_metadata(consumer, *metadata.value());
                // Moved out of the callback, so the metadata can still be read after with_consumer
                // has returned.
                return std::move(metadata).value();
            }));
        answer.metadata = std::move(metadata);
    }
    if (described)
        answer.description = std::move(described).value();
    // Runs after either source has filled the description, so the memory hears of the brokers
    // whichever way they were found.
    answer.missing = memory->note_brokers(broker_ids(answer.description.brokers));
    return answer;
}

}

// Gives nothing both when the cluster cannot be asked and when its controller is unknown; a caller
// cannot tell these apart. There is no fallback here, since the metadata path yields no
// controller.
std::optional<std::int32_t> connection_controller(KafkaConnectionManager& connections, std::string const& cluster_id)
{
    auto memory = connections.cluster_memory(cluster_id);
    auto admin_client = connections.get_admin_client(cluster_id);
    if (!memory || !admin_client)
        return std::nullopt;
    auto described = describe_cluster(admin_client.value().get(), *memory);
    return described ? described->controller_id : std::nullopt;
}

Result<ListBrokersResponse, std::string> list_brokers(KafkaConnectionManager& connections, std::string const& cluster_id)
{
    auto described = TRY(describe(connections, cluster_id, false, "Failed to fetch cluster metadata: "));
    return ListBrokersResponse {
        .brokers = std::move(described.description.brokers),
        .controller_id = described.description.controller_id,
        .missing_brokers = std::move(described.missing),
    };
}

Result<ClusterInfoResponse, std::string> get_cluster_info(KafkaConnectionManager& connections,
    std::string const& cluster_id)
{
    auto described = TRY(describe(connections, cluster_id, true, "Failed to get metadata: "));
    // Metadata was asked for with true, so describe() has either set it or returned its error, and
    // the optional can be read without a test.
    auto const& metadata = **described.metadata;
    auto health = count_partition_health(metadata);
    return ClusterInfoResponse {
        .cluster_id = std::move(described.description.kafka_cluster_id),
        .controller_id = described.description.controller_id,
        .brokers = std::move(described.description.brokers),
        .topic_count = static_cast<std::uint64_t>(std::max(metadata.topic_cnt, 0)),
        .total_partitions = health.total,
        .under_replicated_partitions = health.under_replicated,
        .missing_brokers = std::move(described.missing),
        .offline_partitions = health.offline,
    };
}

Result<HealthCheckResponse, std::string> check_health(KafkaConnectionManager& connections,
    std::string const& cluster_id, std::chrono::milliseconds timeout)
{
    auto memory = connections.cluster_memory(cluster_id);
    HealthCheckResponse response { .cluster_id = cluster_id };
    // A failed metadata request ends the function with its error, so an unreachable cluster gives
    // no response at all, rather than one with healthy set to false.
    TRY(connections.with_consumer(cluster_id, [&](rd_kafka_t* consumer) -> Result<void, std::string> {
        auto metadata = connection::fetch_all_metadata(consumer, timeout);
        if (!metadata)
            return "Health check failed: " + metadata.error();
        std::vector<std::int32_t> present;
        for (int i = 0; i < metadata.value()->broker_cnt; ++i)
            present.push_back(metadata.value()->brokers[i].id);
        // Without a memory there is nothing to compare with, and missing_brokers stays empty.
        if (memory)
            response.missing_brokers = memory->note_brokers(present);
        auto health = count_partition_health(*metadata.value());
        response.offline_partitions = health.offline;
        response.under_replicated_partitions = health.under_replicated;
        return {};
    }));
    // One flaw is enough: a single partition with 2 of its 3 replicas in sync makes the cluster
    // unhealthy, even with all brokers present.
    response.healthy
        = response.missing_brokers.empty() && response.offline_partitions == 0 && response.under_replicated_partitions == 0;
    return response;
}

}
