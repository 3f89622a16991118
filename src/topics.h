#pragma once

#include <map>
#include <optional>
#include <ostream>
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
// A topic the principal may not describe fails with AuthError, every other
// failure with TopicError.
Result<TopicDetails> get_topic_details_multi(KafkaConnectionManager&, std::string const& cluster_id,
    std::string const& topic_name);

// The record of one topic of a metadata answer, watermarks unknown.
TopicDetails topic_from_metadata(std::string const& topic_name, rd_kafka_metadata_topic_t const&);

// Partition id to offset, for the partitions whose offset was read.
struct Watermarks {
    std::map<std::int32_t, std::int64_t> earliest;
    std::map<std::int32_t, std::int64_t> latest;
    // Partitions whose leader answered that it is not (yet) the leader, in
    // ascending order: worth asking again in a moment.
    std::vector<std::int32_t> leader_moving;
};

// The low and high watermarks of the partitions, from one offsets request per
// side. A partition the brokers did not answer for, or the whole topic when
// the requests failed, is left out.
Watermarks list_watermarks(rd_kafka_t* admin_client, std::string const& topic_name,
    std::vector<std::int32_t> const& partitions);

// list_watermarks, asked again for a short while for the partitions whose
// leader was still taking over (a topic just created, a partition just moved).
Watermarks list_watermarks_settled(rd_kafka_t* admin_client, std::string const& topic_name,
    std::vector<std::int32_t> const& partitions);

// Puts the watermarks into the partitions; one unknown makes the message count partial.
void fill_watermarks(TopicDetails&, Watermarks const&);

// Name to value; never fails: no connection or a failed request gives an empty map.
std::map<std::string, std::string> fetch_topic_config(KafkaConnectionManager&, std::string const& cluster_id,
    std::string const& topic_name);

// One entry of a described resource, before it becomes a ConfigEntry.
struct DescribedConfigEntry {
    std::string name;
    std::optional<std::string> value;
    rd_kafka_ConfigSource_t source { RD_KAFKA_CONFIG_SOURCE_UNKNOWN_CONFIG };
};

// Why a DescribeConfigs failed: the broker's error code for the resource
// (RD_KAFKA_RESP_ERR__FAIL when the request itself failed) and its text.
struct ConfigFailure {
    rd_kafka_resp_err_t code { RD_KAFKA_RESP_ERR__FAIL };
    std::string text;
};
std::ostream& operator<<(std::ostream&, ConfigFailure const&);

// DescribeConfigs of one resource. A resource that came back with an error
// fails the whole call with the broker's reason.
Result<std::vector<DescribedConfigEntry>, ConfigFailure> describe_configs(rd_kafka_t* admin_client,
    rd_kafka_ResourceType_t type, std::string const& resource_name);

// The command error of a failed DescribeConfigs: a refusal by the authorizer
// is AuthError, a topic the cluster does not have NotFound ("Topic not
// found: " and the name), anything else ConfigError; the text follows the prefix.
OvrelError config_failure_error(ConfigFailure const&, std::string_view prefix, std::string const& resource_name);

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
