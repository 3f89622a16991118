#include "topics.h"

#include "admin_request.h"
#include "kafka_handles.h"

namespace ovrel::topics {

namespace {

using admin_request::await_admin_result;

bool names_missing_topic(rd_kafka_resp_err_t error)
{
    return error == RD_KAFKA_RESP_ERR_UNKNOWN_TOPIC_OR_PART || error == RD_KAFKA_RESP_ERR_UNKNOWN_TOPIC_ID;
}

// The first refused topic of a CreateTopics or DeleteTopics result, as the
// text of its error code.
Result<void, std::string> check_topic_results(rd_kafka_topic_result_t const** results, std::size_t count)
{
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
    return name.starts_with("__");
}

Topic convert_topic(rd_kafka_metadata_topic_t const& topic)
{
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

Result<TopicDetails, std::string> get_topic_details_multi(KafkaConnectionManager& connections,
    std::string const& cluster_id, std::string const& topic_name)
{
    return connections.with_consumer(cluster_id, [&](rd_kafka_t* consumer) -> Result<TopicDetails, std::string> {
        KafkaTopic topic(rd_kafka_topic_new(consumer, topic_name.c_str(), nullptr));
        if (!topic)
            return "Failed to fetch topic metadata: " + std::string(rd_kafka_err2str(rd_kafka_last_error()));
        rd_kafka_metadata_t const* raw_metadata = nullptr;
        auto error = rd_kafka_metadata(consumer, 0, topic.get(), &raw_metadata,
            static_cast<int>(connection::metadata_timeout.count()));
        if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
            return "Failed to fetch topic metadata: " + std::string(rd_kafka_err2str(error));
        connection::Metadata metadata(raw_metadata);

        rd_kafka_metadata_topic_t const* found = nullptr;
        for (int i = 0; i < metadata->topic_cnt && !found; ++i) {
            if (topic_name == metadata->topics[i].topic)
                found = &metadata->topics[i];
        }
        // The answer may list a name the cluster does not have, with an error
        // of its own and no partitions.
        if (!found || names_missing_topic(found->err))
            return "Topic not found: " + topic_name;

        TopicDetails details;
        details.name = topic_name;
        details.is_internal = is_internal_topic_name(topic_name);
        for (int i = 0; i < found->partition_cnt; ++i) {
            auto const& partition = found->partitions[i];
            std::int64_t low = 0;
            std::int64_t high = 0;
            if (rd_kafka_query_watermark_offsets(consumer, topic_name.c_str(), partition.id, &low, &high,
                    static_cast<int>(connection::watermark_timeout.count()))
                != RD_KAFKA_RESP_ERR_NO_ERROR) {
                low = 0;
                high = 0;
            }
            details.partitions.push_back(Partition {
                .partition_id = partition.id,
                .leader = partition.leader,
                .replicas = std::vector<std::int32_t>(partition.replicas, partition.replicas + partition.replica_cnt),
                .isr = std::vector<std::int32_t>(partition.isrs, partition.isrs + partition.isr_cnt),
                .earliest_offset = low,
                .latest_offset = high,
            });
        }
        details.partition_count = static_cast<std::int32_t>(details.partitions.size());
        details.replication_factor
            = details.partitions.empty() ? 0 : static_cast<std::int32_t>(details.partitions.front().replicas.size());
        return details;
    });
}

std::map<std::string, std::string> fetch_topic_config(KafkaConnectionManager& connections,
    std::string const& cluster_id, std::string const& topic_name)
{
    std::map<std::string, std::string> config;
    auto admin_client = connections.get_admin_client(cluster_id);
    if (!admin_client)
        return config;
    auto entries = describe_configs(admin_client.value().get(), RD_KAFKA_RESOURCE_TOPIC, topic_name);
    if (!entries)
        return config;
    for (auto& entry : entries.value())
        config.insert_or_assign(std::move(entry.name), entry.value.value_or(""));
    return config;
}

Result<std::vector<DescribedConfigEntry>, std::string> describe_configs(rd_kafka_t* admin_client,
    rd_kafka_ResourceType_t type, std::string const& resource_name)
{
    ConfigResource resource(
        rd_kafka_ConfigResource_new(type, resource_name.c_str()));
    auto event = TRY(await_admin_result(admin_client, RD_KAFKA_EVENT_DESCRIBECONFIGS_RESULT,
        [&](rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) {
            rd_kafka_ConfigResource_t* resources[] = { resource.get() };
            rd_kafka_DescribeConfigs(admin_client, resources, 1, options, queue);
        }));

    std::vector<DescribedConfigEntry> entries;
    std::size_t resource_count = 0;
    auto const* result = rd_kafka_event_DescribeConfigs_result(event.get());
    auto const** described = rd_kafka_DescribeConfigs_result_resources(result, &resource_count);
    for (std::size_t r = 0; r < resource_count; ++r) {
        if (rd_kafka_ConfigResource_error(described[r]) != RD_KAFKA_RESP_ERR_NO_ERROR)
            continue;
        std::size_t entry_count = 0;
        auto const** configs = rd_kafka_ConfigResource_configs(described[r], &entry_count);
        for (std::size_t e = 0; e < entry_count; ++e) {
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

ConfigEntry convert_config_entry(DescribedConfigEntry const& entry)
{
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
    KafkaError refused(rd_kafka_ConfigResource_add_incremental_config(
        resource.get(), key.c_str(), RD_KAFKA_ALTER_CONFIG_OP_TYPE_SET, value.c_str()));
    if (refused)
        return std::string(rd_kafka_error_string(refused.get()));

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
    char error_text[512];
    NewTopic new_topic(
        rd_kafka_NewTopic_new(topic_name.c_str(), num_partitions, replication_factor, error_text, sizeof error_text));
    if (!new_topic)
        return std::string(error_text);
    if (configs) {
        for (auto const& [name, value] : *configs) {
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
    auto const** results = rd_kafka_CreateTopics_result_topics(rd_kafka_event_CreateTopics_result(event.get()), &count);
    return check_topic_results(results, count);
}

Result<void, std::string> delete_topic(rd_kafka_t* admin_client, std::string const& topic_name)
{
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
