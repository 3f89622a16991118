#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <librdkafka/rdkafka.h>

#include "connection.h"
#include "topics.h"
#include "types.h"

namespace ovrel::brokers {

// Offline partitions have no leader; under-replicated ones fewer in-sync
// replicas than replicas.
struct PartitionHealth {
    std::uint64_t total { 0 };
    std::uint64_t offline { 0 };
    std::uint64_t under_replicated { 0 };
};
PartitionHealth count_partition_health(rd_kafka_metadata_t const&);

// What a broker's configuration says of the controller: a broker with process
// roles runs on KRaft (and a quorum of one voter, "1@host:9093", has that
// voter as its leader), one with a ZooKeeper address does not; neither says nothing.
std::optional<connection::ControllerFacts> read_controller_facts(std::vector<topics::DescribedConfigEntry> const&);

// The controller worth naming. KRaft brokers answer a random live broker as
// the controller, never the quorum's leader, so a KRaft cluster has one only
// when its quorum has a single voter; a ZooKeeper cluster the one reported.
std::optional<std::int32_t> known_controller(std::optional<connection::ControllerFacts> const&, std::int32_t reported);

// The brokers (with their racks) and the controller, as one DescribeCluster
// answers them; every view takes both from here.
struct ClusterDescription {
    std::string kafka_cluster_id {};
    std::vector<BrokerInfo> brokers {};
    std::optional<std::int32_t> controller_id {};
};
Result<ClusterDescription, std::string> describe_cluster(rd_kafka_t* admin_client, connection::ClusterMemory&);

std::vector<std::int32_t> broker_ids(std::vector<BrokerInfo> const&);

// The controller of a connected cluster as every view names it; unknown when
// the cluster does not tell or the request fails.
std::optional<std::int32_t> connection_controller(KafkaConnectionManager&, std::string const& cluster_id);

Result<ListBrokersResponse, std::string> list_brokers(KafkaConnectionManager&, std::string const& cluster_id);

// The description above with the topic and partition counts of one metadata answer.
Result<ClusterInfoResponse, std::string> get_cluster_info(KafkaConnectionManager&, std::string const& cluster_id);

// The brokers missing since earlier answers of this connection and the
// partition counts, from one metadata answer; healthy only when nothing is
// missing, offline or under-replicated.
Result<HealthCheckResponse, std::string> check_health(KafkaConnectionManager&, std::string const& cluster_id,
    std::chrono::milliseconds timeout);

}
