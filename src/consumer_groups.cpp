#include "consumer_groups.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "admin_request.h"
#include "kafka_handles.h"

namespace ovrel::consumer_groups {

namespace {

// The blocking group listing; a name restricts it to that one group.
Result<GroupList, std::string> list_groups(rd_kafka_t* consumer, char const* group_name)
{
    rd_kafka_group_list const* raw_list = nullptr;
    auto error = rd_kafka_list_groups(consumer, group_name, &raw_list,
        static_cast<int>(connection::group_listing_timeout.count()));
    // A partial answer comes with a list that still has to be released.
    GroupList list(raw_list);
    if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
        return std::string(rd_kafka_err2str(error));
    return list;
}

}

BrokerInfo convert_broker(rd_kafka_metadata_broker_t const& broker, std::int32_t controller_id)
{
    return BrokerInfo {
        .id = broker.id,
        .host = broker.host ? broker.host : "",
        .port = broker.port,
        .rack = std::nullopt,
        .is_controller = broker.id == controller_id,
    };
}

ListBrokersResponse broker_list_from_metadata(rd_kafka_metadata_t const& metadata, std::int32_t controller_id)
{
    ListBrokersResponse response;
    response.controller_id = controller_id;
    for (int i = 0; i < metadata.broker_cnt; ++i)
        response.brokers.push_back(convert_broker(metadata.brokers[i], controller_id));
    return response;
}

ClusterInfoResponse cluster_info_from_metadata(rd_kafka_metadata_t const& metadata,
    connection::ClusterIdentity const& identity)
{
    ClusterInfoResponse response;
    response.cluster_id = identity.kafka_cluster_id;
    response.controller_id = identity.controller_id;
    response.brokers = broker_list_from_metadata(metadata, identity.controller_id).brokers;
    response.topic_count = static_cast<std::uint64_t>(metadata.topic_cnt);
    for (int t = 0; t < metadata.topic_cnt; ++t) {
        auto const& topic = metadata.topics[t];
        response.total_partitions += static_cast<std::uint64_t>(topic.partition_cnt);
        for (int p = 0; p < topic.partition_cnt; ++p) {
            if (topic.partitions[p].isr_cnt < topic.partitions[p].replica_cnt)
                ++response.under_replicated_partitions;
        }
    }
    return response;
}

Result<ListBrokersResponse, std::string> list_brokers_multi(KafkaConnectionManager& connections,
    std::string const& cluster_id)
{
    return connections.with_consumer(cluster_id, [](rd_kafka_t* consumer) -> Result<ListBrokersResponse, std::string> {
        auto metadata = connection::fetch_all_metadata(consumer, connection::metadata_timeout);
        if (!metadata)
            return "Failed to fetch cluster metadata: " + metadata.error();
        auto identity = connection::cluster_identity(consumer);
        return broker_list_from_metadata(*metadata.value(), identity.controller_id);
    });
}

Result<ClusterInfoResponse, std::string> get_cluster_info_multi(KafkaConnectionManager& connections,
    std::string const& cluster_id)
{
    return connections.with_consumer(cluster_id, [&](rd_kafka_t* consumer) -> Result<ClusterInfoResponse, std::string> {
        auto metadata = connection::fetch_all_metadata(consumer, connection::metadata_timeout);
        if (!metadata)
            return "Failed to get metadata: " + metadata.error();
        return cluster_info_from_metadata(
            *metadata.value(), connection::cluster_identity(consumer));
    });
}

std::optional<std::string> find_protocol_version(std::vector<topics::DescribedConfigEntry> const& entries)
{
    for (auto const& entry : entries) {
        if (entry.name == "inter.broker.protocol.version")
            return entry.value;
    }
    return std::nullopt;
}

ConsumerGroup convert_group(rd_kafka_group_info const& group, std::int64_t total_lag)
{
    return ConsumerGroup {
        .group_id = group.group ? group.group : "",
        .state = group.state ? group.state : "",
        .member_count = static_cast<std::uint64_t>(group.member_cnt),
        .total_lag = total_lag,
    };
}

ConsumerGroupMember convert_group_member(rd_kafka_group_member_info const& member,
    std::vector<TopicPartitionAssignment> assignments)
{
    return ConsumerGroupMember {
        .member_id = member.member_id ? member.member_id : "",
        .client_id = member.client_id ? member.client_id : "",
        .client_host = member.client_host ? member.client_host : "",
        .assignments = std::move(assignments),
    };
}

ConsumerGroupOffset offset_with_lag(CommittedOffset const& committed, std::int64_t log_end_offset)
{
    return ConsumerGroupOffset {
        .topic = committed.topic,
        .partition = committed.partition,
        .committed_offset = committed.offset,
        .log_end_offset = log_end_offset,
        // A committed offset past the log end (a truncated log) is no lag.
        .lag = std::max<std::int64_t>(0, log_end_offset - committed.offset),
    };
}

std::int64_t total_lag(std::vector<ConsumerGroupOffset> const& offsets)
{
    std::int64_t total = 0;
    for (auto const& offset : offsets)
        total += offset.lag;
    return total;
}

std::vector<TopicPartitionAssignment> assignments_by_topic(rd_kafka_topic_partition_list_t const* partitions)
{
    std::map<std::string, std::vector<std::int32_t>> by_topic;
    for (int i = 0; partitions && i < partitions->cnt; ++i)
        by_topic[partitions->elems[i].topic].push_back(partitions->elems[i].partition);
    std::vector<TopicPartitionAssignment> assignments;
    for (auto& [topic, numbers] : by_topic) {
        std::ranges::sort(numbers);
        assignments.push_back(TopicPartitionAssignment { .topic = topic, .partitions = std::move(numbers) });
    }
    return assignments;
}

std::vector<std::string> subscribed_topics(std::vector<ConsumerGroupMember> const& members)
{
    std::set<std::string> topics;
    for (auto const& member : members) {
        for (auto const& assignment : member.assignments)
            topics.insert(assignment.topic);
    }
    return { topics.begin(), topics.end() };
}

namespace {

using TopicPartition = std::pair<std::string, std::int32_t>;

// The committed offsets of one group's ListConsumerGroupOffsets result, by
// topic and partition. A partition without a commit is not among them.
Result<std::vector<CommittedOffset>, std::string> committed_offsets_of(rd_kafka_event_t* event)
{
    std::size_t group_count = 0;
    auto const** groups = rd_kafka_ListConsumerGroupOffsets_result_groups(
        rd_kafka_event_ListConsumerGroupOffsets_result(event), &group_count);
    std::vector<CommittedOffset> committed;
    for (std::size_t g = 0; g < group_count; ++g) {
        if (auto const* error = rd_kafka_group_result_error(groups[g]))
            return std::string(rd_kafka_error_string(error));
        auto const* partitions = rd_kafka_group_result_partitions(groups[g]);
        for (int i = 0; partitions && i < partitions->cnt; ++i) {
            auto const& partition = partitions->elems[i];
            if (partition.err != RD_KAFKA_RESP_ERR_NO_ERROR)
                return std::string(rd_kafka_err2str(partition.err));
            if (partition.offset >= 0)
                committed.push_back(CommittedOffset { partition.topic, partition.partition, partition.offset });
        }
    }
    std::ranges::sort(committed, {}, [](CommittedOffset const& offset) {
        return std::tie(offset.topic, offset.partition);
    });
    return committed;
}

// Every group's committed offsets, one ListConsumerGroupOffsets request per
// group (librdkafka takes one group a request), all sent at once.
Result<std::vector<std::vector<CommittedOffset>>, std::string> list_committed_offsets(rd_kafka_t* admin_client,
    std::vector<std::string> const& group_ids)
{
    std::vector<GroupOffsetsRequest> requests;
    for (auto const& group_id : group_ids)
        requests.emplace_back(rd_kafka_ListConsumerGroupOffsets_new(group_id.c_str(), nullptr));
    auto events = TRY(admin_request::await_admin_results(admin_client, RD_KAFKA_EVENT_LISTCONSUMERGROUPOFFSETS_RESULT,
        requests.size(), [&](std::size_t i, rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            rd_kafka_ListConsumerGroupOffsets_t* one[] = { requests[i].get() };
            rd_kafka_ListConsumerGroupOffsets(admin_client, one, 1, options, queue);
        }));
    std::vector<std::vector<CommittedOffset>> committed;
    committed.reserve(events.size());
    for (auto const& event : events)
        committed.push_back(TRY(committed_offsets_of(event.get())));
    return committed;
}

// The high watermarks of the partitions, from one ListOffsets request.
Result<std::map<TopicPartition, std::int64_t>, std::string> list_log_end_offsets(rd_kafka_t* admin_client,
    std::set<TopicPartition> const& partitions)
{
    std::map<TopicPartition, std::int64_t> log_ends;
    if (partitions.empty())
        return log_ends;
    PartitionList request(
        rd_kafka_topic_partition_list_new(static_cast<int>(partitions.size())));
    for (auto const& [topic, partition] : partitions)
        rd_kafka_topic_partition_list_add(request.get(), topic.c_str(), partition)->offset = RD_KAFKA_OFFSET_SPEC_LATEST;
    auto event = TRY(admin_request::await_admin_result(admin_client, RD_KAFKA_EVENT_LISTOFFSETS_RESULT,
        [&](rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            rd_kafka_ListOffsets(admin_client, request.get(), options, queue);
        }));
    std::size_t count = 0;
    auto const** infos = rd_kafka_ListOffsets_result_infos(rd_kafka_event_ListOffsets_result(event.get()), &count);
    for (std::size_t i = 0; i < count; ++i) {
        auto const* partition = rd_kafka_ListOffsetsResultInfo_topic_partition(infos[i]);
        if (partition->err != RD_KAFKA_RESP_ERR_NO_ERROR)
            return std::string(rd_kafka_err2str(partition->err));
        log_ends[{ partition->topic, partition->partition }] = partition->offset;
    }
    return log_ends;
}

// Each group's committed offsets with the log end and lag of their partitions.
Result<std::vector<std::vector<ConsumerGroupOffset>>, std::string> group_offsets(rd_kafka_t* admin_client,
    std::vector<std::string> const& group_ids)
{
    auto committed = TRY(list_committed_offsets(admin_client, group_ids));
    std::set<TopicPartition> partitions;
    for (auto const& group : committed) {
        for (auto const& offset : group)
            partitions.emplace(offset.topic, offset.partition);
    }
    auto log_ends = TRY(list_log_end_offsets(admin_client, partitions));
    std::vector<std::vector<ConsumerGroupOffset>> offsets(committed.size());
    for (std::size_t g = 0; g < committed.size(); ++g) {
        for (auto const& offset : committed[g]) {
            auto log_end = log_ends.find({ offset.topic, offset.partition });
            if (log_end == log_ends.end())
                return std::string(rd_kafka_err2str(RD_KAFKA_RESP_ERR_UNKNOWN_TOPIC_OR_PART));
            offsets[g].push_back(offset_with_lag(offset, log_end->second));
        }
    }
    return offsets;
}

struct GroupDescription {
    std::int32_t coordinator_id { -1 };
    std::map<std::string, std::vector<TopicPartitionAssignment>> assignments_by_member;
};

// The coordinator and the members' assignments, from DescribeConsumerGroups.
Result<GroupDescription, std::string> describe_group(rd_kafka_t* admin_client, std::string const& group_id)
{
    auto event = TRY(admin_request::await_admin_result(admin_client, RD_KAFKA_EVENT_DESCRIBECONSUMERGROUPS_RESULT,
        [&](rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            char const* groups[] = { group_id.c_str() };
            rd_kafka_DescribeConsumerGroups(admin_client, groups, 1, options, queue);
        }));
    std::size_t group_count = 0;
    auto const** groups = rd_kafka_DescribeConsumerGroups_result_groups(
        rd_kafka_event_DescribeConsumerGroups_result(event.get()), &group_count);
    GroupDescription description;
    for (std::size_t g = 0; g < group_count; ++g) {
        if (auto const* error = rd_kafka_ConsumerGroupDescription_error(groups[g]))
            return std::string(rd_kafka_error_string(error));
        if (auto const* coordinator = rd_kafka_ConsumerGroupDescription_coordinator(groups[g]))
            description.coordinator_id = rd_kafka_Node_id(coordinator);
        for (std::size_t m = 0; m < rd_kafka_ConsumerGroupDescription_member_count(groups[g]); ++m) {
            auto const* member = rd_kafka_ConsumerGroupDescription_member(groups[g], m);
            auto const* assignment = rd_kafka_MemberDescription_assignment(member);
            description.assignments_by_member[rd_kafka_MemberDescription_consumer_id(member)]
                = assignments_by_topic(assignment ? rd_kafka_MemberAssignment_partitions(assignment) : nullptr);
        }
    }
    return description;
}

}

Result<ListConsumerGroupsResponse, std::string> list_consumer_groups_multi(KafkaConnectionManager& connections,
    std::string const& cluster_id)
{
    return connections.with_consumer(cluster_id,
        [&](rd_kafka_t* consumer) -> Result<ListConsumerGroupsResponse, std::string> {
            auto failed = [](std::string const& text) { return "Failed to list consumer groups: " + text; };
            auto list = list_groups(consumer, nullptr);
            if (!list)
                return failed(list.error());
            auto admin_client = TRY(connections.get_admin_client(cluster_id));
            std::vector<std::string> group_ids;
            for (int i = 0; i < list.value()->group_cnt; ++i)
                group_ids.emplace_back(list.value()->groups[i].group ? list.value()->groups[i].group : "");
            auto offsets = group_offsets(admin_client.get(), group_ids);
            if (!offsets)
                return failed(offsets.error());
            ListConsumerGroupsResponse response;
            for (int i = 0; i < list.value()->group_cnt; ++i)
                response.groups.push_back(convert_group(list.value()->groups[i], total_lag(offsets.value()[i])));
            return response;
        });
}

Result<ConsumerGroupDetails, std::string> get_consumer_group_details_multi(KafkaConnectionManager& connections,
    std::string const& cluster_id, std::string const& group_id)
{
    return connections.with_consumer(cluster_id,
        [&](rd_kafka_t* consumer) -> Result<ConsumerGroupDetails, std::string> {
            auto failed = [](std::string const& text) { return "Failed to fetch consumer group: " + text; };
            auto list = list_groups(consumer, group_id.c_str());
            if (!list)
                return failed(list.error());
            if (list.value()->group_cnt == 0)
                return "Consumer group '" + group_id + "' not found";
            auto admin_client = TRY(connections.get_admin_client(cluster_id));
            auto description = describe_group(admin_client.get(), group_id);
            if (!description)
                return failed(description.error());
            auto offsets = group_offsets(admin_client.get(), { group_id });
            if (!offsets)
                return failed(offsets.error());

            // The listing is already restricted to the name.
            auto const& group = list.value()->groups[0];
            ConsumerGroupDetails details;
            details.group_id = group.group ? group.group : "";
            details.state = group.state ? group.state : "";
            details.protocol_type = group.protocol_type ? group.protocol_type : "";
            details.protocol = group.protocol ? group.protocol : "";
            details.coordinator_id = description->coordinator_id;
            for (int i = 0; i < group.member_cnt; ++i) {
                auto const& member = group.members[i];
                auto assigned = description->assignments_by_member.find(member.member_id ? member.member_id : "");
                details.members.push_back(convert_group_member(member,
                    assigned == description->assignments_by_member.end() ? std::vector<TopicPartitionAssignment> {}
                                                                         : assigned->second));
            }
            details.subscribed_topics = subscribed_topics(details.members);
            details.total_lag = total_lag(offsets.value().front());
            details.offsets = std::move(offsets.value().front());
            return details;
        });
}

}
