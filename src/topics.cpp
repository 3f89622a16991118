/*
 * Reads and changes Kafka topics through librdkafka and turns its answers into the program's own
 * records. Topic lists and partition layouts come from metadata requests on a cluster's consumer;
 * offsets, settings, creation and deletion go through admin requests, whose requests are owned
 * here and whose result events are awaited. For one topic, get_topic_details_multi converts the
 * metadata with topic_from_metadata, asks list_watermarks_settled for the offsets and lets
 * fill_watermarks merge them in. An admin request can fail at two levels, as a whole or for a
 * single topic, partition or resource, so the code checks the awaited event first and then the
 * error codes inside it.
 */
#include "topics.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "admin_request.h"
#include "kafka_handles.h"

namespace ovrel::topics {

namespace {

using admin_request::await_admin_result;
using admin_request::await_admin_results;

// Kafka has one code for a topic unknown by name and another for one unknown by id; both count as
// missing here. Any other error, a refused authorization among them, leaves open whether the topic
// exists.
bool names_missing_topic(rd_kafka_resp_err_t error)
{
    return error == RD_KAFKA_RESP_ERR_UNKNOWN_TOPIC_OR_PART || error == RD_KAFKA_RESP_ERR_UNKNOWN_TOPIC_ID;
}

// The answers of a partition whose leadership is still being handed over.
bool leader_is_taking_over(rd_kafka_resp_err_t error)
{
    // An unknown topic or partition counts as temporary here, because a broker may not have heard
    // yet of a partition that was just created or moved to it. Errors outside this list are not
    // retried by list_watermarks_settled.
    switch (error) {
    case RD_KAFKA_RESP_ERR_NOT_LEADER_FOR_PARTITION:
    case RD_KAFKA_RESP_ERR_LEADER_NOT_AVAILABLE:
    case RD_KAFKA_RESP_ERR_UNKNOWN_TOPIC_OR_PART:
    case RD_KAFKA_RESP_ERR_REPLICA_NOT_AVAILABLE:
    case RD_KAFKA_RESP_ERR_OFFSET_NOT_AVAILABLE:
    case RD_KAFKA_RESP_ERR_FENCED_LEADER_EPOCH:
    case RD_KAFKA_RESP_ERR_UNKNOWN_LEADER_EPOCH:
        return true;
    default:
        return false;
    }
}

// The first refused topic of a CreateTopics or DeleteTopics result, as the
// text of its error code.
Result<void, std::string> check_topic_results(rd_kafka_topic_result_t const** results, std::size_t count)
{
    // The first error ends the search, and a result without entries passes as success. Both
    // callers ask for a single topic.
    for (std::size_t i = 0; i < count; ++i) {
        auto error = rd_kafka_topic_result_error(results[i]);
        if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
            return std::string(rd_kafka_err2str(error));
    }
    return {};
}

}

bool is_internal_topic_name(std::string_view name)
{
    // Two underscores are needed: `__consumer_offsets` is internal, `_orders` is not.
    return name.starts_with("__");
}

Topic convert_topic(rd_kafka_metadata_topic_t const& topic)
{
    // The replication factor is read from the first partition alone, so partitions[0] may be
    // touched only when there is at least one; a topic without partitions reports 0.
    return Topic {
        .name = topic.topic,
        .partition_count = topic.partition_cnt,
        .replication_factor = topic.partition_cnt > 0 ? topic.partitions[0].replica_cnt : 0,
        .is_internal = is_internal_topic_name(topic.topic),
    };
}

Result<ListTopicsResponse, std::string> list_topics_multi(KafkaConnectionManager& connections,
    std::string const& cluster_id)
{
    return connections.with_consumer(cluster_id, [](rd_kafka_t* consumer) -> Result<ListTopicsResponse, std::string> {
        // The metadata belongs to this lambda, so each topic is converted into owned strings and
        // numbers before it returns.
        auto metadata = connection::fetch_all_metadata(consumer, connection::metadata_timeout);
        if (!metadata)
            return "Failed to fetch metadata: " + metadata.error();
        ListTopicsResponse response;
        response.topics.reserve(static_cast<std::size_t>(metadata.value()->topic_cnt));
        for (int i = 0; i < metadata.value()->topic_cnt; ++i)
            response.topics.push_back(convert_topic(metadata.value()->topics[i]));
        return response;
    });
}

Result<TopicDetails> get_topic_details_multi(KafkaConnectionManager& connections, std::string const& cluster_id,
    std::string const& topic_name)
{
    // The lambda can hand back only a text, so this flag carries the kind of failure out to the
    // choice between AuthError and TopicError. It stays false when the consumer itself could not
    // be had, which therefore ends as TopicError.
    bool refused = false;
    auto described = connections.with_consumer(cluster_id,
        [&](rd_kafka_t* consumer) -> Result<TopicDetails, std::string> {
            // The handle narrows the metadata request below to this one topic; the 0 passed there
            // means not all topics.
            KafkaTopic topic(rd_kafka_topic_new(consumer, topic_name.c_str(), nullptr));
            if (!topic)
                return "Failed to fetch topic metadata: " + std::string(rd_kafka_err2str(rd_kafka_last_error()));
            rd_kafka_metadata_t const* raw_metadata = nullptr;
            auto error = rd_kafka_metadata(consumer, 0, topic.get(), &raw_metadata,
                static_cast<int>(connection::metadata_timeout.count()));
            if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
                return "Failed to fetch topic metadata: " + std::string(rd_kafka_err2str(error));
            // librdkafka allocates the answer on success and leaves freeing it to the caller.
            // Taking ownership before any of the checks below keeps each early return from leaking
            // it.
            connection::Metadata metadata(raw_metadata);

            // Points into the metadata, so it must not be used once the lambda has returned.
            rd_kafka_metadata_topic_t const* found = nullptr;
            for (int i = 0; i < metadata->topic_cnt && !found; ++i) {
                if (topic_name == metadata->topics[i].topic)
                    found = &metadata->topics[i];
            }
            // The answer may list a name the cluster does not have, with an error
            // of its own and no partitions.
            if (!found || names_missing_topic(found->err))
                return "Topic not found: " + topic_name;
            // A refusal is kept apart from a missing topic: the caller learns that rights are
            // lacking, not that the name is wrong.
            if (found->err == RD_KAFKA_RESP_ERR_TOPIC_AUTHORIZATION_FAILED) {
                refused = true;
                return "Failed to fetch topic metadata: " + std::string(rd_kafka_err2str(found->err));
            }
            // The conversion copies the arrays of replicas and in-sync replicas, so the record
            // outlives the metadata released here.
            return topic_from_metadata(topic_name, *found);
        });
    if (!described)
        return refused ? OvrelError::AuthError(std::move(described).error())
                       : OvrelError::TopicError(std::move(described).error());
    auto details = std::move(described).value();

    // The offsets request takes bare ids, so they are collected from the partitions the metadata
    // listed.
    std::vector<std::int32_t> ids;
    ids.reserve(details.partitions.size());
    for (auto const& partition : details.partitions)
        ids.push_back(partition.partition_id);
    // Without an admin client or an answer every watermark stays unknown.
    Watermarks watermarks;
    // A topic listed without partitions skips the request, as there would be nothing to ask for.
    if (auto admin_client = connections.get_admin_client(cluster_id); admin_client && !ids.empty())
        watermarks = list_watermarks_settled(admin_client.value().get(), topic_name, ids);
    // Runs even when no watermark was read, since this call is also what marks the message count
    // as partial.
    fill_watermarks(details, watermarks);
    return details;
}

TopicDetails topic_from_metadata(std::string const& topic_name, rd_kafka_metadata_topic_t const& topic)
{
    TopicDetails details;
    details.name = topic_name;
    details.is_internal = is_internal_topic_name(topic_name);
    // A negative count would become a huge size once cast to std::size_t, so it is raised to 0
    // before reserving.
    details.partitions.reserve(static_cast<std::size_t>(std::max(topic.partition_cnt, 0)));
    for (int i = 0; i < topic.partition_cnt; ++i) {
        auto const& partition = topic.partitions[i];
        details.partitions.push_back(Partition {
            .partition_id = partition.id,
            .leader = partition.leader,
            .replicas = std::vector<std::int32_t>(partition.replicas, partition.replicas + partition.replica_cnt),
            .isr = std::vector<std::int32_t>(partition.isrs, partition.isrs + partition.isr_cnt),
        });
        // Kafka reports a negative leader id, -1, for a partition that has no leader at the
        // moment.
        if (partition.leader < 0)
            ++details.offline_partitions;
        // With replicas 1, 2, 3 and in-sync replicas 1, 2 the counts are 3 and 2, so the partition
        // is under-replicated. A partition can add to this count and to the offline one.
        if (partition.isr_cnt < partition.replica_cnt)
            ++details.under_replicated_partitions;
    }
    details.partition_count = static_cast<std::int32_t>(details.partitions.size());
    // As in convert_topic the first partition stands for the whole topic, even while a
    // reassignment gives other partitions a different number of replicas.
    details.replication_factor
        = details.partitions.empty() ? 0 : static_cast<std::int32_t>(details.partitions.front().replicas.size());
    return details;
}

Watermarks list_watermarks(rd_kafka_t* admin_client, std::string const& topic_name,
    std::vector<std::int32_t> const& partitions)
{
    // One request per side, each for all partitions; librdkafka sends it on
    // to every leader at once.
    constexpr std::array sides { RD_KAFKA_OFFSET_SPEC_EARLIEST, RD_KAFKA_OFFSET_SPEC_LATEST };
    // The lists are owned outside the callback, so they live until both requests have been
    // answered.
    std::array<PartitionList, sides.size()> requests;
    for (std::size_t side = 0; side < sides.size(); ++side) {
        requests[side].reset(rd_kafka_topic_partition_list_new(static_cast<int>(partitions.size())));
        // In a ListOffsets request the offset field holds no real offset but the negative marker
        // for earliest or latest; the answer brings the real one.
        for (auto id : partitions)
            rd_kafka_topic_partition_list_add(requests[side].get(), topic_name.c_str(), id)->offset = sides[side];
    }
    Watermarks watermarks;
    // Events are read back by the same index as the requests, so side 0 is the earliest offsets
    // and side 1 the latest.
    auto events = await_admin_results(admin_client, RD_KAFKA_EVENT_LISTOFFSETS_RESULT, sides.size(),
        [&](std::size_t side, rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            rd_kafka_ListOffsets(admin_client, requests[side].get(), options, queue);
        });
    // A failed request leaves leader_moving empty too, so list_watermarks_settled takes it as
    // final and does not ask again.
    if (!events)
        return watermarks;
    for (std::size_t side = 0; side < sides.size(); ++side) {
        auto& offsets = side == 0 ? watermarks.earliest : watermarks.latest;
        std::size_t count = 0;
        auto const** infos
            = rd_kafka_ListOffsets_result_infos(rd_kafka_event_ListOffsets_result(events.value()[side].get()), &count);
        for (std::size_t i = 0; i < count; ++i) {
            auto const* answered = rd_kafka_ListOffsetsResultInfo_topic_partition(infos[i]);
            if (topic_name != answered->topic)
                continue;
            // An entry without an error but with a negative offset carries no usable position and
            // stays unknown. An entry with an error that is not about leadership is dropped
            // without a retry.
            if (answered->err == RD_KAFKA_RESP_ERR_NO_ERROR && answered->offset >= 0)
                offsets.insert_or_assign(answered->partition, answered->offset);
            else if (leader_is_taking_over(answered->err))
                watermarks.leader_moving.push_back(answered->partition);
        }
    }
    // A partition that failed on both sides was added twice: 2, 0, 2 becomes 0, 2. The list serves
    // as the partitions of the next request, so each id must be in it once; std::unique drops only
    // neighbours, hence the sort before it.
    auto& moving = watermarks.leader_moving;
    std::sort(moving.begin(), moving.end());
    moving.erase(std::unique(moving.begin(), moving.end()), moving.end());
    return watermarks;
}

Watermarks list_watermarks_settled(rd_kafka_t* admin_client, std::string const& topic_name,
    std::vector<std::int32_t> const& partitions)
{
    auto watermarks = list_watermarks(admin_client, topic_name, partitions);
    // Offsets are served by a partition's leader, so the client is given a chance to learn the new
    // leaders before the first retry.
    if (!watermarks.leader_moving.empty())
        admin_request::refresh_topic_metadata(admin_client, topic_name, admin_request::RequestWindow {}.timeout);
    // The pauses are 100, 200, 400 and 800 ms, so there are at most four retries and 1.5 seconds
    // of sleeping, plus the time of the requests. The calling thread is blocked meanwhile.
    for (auto pause = std::chrono::milliseconds(100); !watermarks.leader_moving.empty() && pause <= std::chrono::milliseconds(800);
         pause *= 2) {
        std::this_thread::sleep_for(pause);
        // Asks again for the moving partitions alone; the others keep the answer they already
        // have.
        auto again = list_watermarks(admin_client, topic_name, watermarks.leader_moving);
        // std::map::merge adds only keys that are not there yet. A partition whose earliest offset
        // was read in the first round keeps it, while its missing latest offset is filled in.
        watermarks.earliest.merge(again.earliest);
        watermarks.latest.merge(again.latest);
        // The new list replaces the old one, so the loop ends when all have answered. A retry that
        // fails as a whole returns an empty list and ends it too, leaving those partitions
        // unknown.
        watermarks.leader_moving = std::move(again.leader_moving);
    }
    return watermarks;
}

void fill_watermarks(TopicDetails& details, Watermarks const& watermarks)
{
    auto find = [](std::map<std::int32_t, std::int64_t> const& offsets, std::int32_t id) -> std::optional<std::int64_t> {
        auto it = offsets.find(id);
        return it == offsets.end() ? std::nullopt : std::optional(it->second);
    };
    // One missing offset on either side is enough: of three partitions, one without a latest
    // offset makes messages_complete false. A topic without partitions counts as complete.
    bool complete = true;
    for (auto& partition : details.partitions) {
        partition.earliest_offset = find(watermarks.earliest, partition.partition_id);
        partition.latest_offset = find(watermarks.latest, partition.partition_id);
        complete = complete && partition.earliest_offset && partition.latest_offset;
    }
    // Holds false or nothing, never true, so the JSON writer leaves the key out when the
    // watermarks are complete.
    details.messages_complete = complete ? std::nullopt : std::optional(false);
}

std::map<std::string, std::string> fetch_topic_config(KafkaConnectionManager& connections,
    std::string const& cluster_id, std::string const& topic_name)
{
    std::map<std::string, std::string> config;
    // A failure here or below gives the same empty map as a topic without entries; callers that
    // need the reason use describe_configs.
    auto admin_client = connections.get_admin_client(cluster_id);
    if (!admin_client)
        return config;
    auto entries = describe_configs(admin_client.value().get(), RD_KAFKA_RESOURCE_TOPIC, topic_name);
    if (!entries)
        return config;
    // The broker sends no value for sensitive settings. They keep their name here and get an empty
    // string, so they look the same as settings that are really empty.
    for (auto& entry : entries.value())
        config.insert_or_assign(std::move(entry.name), entry.value.value_or(""));
    return config;
}

std::ostream& operator<<(std::ostream& out, ConfigFailure const& failure)
{
    return out << failure.text;
}

Result<std::vector<DescribedConfigEntry>, ConfigFailure> describe_configs(rd_kafka_t* admin_client,
    rd_kafka_ResourceType_t type, std::string const& resource_name)
{
    ConfigResource resource(
        rd_kafka_ConfigResource_new(type, resource_name.c_str()));
    auto event = await_admin_result(admin_client, RD_KAFKA_EVENT_DESCRIBECONFIGS_RESULT,
        [&](rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            rd_kafka_ConfigResource_t* resources[] = { resource.get() };
            rd_kafka_DescribeConfigs(admin_client, resources, 1, options, queue);
        });
    // There is no broker code for the resource in this case, so the general failure code stands in
    // and config_failure_error turns it into a ConfigError.
    if (!event)
        return ConfigFailure { .code = RD_KAFKA_RESP_ERR__FAIL, .text = std::move(event).error() };

    std::vector<DescribedConfigEntry> entries;
    std::size_t resource_count = 0;
    // The result, its resources and their strings belong to the event. All that is kept is copied
    // into entries before the event is released.
    auto const* result = rd_kafka_event_DescribeConfigs_result(event.value().get());
    auto const** described = rd_kafka_DescribeConfigs_result_resources(result, &resource_count);
    for (std::size_t r = 0; r < resource_count; ++r) {
        if (auto error = rd_kafka_ConfigResource_error(described[r]); error != RD_KAFKA_RESP_ERR_NO_ERROR) {
            // The broker's own message, when it sent one, says more than the code.
            std::string text = rd_kafka_err2str(error);
            char const* reason = rd_kafka_ConfigResource_error_string(described[r]);
            // The reason is appended only when the code's text does not contain it already, so the
            // same sentence is not shown twice.
            if (reason && *reason && text.find(reason) == std::string::npos)
                text += std::string(": ") + reason;
            return ConfigFailure { .code = error, .text = std::move(text) };
        }
        std::size_t entry_count = 0;
        auto const** configs = rd_kafka_ConfigResource_configs(described[r], &entry_count);
        for (std::size_t e = 0; e < entry_count; ++e) {
            // Null means that the broker withheld the value or has none. It stays distinct from an
            // empty string until the entry is converted.
            char const* value = rd_kafka_ConfigEntry_value(configs[e]);
            entries.push_back(DescribedConfigEntry {
                .name = rd_kafka_ConfigEntry_name(configs[e]),
                .value = value ? std::optional<std::string>(value) : std::nullopt,
                .source = rd_kafka_ConfigEntry_source(configs[e]),
            });
        }
    }
    return entries;
}

OvrelError config_failure_error(ConfigFailure const& failure, std::string_view prefix, std::string const& resource_name)
{
    switch (failure.code) {
    case RD_KAFKA_RESP_ERR_TOPIC_AUTHORIZATION_FAILED:
    case RD_KAFKA_RESP_ERR_CLUSTER_AUTHORIZATION_FAILED:
        return OvrelError::AuthError(std::string(prefix) + failure.text);
    // The prefix is left out here, so a missing topic reads the same as it does from
    // get_topic_details_multi.
    case RD_KAFKA_RESP_ERR_UNKNOWN_TOPIC_OR_PART:
        return OvrelError::NotFound("Topic not found: " + resource_name);
    default:
        return OvrelError::ConfigError(std::string(prefix) + failure.text);
    }
}

ConfigEntry convert_config_entry(DescribedConfigEntry const& entry)
{
    // Only Kafka's built-in default counts as default. A value the topic inherits from the
    // broker's own configuration has another source and is marked as not default.
    return ConfigEntry {
        .name = entry.name,
        .value = entry.value.value_or(""),
        .is_default = entry.source == RD_KAFKA_CONFIG_SOURCE_DEFAULT_CONFIG,
    };
}

std::vector<ConfigEntry> convert_config_entries(std::vector<DescribedConfigEntry> const& entries)
{
    std::vector<ConfigEntry> converted;
    converted.reserve(entries.size());
    for (auto const& entry : entries)
        converted.push_back(convert_config_entry(entry));
    return converted;
}

Result<void, std::string> set_topic_config(rd_kafka_t* admin_client, std::string const& topic_name,
    std::string const& key, std::string const& value)
{
    ConfigResource resource(
        rd_kafka_ConfigResource_new(RD_KAFKA_RESOURCE_TOPIC, topic_name.c_str()));
    // Nothing is sent yet: librdkafka checks and stores the change and returns an error object
    // only if it refuses the arguments. Null means accepted.
    KafkaError refused(rd_kafka_ConfigResource_add_incremental_config(
        resource.get(), key.c_str(), RD_KAFKA_ALTER_CONFIG_OP_TYPE_SET, value.c_str()));
    if (refused)
        return std::string(rd_kafka_error_string(refused.get()));

    // TRY leaves the function with the error text when the request as a whole failed. The broker's
    // verdict on the setting itself, such as an invalid value, is in the resource checked below.
    auto event = TRY(await_admin_result(admin_client, RD_KAFKA_EVENT_INCREMENTALALTERCONFIGS_RESULT,
        [&](rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            rd_kafka_ConfigResource_t* resources[] = { resource.get() };
            rd_kafka_IncrementalAlterConfigs(admin_client, resources, 1, options, queue);
        }));
    std::size_t count = 0;
    auto const* result = rd_kafka_event_IncrementalAlterConfigs_result(event.get());
    auto const** altered = rd_kafka_IncrementalAlterConfigs_result_resources(result, &count);
    for (std::size_t i = 0; i < count; ++i) {
        auto error = rd_kafka_ConfigResource_error(altered[i]);
        if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
            return std::string(rd_kafka_err2str(error));
    }
    return {};
}

Result<void, std::string> create_topic(rd_kafka_t* admin_client, std::string const& topic_name,
    std::int32_t num_partitions, std::int32_t replication_factor,
    std::optional<std::map<std::string, std::string>> const& configs)
{
    // librdkafka writes its reason here when it refuses the arguments and returns null, so the
    // text is read only in that case.
    char error_text[512];
    NewTopic new_topic(
        rd_kafka_NewTopic_new(topic_name.c_str(), num_partitions, replication_factor, error_text, sizeof error_text));
    if (!new_topic)
        return std::string(error_text);
    // No map and an empty map have the same effect: no settings are sent, and the broker's
    // defaults apply.
    if (configs) {
        for (auto const& [name, value] : *configs) {
            // This only stores the pair in the request. A name or value the broker does not accept
            // shows up later, in the topic's result.
            auto error = rd_kafka_NewTopic_set_config(new_topic.get(), name.c_str(), value.c_str());
            if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
                return std::string(rd_kafka_err2str(error));
        }
    }

    auto event = TRY(await_admin_result(admin_client, RD_KAFKA_EVENT_CREATETOPICS_RESULT,
        [&](rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            rd_kafka_NewTopic_t* topics[] = { new_topic.get() };
            rd_kafka_CreateTopics(admin_client, topics, 1, options, queue);
        }));
    std::size_t count = 0;
    // The results point into the event, so they are checked while it is still held.
    auto const** results = rd_kafka_CreateTopics_result_topics(rd_kafka_event_CreateTopics_result(event.get()), &count);
    return check_topic_results(results, count);
}

Result<void, std::string> delete_topic(rd_kafka_t* admin_client, std::string const& topic_name)
{
    // The awaited event says that the request was answered; whether the topic was deleted is read
    // from its own result below.
    DeleteTopic deleted(rd_kafka_DeleteTopic_new(topic_name.c_str()));
    auto event = TRY(await_admin_result(admin_client, RD_KAFKA_EVENT_DELETETOPICS_RESULT,
        [&](rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            rd_kafka_DeleteTopic_t* topics[] = { deleted.get() };
            rd_kafka_DeleteTopics(admin_client, topics, 1, options, queue);
        }));
    std::size_t count = 0;
    auto const** results = rd_kafka_DeleteTopics_result_topics(rd_kafka_event_DeleteTopics_result(event.get()), &count);
    return check_topic_results(results, count);
}

}
