#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <librdkafka/rdkafka.h>

#include "admin_request.h"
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

// The value of the first "inter.broker.protocol.version" entry; none when no
// entry has that name or it carries no value.
std::optional<std::string> find_protocol_version(std::vector<topics::DescribedConfigEntry> const&);

// One entry of the group listing (ListConsumerGroups).
struct GroupListing {
    std::string group_id;
    std::string state;
    // On the consumer group protocol (KIP-848), which only its own
    // description (ConsumerGroupDescribe) describes.
    bool is_consumer_protocol { false };
};

// What a group's description tells its listing row.
struct DescribedCount {
    std::string state;
    std::uint64_t member_count { 0 };
    // Described by ConsumerGroupDescribe rather than DescribeGroups.
    bool is_consumer_protocol { false };
};

// One member of a group description (DescribeConsumerGroups).
struct GroupMemberDescription {
    std::string member_id;
    std::string client_id;
    std::string client_host;
    std::vector<TopicPartitionAssignment> assignments;
};

// A group's lag: the sum of the partitions whose lag is known, and whether
// that is every partition. No partition known at all is no total.
struct LagTotal {
    std::optional<std::int64_t> total { 0 };
    bool complete { true };
};
// The lag of a group whose committed offsets could not be read.
inline constexpr LagTotal unknown_lag { std::nullopt, false };

// member_count is none when the group's description could not be read.
ConsumerGroup convert_group(GroupListing const&, std::optional<std::uint64_t> member_count, LagTotal const&);
// The listing row of a group with the description's state and member count,
// unless the group is on the consumer group protocol and the description a
// classic one, which has it Dead without members: then, as without a
// description, the listing's state holds and the member count is unknown.
ConsumerGroup listed_group(GroupListing, std::optional<DescribedCount> const&, LagTotal const&);
ConsumerGroupMember convert_group_member(GroupMemberDescription);

// One offset a group has committed.
struct CommittedOffset {
    std::string topic;
    std::int32_t partition { 0 };
    std::int64_t offset { 0 };
};

// An unknown log end (its partition's leader did not answer) is an unknown lag.
ConsumerGroupOffset offset_with_lag(CommittedOffset const&, std::optional<std::int64_t> log_end_offset);
// The sum of the partitions' lags; a partition without a committed offset has
// no entry and adds nothing.
LagTotal total_lag(std::vector<ConsumerGroupOffset> const&);
// One entry per topic, in name order, its partitions in ascending order.
std::vector<TopicPartitionAssignment> assignments_by_topic(rd_kafka_topic_partition_list_t const*);
// The distinct topics of the members' assignments, in name order.
std::vector<std::string> subscribed_topics(std::vector<ConsumerGroupMember> const&);

// How a group's description failed: refused by the authorizer, not described
// by its coordinator (unknown to it, or not a consumer group), or anything
// else (a lost or stale coordinator, a time-out).
enum class DescribeFailure { Refused, NotFound, Other };
DescribeFailure describe_failure_kind(rd_kafka_resp_err_t);
struct GroupReadError {
    DescribeFailure kind { DescribeFailure::Other };
    std::string text;
};

// Each group's committed offsets with the log end and lag of their partitions
// (a partition whose log end did not answer has an unknown lag), or why its
// commits could not be read, kept to that group.
std::vector<Result<std::vector<ConsumerGroupOffset>, GroupReadError>> read_group_offsets(rd_kafka_t* admin_client,
    std::vector<std::string> const& group_ids, admin_request::RequestWindow const& window);

// Every group the brokers list, each with its member count and total lag: its
// committed offsets (ListConsumerGroupOffsets) against the partitions' high
// watermarks. The groups are read a bounded number at a time, each request
// with its own time-out; a group that cannot be read keeps its row with the
// numbers unknown.
Result<ListConsumerGroupsResponse> list_consumer_groups_multi(KafkaConnectionManager&, std::string const& cluster_id,
    admin_request::RequestWindow const& window = {});
// The group's state, coordinator and members with their assignments
// (DescribeConsumerGroups) and its offsets and lag as in the listing.
Result<ConsumerGroupDetails> get_consumer_group_details_multi(KafkaConnectionManager&,
    std::string const& cluster_id, std::string const& group_id);

}
