#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <librdkafka/rdkafka.h>

#include "connection.h"
#include "error.h"
#include "topics.h"
#include "types.h"

namespace ovrel::consumer_groups {

// isController marks the cluster's controller.
BrokerInfo convert_broker(rd_kafka_metadata_broker_t const&, std::int32_t controller_id);

ListBrokersResponse broker_list_from_metadata(rd_kafka_metadata_t const&, std::int32_t controller_id);
// Counts every topic of the answer, internal ones among them. The cluster id
// is Kafka's own, not the id of the saved cluster.
ClusterInfoResponse cluster_info_from_metadata(rd_kafka_metadata_t const&, connection::ClusterIdentity const&);

// The broker list from one metadata request for all topics.
Result<ListBrokersResponse, std::string> list_brokers_multi(KafkaConnectionManager&, std::string const& cluster_id);

// The brokers and the topic, partition and under-replicated counts of one
// metadata answer.
Result<ClusterInfoResponse, std::string> get_cluster_info_multi(KafkaConnectionManager&,
    std::string const& cluster_id);

// The value of the first "inter.broker.protocol.version" entry; none when no
// entry has that name or it carries no value.
std::optional<std::string> find_protocol_version(std::vector<topics::DescribedConfigEntry> const&);

ConsumerGroup convert_group(rd_kafka_group_info const&, std::int64_t total_lag);
ConsumerGroupMember convert_group_member(rd_kafka_group_member_info const&,
    std::vector<TopicPartitionAssignment> assignments);

// One offset a group has committed.
struct CommittedOffset {
    std::string topic;
    std::int32_t partition { 0 };
    std::int64_t offset { 0 };
};

ConsumerGroupOffset offset_with_lag(CommittedOffset const&, std::int64_t log_end_offset);
// The sum of the partitions' lags; a partition without a committed offset has
// no entry and adds nothing.
std::int64_t total_lag(std::vector<ConsumerGroupOffset> const&);
// One entry per topic, in name order, its partitions in ascending order.
std::vector<TopicPartitionAssignment> assignments_by_topic(rd_kafka_topic_partition_list_t const*);
// The distinct topics of the members' assignments, in name order.
std::vector<std::string> subscribed_topics(std::vector<ConsumerGroupMember> const&);

// Every group with its total lag: its committed offsets (ListConsumerGroupOffsets)
// against the partitions' high watermarks.
Result<ListConsumerGroupsResponse, std::string> list_consumer_groups_multi(KafkaConnectionManager&,
    std::string const& cluster_id);
// The group's listing entry with its coordinator and the members' assignments
// (DescribeConsumerGroups) and its offsets and lag as in the listing.
Result<ConsumerGroupDetails, std::string> get_consumer_group_details_multi(KafkaConnectionManager&,
    std::string const& cluster_id, std::string const& group_id);

}
