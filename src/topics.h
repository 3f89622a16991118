#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <librdkafka/rdkafka.h>

#include "connection.h"
#include "error.h"
#include "types.h"

namespace ovrel::topics {

// A name that begins with two underscores belongs to Kafka itself.
bool is_internal_topic_name(std::string_view name);

Topic convert_topic(rd_kafka_metadata_topic_t const&);

// Every topic of the cluster, from one metadata request for all topics.
Result<ListTopicsResponse, std::string> list_topics_multi(KafkaConnectionManager&, std::string const& cluster_id);

// The topic with its partitions and watermarks, without its configuration.
Result<TopicDetails, std::string> get_topic_details_multi(KafkaConnectionManager&, std::string const& cluster_id,
    std::string const& topic_name);

// Name to value; never fails: no connection or a failed request gives an empty map.
std::map<std::string, std::string> fetch_topic_config(KafkaConnectionManager&, std::string const& cluster_id,
    std::string const& topic_name);

// One entry of a described resource, before it becomes a ConfigEntry.
struct DescribedConfigEntry {
    std::string name;
    std::optional<std::string> value;
    rd_kafka_ConfigSource_t source { RD_KAFKA_CONFIG_SOURCE_UNKNOWN_CONFIG };
};

// DescribeConfigs of one resource. The entries of resources that came back
// with an error are left out; the error is librdkafka's text of the request.
Result<std::vector<DescribedConfigEntry>, std::string> describe_configs(rd_kafka_t* admin_client,
    rd_kafka_ResourceType_t type, std::string const& resource_name);

ConfigEntry convert_config_entry(DescribedConfigEntry const&);
std::vector<ConfigEntry> convert_config_entries(std::vector<DescribedConfigEntry> const&);

// Sets one setting with an incremental change, so the topic's other dynamic
// settings stay as they are.
Result<void, std::string> set_topic_config(rd_kafka_t* admin_client, std::string const& topic_name,
    std::string const& key, std::string const& value);
Result<void, std::string> create_topic(rd_kafka_t* admin_client, std::string const& topic_name,
    std::int32_t num_partitions, std::int32_t replication_factor,
    std::optional<std::map<std::string, std::string>> const& configs);
Result<void, std::string> delete_topic(rd_kafka_t* admin_client, std::string const& topic_name);

}
