/*
 * Answers a client's questions about one Kafka cluster's brokers and consumer groups through
 * librdkafka. The conversions at the top work on data already fetched and send nothing; below
 * them, helpers send windowed admin requests and turn the events into plain values or a
 * GroupReadError. The two entry points at the end combine these: list the groups, describe them,
 * read committed offsets, then log ends, and derive lag. Results travel in vectors parallel to the
 * group ids that were asked for, so their order has to be kept. What one group or partition fails
 * to deliver mostly shows as unknown lag or member count instead of failing the whole answer.
 */
#include "consumer_groups.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <set>
#include <tuple>

#include "admin_request.h"
#include "kafka_handles.h"

namespace ovrel::consumer_groups {

// Cluster metadata carries no rack for a broker, so that field stays unset. A null host becomes an
// empty string, because building a std::string from a null pointer is undefined.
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

// The controller's id comes from the caller, since the metadata struct has no field for it. If no
// broker has that id, no entry is marked as controller.
ListBrokersResponse broker_list_from_metadata(rd_kafka_metadata_t const& metadata, std::int32_t controller_id)
{
    ListBrokersResponse response;
    response.controller_id = controller_id;
    for (int i = 0; i < metadata.broker_cnt; ++i)
        response.brokers.push_back(convert_broker(metadata.brokers[i], controller_id));
    return response;
}

// Counts cover just the topics present in the metadata passed in, so the caller has to fetch all
// topics to get cluster-wide totals.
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
            // A partition counts once however many replicas are behind: with 3 replicas, an
            // in-sync count of 2 and one of 1 each add one.
            if (topic.partitions[p].isr_cnt < topic.partitions[p].replica_cnt)
                ++response.under_replicated_partitions;
        }
    }
    return response;
}

// The first entry of that name wins; without one the version is reported as unknown.
std::optional<std::string> find_protocol_version(std::vector<topics::DescribedConfigEntry> const& entries)
{
    for (auto const& entry : entries) {
        if (entry.name == "inter.broker.protocol.version")
            return entry.value;
    }
    return std::nullopt;
}

// The lag_complete field is written only when it has something to warn about: it is absent for a
// complete total and false for a partial or unknown one, never true.
ConsumerGroup convert_group(GroupListing const& group, std::optional<std::uint64_t> member_count, LagTotal const& lag)
{
    return ConsumerGroup {
        .group_id = group.group_id,
        .state = group.state,
        .member_count = member_count,
        .total_lag = lag.total,
        .lag_complete = lag.complete ? std::nullopt : std::optional(false),
    };
}

// Starts from the state in the listing and lets a description replace it. The group is taken by
// value because its state may be overwritten here before the conversion.
ConsumerGroup listed_group(GroupListing group, std::optional<DescribedCount> const& description, LagTotal const& lag)
{
    std::optional<std::uint64_t> member_count;
    // A group listed as being on the consumer protocol accepts only a description that came from
    // that protocol. A classic answer about such a group is passed over: the listed state stays
    // and the member count remains unknown. For a group not listed that way, either kind of
    // description will do.
    if (description && (description->is_consumer_protocol || !group.is_consumer_protocol)) {
        group.state = description->state;
        member_count = description->member_count;
    }
    return convert_group(group, member_count, lag);
}

ConsumerGroupMember convert_group_member(GroupMemberDescription member)
{
    return ConsumerGroupMember {
        .member_id = std::move(member.member_id),
        .client_id = std::move(member.client_id),
        .client_host = std::move(member.client_host),
        .assignments = std::move(member.assignments),
    };
}

// With a commit at 90 and a log end at 100 the lag is 10; with the log end at 80 it is 0. Without
// a log end the lag stays unset, which total_lag reads as unknown and not as zero.
ConsumerGroupOffset offset_with_lag(CommittedOffset const& committed, std::optional<std::int64_t> log_end_offset)
{
    ConsumerGroupOffset offset {
        .topic = committed.topic,
        .partition = committed.partition,
        .committed_offset = committed.offset,
        .log_end_offset = log_end_offset,
        .lag = std::nullopt,
    };
    // A committed offset past the log end (a truncated log) is no lag.
    if (log_end_offset)
        offset.lag = std::max<std::int64_t>(0, *log_end_offset - committed.offset);
    return offset;
}

// Sums the lags that are known and tells whether that was all of them. Lags of 5, unknown and 7
// give 12 marked incomplete; if every lag is unknown there is no total at all, so that it can't be
// mistaken for zero.
LagTotal total_lag(std::vector<ConsumerGroupOffset> const& offsets)
{
    std::int64_t total = 0;
    std::size_t known = 0;
    for (auto const& offset : offsets) {
        if (offset.lag) {
            total += *offset.lag;
            ++known;
        }
    }
    // No offsets at all also lands here, as 0 equals 0: a group without commits has a complete lag
    // of 0.
    if (known == offsets.size())
        return { total, true };
    return { known ? std::optional(total) : std::nullopt, false };
}

// Groups a flat partition list by topic, with topics in name order and partitions ascending, so
// the result doesn't depend on the order librdkafka gave. The entries b/2, a/1, b/0 become a: [1]
// and b: [0, 2]. A null list gives an empty result.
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

// Built from what the members are assigned, not from their subscriptions: a topic of which no
// member holds a partition is not in the result. The set removes duplicates and sorts by name.
std::vector<std::string> subscribed_topics(std::vector<ConsumerGroupMember> const& members)
{
    std::set<std::string> topics;
    for (auto const& member : members) {
        for (auto const& assignment : member.assignments)
            topics.insert(assignment.topic);
    }
    return { topics.begin(), topics.end() };
}

// Sorts an error by what the callers do with it. Refused becomes an authorization error in the
// details call, NotFound makes that call consult the listing, and Other leaves open whether the
// group exists, so it must not be taken as proof that the group is gone.
DescribeFailure describe_failure_kind(rd_kafka_resp_err_t error)
{
    switch (error) {
    case RD_KAFKA_RESP_ERR_GROUP_AUTHORIZATION_FAILED:
    case RD_KAFKA_RESP_ERR_TOPIC_AUTHORIZATION_FAILED:
    case RD_KAFKA_RESP_ERR_CLUSTER_AUTHORIZATION_FAILED:
        return DescribeFailure::Refused;
    case RD_KAFKA_RESP_ERR_GROUP_ID_NOT_FOUND:
    // librdkafka's answer for a group of another protocol type (such as
    // Kafka Connect's): the listing still knows it.
    case RD_KAFKA_RESP_ERR__INVALID_ARG:
        return DescribeFailure::NotFound;
    default:
        return DescribeFailure::Other;
    }
}

namespace {

using TopicPartition = std::pair<std::string, std::int32_t>;
using admin_request::RequestWindow;

// The listing goes to every broker at once; one that does not answer in this
// time costs only its own groups (whose coordinator it is).
constexpr std::chrono::milliseconds listing_timeout { 5'000 };

// These names are also compared as text further down, where "Dead" marks a group its coordinator
// may not know.
std::string state_text(rd_kafka_consumer_group_state_t state)
{
    return rd_kafka_consumer_group_state_name(state);
}

// The two vectors can both be filled: some brokers answered and others did not. Only when errors
// is empty does a group's absence from the listing say anything about the group.
struct Listing {
    std::vector<GroupListing> groups;
    // The brokers that did not answer, as librdkafka's texts.
    std::vector<std::string> errors;
};

// Every group the brokers list (one ListGroups request per broker).
Result<Listing, std::string> list_group_listings(rd_kafka_t* admin_client)
{
    // The count of 1 makes this a single admin call, which librdkafka itself spreads over the
    // brokers, so there is one answer to take from the front.
    auto answers = admin_request::await_admin_each(admin_client, RD_KAFKA_EVENT_LISTCONSUMERGROUPS_RESULT, 1,
        RequestWindow { .in_flight = 1, .timeout = listing_timeout, .attempts = 2 },
        [&](std::size_t, rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            rd_kafka_ListConsumerGroups(admin_client, options, queue);
        });
    // The event owns the result and everything reached through it, so it has to stay alive until
    // the ids, states and error texts have been read below.
    auto event = TRY(std::move(answers.front()));
    auto const* result = rd_kafka_event_ListConsumerGroups_result(event.get());
    Listing listing;
    std::size_t count = 0;
    auto const** valid = rd_kafka_ListConsumerGroups_result_valid(result, &count);
    for (std::size_t i = 0; i < count; ++i) {
        listing.groups.push_back(GroupListing {
            .group_id = rd_kafka_ConsumerGroupListing_group_id(valid[i]),
            .state = state_text(rd_kafka_ConsumerGroupListing_state(valid[i])),
            .is_consumer_protocol = rd_kafka_ConsumerGroupListing_type(valid[i]) == RD_KAFKA_CONSUMER_GROUP_TYPE_CONSUMER,
        });
    }
    std::size_t error_count = 0;
    auto const** errors = rd_kafka_ListConsumerGroups_result_errors(result, &error_count);
    for (std::size_t i = 0; i < error_count; ++i)
        listing.errors.emplace_back(rd_kafka_error_string(errors[i]));
    // Partial success is success: with at least one group the broker errors travel along in the
    // listing. With none, an empty list would look like a cluster without groups, so the first
    // error is returned instead.
    if (listing.groups.empty() && !listing.errors.empty())
        return listing.errors.front();
    return listing;
}

// The states and member counts of the classic groups, from librdkafka's group
// listing, which asks each broker once for all of its groups (ListGroups, then
// one DescribeGroups). A broker that does not answer fails it whole: then
// nothing is known from it and the groups are described one by one.
std::map<std::string, DescribedCount> classic_descriptions(rd_kafka_t* consumer)
{
    rd_kafka_group_list const* raw_list = nullptr;
    // A null group name asks for all groups. The list decides what happens next, not the return
    // code: if it stays null the loop below doesn't run and the map comes back empty.
    rd_kafka_list_groups(consumer, nullptr, &raw_list, static_cast<int>(listing_timeout.count()));
    // A partial answer comes with a list that still has to be released.
    GroupList list(raw_list);
    std::map<std::string, DescribedCount> descriptions;
    for (int i = 0; list && i < list->group_cnt; ++i) {
        auto const& group = list->groups[i];
        // Groups with an error or without a name or state are left out, which sends them to the
        // one-by-one description later. The final false records that the entry is a classic one;
        // listed_group relies on it to keep such an entry away from a group on the consumer
        // protocol.
        if (group.err == RD_KAFKA_RESP_ERR_NO_ERROR && group.group && group.state)
            descriptions[group.group] = { group.state, static_cast<std::uint64_t>(group.member_cnt), false };
    }
    return descriptions;
}

// A group description, or why there is none.
struct GroupDescription {
    std::string state;
    std::string protocol;
    bool is_simple { false };
    // From ConsumerGroupDescribe: librdkafka asks it first and falls back to
    // DescribeGroups for a group that is not on that protocol.
    bool is_consumer_protocol { false };
    // Stays -1 when the description names no coordinator.
    std::int32_t coordinator_id { -1 };
    std::vector<GroupMemberDescription> members;
};
using Described = Result<GroupDescription, GroupReadError>;

// Copies one description out of librdkafka's event, which must still be alive during the call. A
// description that carries an error yields only that error, never a half-filled value.
Described read_description(rd_kafka_ConsumerGroupDescription_t const* group)
{
    if (auto const* error = rd_kafka_ConsumerGroupDescription_error(group))
        return GroupReadError { describe_failure_kind(rd_kafka_error_code(error)), rd_kafka_error_string(error) };
    GroupDescription description;
    description.state = state_text(rd_kafka_ConsumerGroupDescription_state(group));
    auto const* protocol = rd_kafka_ConsumerGroupDescription_partition_assignor(group);
    description.protocol = protocol ? protocol : "";
    description.is_simple = rd_kafka_ConsumerGroupDescription_is_simple_consumer_group(group);
    description.is_consumer_protocol
        = rd_kafka_ConsumerGroupDescription_type(group) == RD_KAFKA_CONSUMER_GROUP_TYPE_CONSUMER;
    if (auto const* coordinator = rd_kafka_ConsumerGroupDescription_coordinator(group))
        description.coordinator_id = rd_kafka_Node_id(coordinator);
    for (std::size_t m = 0; m < rd_kafka_ConsumerGroupDescription_member_count(group); ++m) {
        auto const* member = rd_kafka_ConsumerGroupDescription_member(group, m);
        auto const* assignment = rd_kafka_MemberDescription_assignment(member);
        // Absent member texts become empty strings, since a std::string can't be built from null.
        auto text = [](char const* value) { return std::string(value ? value : ""); };
        description.members.push_back(GroupMemberDescription {
            .member_id = text(rd_kafka_MemberDescription_consumer_id(member)),
            .client_id = text(rd_kafka_MemberDescription_client_id(member)),
            .client_host = text(rd_kafka_MemberDescription_host(member)),
            .assignments = assignments_by_topic(assignment ? rd_kafka_MemberAssignment_partitions(assignment) : nullptr),
        });
    }
    return description;
}

// Each describe request names one group, so exactly one description is expected; any other count
// yields null, which the callers have to check. The pointer belongs to the event and must not
// outlive it.
rd_kafka_ConsumerGroupDescription_t const* only_description(rd_kafka_event_t* event)
{
    std::size_t count = 0;
    auto const** groups = rd_kafka_DescribeConsumerGroups_result_groups(
        rd_kafka_event_DescribeConsumerGroups_result(event), &count);
    return count == 1 ? groups[0] : nullptr;
}

// A description that met a stale or unreachable coordinator is asked again.
bool description_needs_retry(rd_kafka_event_t* event)
{
    // An event without its single description is not asked for again here; describe_groups turns
    // it into a failure.
    auto const* group = only_description(event);
    auto const* error = group ? rd_kafka_ConsumerGroupDescription_error(group) : nullptr;
    return error && admin_request::is_retriable(rd_kafka_error_code(error));
}

// Each group's description, one DescribeConsumerGroups request per group.
std::vector<Described> describe_groups(rd_kafka_t* admin_client, std::vector<std::string> const& group_ids,
    RequestWindow const& window)
{
    auto answers = admin_request::await_admin_each(admin_client, RD_KAFKA_EVENT_DESCRIBECONSUMERGROUPS_RESULT,
        group_ids.size(), window,
        [&](std::size_t i, rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            char const* groups[] = { group_ids[i].c_str() };
            rd_kafka_DescribeConsumerGroups(admin_client, groups, 1, options, queue);
        },
        description_needs_retry);
    std::vector<Described> described;
    described.reserve(answers.size());
    for (auto& answer : answers) {
        // The request itself failed, so nothing was learned about the group. The kind is Other so
        // that callers don't conclude that the group is missing.
        if (!answer) {
            described.emplace_back(GroupReadError { DescribeFailure::Other, answer.error() });
            continue;
        }
        auto const* group = only_description(answer->get());
        if (!group)
            described.emplace_back(GroupReadError { DescribeFailure::Other, rd_kafka_err2str(RD_KAFKA_RESP_ERR__FAIL) });
        else
            described.push_back(read_description(group));
    }
    return described;
}

// The committed offsets of one group's ListConsumerGroupOffsets result, by
// topic and partition. A partition without a commit is not among them.
Result<std::vector<CommittedOffset>, GroupReadError> committed_offsets_of(rd_kafka_event_t* event)
{
    std::size_t group_count = 0;
    auto const** groups = rd_kafka_ListConsumerGroupOffsets_result_groups(
        rd_kafka_event_ListConsumerGroupOffsets_result(event), &group_count);
    std::vector<CommittedOffset> committed;
    for (std::size_t g = 0; g < group_count; ++g) {
        if (auto const* error = rd_kafka_group_result_error(groups[g]))
            return GroupReadError { describe_failure_kind(rd_kafka_error_code(error)), rd_kafka_error_string(error) };
        auto const* partitions = rd_kafka_group_result_partitions(groups[g]);
        for (int i = 0; partitions && i < partitions->cnt; ++i) {
            auto const& partition = partitions->elems[i];
            if (partition.err != RD_KAFKA_RESP_ERR_NO_ERROR)
                return GroupReadError { describe_failure_kind(partition.err), rd_kafka_err2str(partition.err) };
            // librdkafka marks a partition without a commit by a negative offset. Letting it
            // through would produce a lag larger than the log; offset 0 is a real commit and is
            // kept.
            if (partition.offset >= 0)
                committed.push_back(CommittedOffset { partition.topic, partition.partition, partition.offset });
        }
    }
    std::ranges::sort(committed, {}, [](CommittedOffset const& offset) {
        return std::tie(offset.topic, offset.partition);
    });
    return committed;
}

using Committed = Result<std::vector<CommittedOffset>, GroupReadError>;

bool offsets_need_retry(rd_kafka_event_t* event)
{
    std::size_t count = 0;
    auto const** groups = rd_kafka_ListConsumerGroupOffsets_result_groups(
        rd_kafka_event_ListConsumerGroupOffsets_result(event), &count);
    for (std::size_t g = 0; g < count; ++g) {
        auto const* error = rd_kafka_group_result_error(groups[g]);
        if (error && admin_request::is_retriable(rd_kafka_error_code(error)))
            return true;
    }
    return false;
}

// Every group's committed offsets, one ListConsumerGroupOffsets request per
// group (librdkafka takes one group a request).
std::vector<Committed> list_committed_offsets(rd_kafka_t* admin_client, std::vector<std::string> const& group_ids,
    RequestWindow const& window)
{
    // Owns the request objects until all answers are in, because the callback below borrows them
    // by index while requests are being sent.
    std::vector<GroupOffsetsRequest> requests;
    // The null partition list asks for all partitions the group has committed offsets for, so they
    // needn't be known beforehand.
    for (auto const& group_id : group_ids)
        requests.emplace_back(rd_kafka_ListConsumerGroupOffsets_new(group_id.c_str(), nullptr));
    auto answers = admin_request::await_admin_each(admin_client, RD_KAFKA_EVENT_LISTCONSUMERGROUPOFFSETS_RESULT,
        requests.size(), window, [&](std::size_t i, rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            rd_kafka_ListConsumerGroupOffsets_t* one[] = { requests[i].get() };
            rd_kafka_ListConsumerGroupOffsets(admin_client, one, 1, options, queue);
        },
        offsets_need_retry);
    // As with the descriptions, each group gets exactly one entry in the order of group_ids;
    // read_group_offsets and its callers depend on that.
    std::vector<Committed> committed;
    committed.reserve(answers.size());
    for (auto const& answer : answers) {
        if (!answer)
            committed.emplace_back(GroupReadError { DescribeFailure::Other, answer.error() });
        else
            committed.push_back(committed_offsets_of(answer->get()));
    }
    return committed;
}

// A leader the client has stale (see admin_request::refresh_topic_metadata).
bool is_stale_leader(rd_kafka_resp_err_t error)
{
    switch (error) {
    case RD_KAFKA_RESP_ERR_FENCED_LEADER_EPOCH:
    case RD_KAFKA_RESP_ERR_UNKNOWN_LEADER_EPOCH:
    case RD_KAFKA_RESP_ERR_NOT_LEADER_OR_FOLLOWER:
    case RD_KAFKA_RESP_ERR_LEADER_NOT_AVAILABLE:
        return true;
    default:
        return false;
    }
}

// The high watermarks of the partitions, one ListOffsets request per topic: a
// partition whose leader does not answer is left out, and a topic that fails
// leaves out only its own partitions. The partitions answered for a leader
// the client has stale come back in stale_leader, when given.
std::map<TopicPartition, std::int64_t> query_log_end_offsets(rd_kafka_t* admin_client,
    std::set<TopicPartition> const& partitions, RequestWindow const& window,
    std::set<TopicPartition>* stale_leader = nullptr)
{
    // Splits the partitions into one list per topic. The set is sorted by topic first, so a
    // topic's partitions are neighbours and a change of name is enough to start a new list: a/0,
    // a/1, b/0 give two requests, the first with two partitions.
    std::vector<PartitionList> requests;
    std::string topic;
    for (auto const& [name, partition] : partitions) {
        if (requests.empty() || name != topic) {
            requests.emplace_back(rd_kafka_topic_partition_list_new(1));
            topic = name;
        }
        // In a ListOffsets request the offset field says which offset is wanted; in the answer the
        // same field holds the offset found.
        rd_kafka_topic_partition_list_add(requests.back().get(), name.c_str(), partition)->offset
            = RD_KAFKA_OFFSET_SPEC_LATEST;
    }
    auto answers = admin_request::await_admin_each(admin_client, RD_KAFKA_EVENT_LISTOFFSETS_RESULT, requests.size(),
        window, [&](std::size_t i, rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            rd_kafka_ListOffsets(admin_client, requests[i].get(), options, queue);
        });
    std::map<TopicPartition, std::int64_t> log_ends;
    for (auto const& answer : answers) {
        if (!answer)
            continue;
        std::size_t count = 0;
        auto const** infos = rd_kafka_ListOffsets_result_infos(rd_kafka_event_ListOffsets_result(answer->get()), &count);
        for (std::size_t i = 0; i < count; ++i) {
            auto const* partition = rd_kafka_ListOffsetsResultInfo_topic_partition(infos[i]);
            // A partition ends up in log_ends or in stale_leader, or in neither if it failed for
            // another reason, but not in both. Absence from the map is how a caller learns that
            // the log end is unknown.
            if (partition->err == RD_KAFKA_RESP_ERR_NO_ERROR && partition->offset >= 0)
                log_ends[{ partition->topic, partition->partition }] = partition->offset;
            else if (stale_leader && is_stale_leader(partition->err))
                stale_leader->emplace(partition->topic, partition->partition);
        }
    }
    return log_ends;
}

// Asks once, and for partitions whose leader was out of date refreshes the metadata and asks a
// second time. There is no third round: what still fails is left out of the map.
std::map<TopicPartition, std::int64_t> list_log_end_offsets(rd_kafka_t* admin_client,
    std::set<TopicPartition> const& partitions, RequestWindow const& window)
{
    std::set<TopicPartition> stale_leader;
    auto log_ends = query_log_end_offsets(admin_client, partitions, window, &stale_leader);
    if (stale_leader.empty())
        return log_ends;
    // Reduces the partitions to their topics, so that a topic with many stale partitions is
    // refreshed once.
    std::set<std::string> topics;
    for (auto const& partition : stale_leader)
        topics.insert(partition.first);
    // The refresh has to come before the second query, which would otherwise go to the same
    // outdated leaders.
    for (auto const& topic : topics)
        admin_request::refresh_topic_metadata(admin_client, topic, window.timeout);
    // Only the stale partitions are asked for again. They have no entry in log_ends yet, so the
    // merge adds their answers without meeting an existing key.
    log_ends.merge(query_log_end_offsets(admin_client, stale_leader, window));
    return log_ends;
}

OvrelError refused(std::string const& prefix, std::string const& text)
{
    return OvrelError::AuthError(prefix + text);
}

}

// Returns one entry per group id, in the same order: either the group's rows with their lag or the
// reason its commits could not be read.
std::vector<Result<std::vector<ConsumerGroupOffset>, GroupReadError>> read_group_offsets(rd_kafka_t* admin_client,
    std::vector<std::string> const& group_ids, RequestWindow const& window)
{
    // Commits are read before log ends on purpose. Consumers keep committing meanwhile, and a log
    // end taken first could lie behind a newer commit, hiding lag that offset_with_lag would then
    // clamp to 0.
    auto committed = list_committed_offsets(admin_client, group_ids, window);
    // One set for all groups: a partition that several groups consume is asked for once and its
    // log end shared among their rows. Groups that failed add nothing.
    std::set<TopicPartition> partitions;
    for (auto const& group : committed) {
        for (auto const& offset : group ? group.value() : std::vector<CommittedOffset> {})
            partitions.emplace(offset.topic, offset.partition);
    }
    auto log_ends = list_log_end_offsets(admin_client, partitions, window);
    std::vector<Result<std::vector<ConsumerGroupOffset>, GroupReadError>> offsets;
    offsets.reserve(committed.size());
    for (auto& group : committed) {
        if (!group) {
            offsets.emplace_back(std::move(group).error());
            continue;
        }
        std::vector<ConsumerGroupOffset> rows;
        for (auto const& offset : group.value()) {
            // A partition without a log end still gets its row, with the committed offset and no
            // lag, and total_lag then marks the group's sum as incomplete.
            auto log_end = log_ends.find({ offset.topic, offset.partition });
            rows.push_back(offset_with_lag(offset,
                log_end == log_ends.end() ? std::nullopt : std::optional(log_end->second)));
        }
        offsets.emplace_back(std::move(rows));
    }
    return offsets;
}

namespace {

// While a group's coordinator moves, every broker may answer the listing
// without that group and without an error. A group this connection listed
// before is asked for by name: one that still exists keeps its row, its lag
// unknown; one its coordinator no longer has is gone.
void add_groups_missed_by_the_listing(connection::ClusterMemory& memory, rd_kafka_t* admin_client,
    std::vector<std::string> const& listed, RequestWindow const& window, ListConsumerGroupsResponse& response)
{
    // Should be reached only with a listing that no broker failed to answer; otherwise groups
    // would be missing merely because their broker was silent.
    auto missing = memory.note_groups(listed);
    auto described = describe_groups(admin_client, missing, window);
    for (std::size_t i = 0; i < missing.size(); ++i) {
        auto const& group = described[i];
        // A classic coordinator describes a group it does not have as Dead without members.
        bool gone = group ? group->state == "Dead" && group->members.empty()
                          : group.error().kind != DescribeFailure::Other;
        // Gone covers Dead without members and also the failure kinds NotFound and Refused. Such a
        // group gets no row and is dropped from the memory, so it isn't asked for by name next
        // time.
        if (gone) {
            memory.forget_group(missing[i]);
        } else if (group) {
            // No offsets were read for this group, hence the unknown lag, while state and member
            // count come from the fresh description.
            response.groups.push_back(convert_group(GroupListing { .group_id = missing[i], .state = group->state },
                group->members.size(), unknown_lag));
        } else {
            // The description failed in a way that settles nothing. The group stays in the memory
            // and the response admits that a group may be missing.
            response.groups_complete = false;
        }
    }
}

}

// Combines three sources for each row: the listing decides which groups appear, a description
// supplies state and member count, and the offsets supply the lag. Only a missing admin client or
// a failed listing fails the call; the other sources merely leave fields unknown.
Result<ListConsumerGroupsResponse> list_consumer_groups_multi(KafkaConnectionManager& connections,
    std::string const& cluster_id, RequestWindow const& window)
{
    auto failed = [](std::string const& text) {
        return OvrelError::ConnectionError("Failed to list consumer groups: " + text);
    };
    auto admin_client = connections.get_admin_client(cluster_id);
    if (!admin_client)
        return OvrelError::ConnectionError(admin_client.error());
    // Both listings wait for every broker: side by side, a broker that does
    // not answer costs its time-out once.
    auto classic_answer = std::async(std::launch::async, [&] {
        // Runs on another thread and uses connections and cluster_id by reference. That holds on
        // the early return below too, because the destructor of a future from std::async waits for
        // its task to finish.
        return connections.with_consumer(cluster_id,
            [](rd_kafka_t* consumer) -> Result<std::map<std::string, DescribedCount>, std::string> {
                return classic_descriptions(consumer);
            });
    });
    auto listing = list_group_listings(admin_client->get());
    if (!listing)
        return failed(listing.error());
    std::vector<std::string> group_ids;
    for (auto const& group : listing->groups)
        group_ids.push_back(group.group_id);
    // The offsets, most of the time, are read while the classic listing is
    // still being answered.
    auto offsets = read_group_offsets(admin_client->get(), group_ids, window);
    auto classic = classic_answer.get();
    // The classic listing describes only classic groups: the others are
    // described one by one (ConsumerGroupDescribe).
    std::vector<std::string> undescribed;
    // Picks the groups the classic answer can't settle: those on the consumer protocol, those it
    // lacks, and all of them if it failed. With g1 classic and answered and g2 on the consumer
    // protocol, only g2 is described.
    for (auto const& group : listing->groups) {
        if (group.is_consumer_protocol || !classic || !classic->contains(group.group_id))
            undescribed.push_back(group.group_id);
    }
    auto described = describe_groups(admin_client->get(), undescribed, window);
    // Moves the classic map out, so this has to stay below the loop that still looks groups up in
    // it.
    std::map<std::string, DescribedCount> descriptions = classic ? std::move(classic.value()) : decltype(descriptions) {};
    // A successful description replaces a classic entry of the same name. A failed one changes
    // nothing, and a group left without any entry keeps its listed state with an unknown member
    // count.
    for (std::size_t i = 0; i < undescribed.size(); ++i) {
        if (described[i]) {
            descriptions[undescribed[i]]
                = { described[i]->state, described[i]->members.size(), described[i]->is_consumer_protocol };
        }
    }

    ListConsumerGroupsResponse response;
    // The index i is valid for offsets as well, because group_ids was filled from this same vector
    // in the same order.
    for (std::size_t i = 0; i < listing->groups.size(); ++i) {
        auto const& group = listing->groups[i];
        auto description = descriptions.find(group.group_id);
        auto lag = offsets[i] ? total_lag(offsets[i].value()) : unknown_lag;
        response.groups.push_back(listed_group(group,
            description == descriptions.end() ? std::nullopt : std::optional(description->second), lag));
    }
    // With a silent broker, absent groups are already explained and the response is just marked
    // incomplete. Only a full listing is compared with the groups seen earlier.
    if (!listing->errors.empty())
        response.groups_complete = false;
    else if (auto memory = connections.cluster_memory(cluster_id))
        add_groups_missed_by_the_listing(*memory, admin_client->get(), group_ids, window, response);
    return response;
}

// Describes the group first and falls back on the listing when the coordinator gives no clear sign
// that it exists. Lag problems don't fail the call, whereas a refused or failed description does.
Result<ConsumerGroupDetails> get_consumer_group_details_multi(KafkaConnectionManager& connections,
    std::string const& cluster_id, std::string const& group_id)
{
    auto failed = [](std::string const& text) {
        return OvrelError::ConnectionError("Failed to fetch consumer group: " + text);
    };
    auto not_found = [&] { return OvrelError::ConnectionError("Consumer group '" + group_id + "' not found"); };
    auto admin_client = connections.get_admin_client(cluster_id);
    if (!admin_client)
        return OvrelError::ConnectionError(admin_client.error());
    RequestWindow const window;
    // One id goes in, so exactly one entry comes back and front() is valid. The same holds for the
    // offsets below.
    auto described = std::move(describe_groups(admin_client->get(), { group_id }, window).front());

    ConsumerGroupDetails details;
    details.group_id = group_id;
    if (described) {
        // A classic coordinator describes a group it does not know as Dead
        // without members; the listing tells whether it exists.
        details.state = described->state;
        details.protocol_type = described->is_simple ? "" : "consumer";
        details.protocol = described->protocol;
        details.coordinator_id = described->coordinator_id;
        for (auto& member : described->members)
            details.members.push_back(convert_group_member(std::move(member)));
    } else if (described.error().kind == DescribeFailure::Refused) {
        return refused("Failed to fetch consumer group: ", described.error().text);
    } else if (described.error().kind == DescribeFailure::Other) {
        return failed(described.error().text);
    }
    // Of the failures only NotFound gets this far, as the other two kinds have returned. It is
    // treated like Dead without members: the group may still exist, and the listing settles it.
    if (!described || (details.state == "Dead" && details.members.empty())) {
        auto listing = list_group_listings(admin_client->get());
        if (!listing)
            return failed(listing.error());
        auto listed = std::ranges::find(listing->groups, group_id, &GroupListing::group_id);
        if (listed == listing->groups.end()) {
            // A broker that did not answer may be the group's coordinator.
            if (!listing->errors.empty())
                return failed(listing->errors.front());
            return not_found();
        }
        // The listed state replaces "Dead", or fills the empty state left when there was no
        // description.
        details.state = listed->state;
        if (listed->is_consumer_protocol)
            details.protocol_type = "consumer";
    }

    auto offsets = std::move(read_group_offsets(admin_client->get(), { group_id }, window).front());
    // Needs the members, so it must follow the description. For a group known only from the
    // listing there are none and the topics stay empty.
    details.subscribed_topics = subscribed_topics(details.members);
    // The total is taken before the rows are moved into the details below. If the offsets could
    // not be read, the rows stay empty, the total is unknown and lag_complete is false, which
    // tells this apart from a group that has no commits.
    auto lag = offsets ? total_lag(offsets.value()) : unknown_lag;
    details.total_lag = lag.total;
    details.lag_complete = lag.complete ? std::nullopt : std::optional(false);
    if (offsets)
        details.offsets = std::move(offsets.value());
    return details;
}

}
