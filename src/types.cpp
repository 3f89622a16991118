#include "types.h"

#include <array>
#include <limits>
#include <span>

namespace ovrel {

// ---- Reading primitives ------------------------------------------------------

std::string json_type_text(Json const& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string:
        return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    case Json::value_t::object:
        return "map";
    case Json::value_t::array:
        return "sequence";
    default:
        return "value";
    }
}

ReadResult<std::string> JsonRead<std::string>::read(Json const& value)
{
    if (!value.is_string())
        return read_error("invalid type: " + json_type_text(value) + ", expected a string");
    return value.get<std::string>();
}

ReadResult<bool> JsonRead<bool>::read(Json const& value)
{
    if (!value.is_boolean())
        return read_error("invalid type: " + json_type_text(value) + ", expected a boolean");
    return value.get<bool>();
}

namespace {

// Only JSON integers count: a fraction or an exponent makes the number a float.
template<typename Int>
ReadResult<Int> read_integer(Json const& value, char const* expected)
{
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
            return read_error("invalid value: integer `" + value.dump() + "`, expected " + expected);
        return static_cast<Int>(number);
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if constexpr (std::numeric_limits<Int>::is_signed) {
            if (number < static_cast<std::int64_t>(std::numeric_limits<Int>::min())
                || number > static_cast<std::int64_t>(std::numeric_limits<Int>::max()))
                return read_error("invalid value: integer `" + value.dump() + "`, expected " + expected);
        } else {
            if (number < 0)
                return read_error("invalid value: integer `" + value.dump() + "`, expected " + expected);
        }
        return static_cast<Int>(number);
    }
    return read_error("invalid type: " + json_type_text(value) + ", expected " + expected);
}

}

ReadResult<std::int32_t> JsonRead<std::int32_t>::read(Json const& value)
{
    return read_integer<std::int32_t>(value, "i32");
}

ReadResult<std::int64_t> JsonRead<std::int64_t>::read(Json const& value)
{
    return read_integer<std::int64_t>(value, "i64");
}

ReadResult<std::uint64_t> JsonRead<std::uint64_t>::read(Json const& value)
{
    return read_integer<std::uint64_t>(value, "u64");
}

ReadResult<std::uint32_t> JsonRead<std::uint32_t>::read(Json const& value)
{
    return read_integer<std::uint32_t>(value, "u32");
}

// ---- Enumerations ------------------------------------------------------------

namespace {

template<typename Enum, std::size_t N>
ReadResult<Enum> read_enum(Json const& value, std::array<std::string_view, N> const& texts, char const* what)
{
    if (!value.is_string())
        return read_error("invalid type: " + json_type_text(value) + ", expected " + what);
    auto const& text = value.get_ref<std::string const&>();
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == text)
            return static_cast<Enum>(i);
    }
    std::string expected;
    for (std::size_t i = 0; i < N; ++i)
        expected += (i ? ", `" : "`") + std::string(texts[i]) + "`";
    return read_error("unknown variant `" + text + "`, expected one of " + expected);
}

constexpr std::array<std::string_view, 5> auth_method_texts { "NONE", "SASL_PLAIN", "SASL_SCRAM_256", "SASL_SCRAM_512", "SSL" };
constexpr std::array<std::string_view, 2> timestamp_type_texts { "CREATE_TIME", "LOG_APPEND_TIME" };
constexpr std::array<std::string_view, 3> message_format_texts { "json", "text", "binary" };
constexpr std::array<std::string_view, 3> auth_config_tags { "None", "Sasl", "Ssl" };
constexpr std::array<std::string_view, 4> start_position_tags { "beginning", "end", "offset", "timestamp" };

// A tagged record needs its `type`; the variant is the tag's index.
ReadResult<std::size_t> read_tag(Json const& value, std::span<std::string_view const> tags)
{
    if (!value.is_object())
        return read_error("invalid type: " + json_type_text(value) + ", expected an object with a `type` tag");
    auto it = value.find("type");
    if (it == value.end())
        return read_error("missing field `type`");
    if (!it->is_string())
        return read_error("invalid type: " + json_type_text(*it) + ", expected a variant tag at field `type`");
    auto const& tag = it->get_ref<std::string const&>();
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i] == tag)
            return i;
    }
    std::string expected;
    for (std::size_t i = 0; i < tags.size(); ++i)
        expected += (i ? ", `" : "`") + std::string(tags[i]) + "`";
    return read_error("unknown variant `" + tag + "`, expected one of " + expected);
}

}

std::string_view auth_method_text(AuthMethod method) { return auth_method_texts[static_cast<std::size_t>(method)]; }
std::string_view timestamp_type_text(TimestampType type) { return timestamp_type_texts[static_cast<std::size_t>(type)]; }
std::string_view message_format_text(MessageFormat format) { return message_format_texts[static_cast<std::size_t>(format)]; }

ReadResult<AuthMethod> JsonRead<AuthMethod>::read(Json const& value)
{
    return read_enum<AuthMethod>(value, auth_method_texts, "an authentication method");
}

ReadResult<AuthConfig> JsonRead<AuthConfig>::read(Json const& value)
{
    auto tag = read_tag(value, auth_config_tags);
    if (!tag)
        return std::move(tag).error();
    ObjectFields fields(value);
    switch (tag.value()) {
    case 0:
        return AuthConfig { AuthConfigNone {} };
    case 1: {
        AuthConfigSasl sasl { .username = fields.required<std::string>("username") };
        if (fields.error())
            return read_error(*fields.error());
        return AuthConfig { std::move(sasl) };
    }
    default: {
        AuthConfigSsl ssl {
            .ca_path = fields.optional<std::string>("caPath"),
            .cert_path = fields.optional<std::string>("certPath"),
            .key_path = fields.optional<std::string>("keyPath"),
        };
        if (fields.error())
            return read_error(*fields.error());
        return AuthConfig { std::move(ssl) };
    }
    }
}

ReadResult<KafkaCluster> JsonRead<KafkaCluster>::read(Json const& value)
{
    if (!value.is_object())
        return read_error("invalid type: " + json_type_text(value) + ", expected struct KafkaCluster");
    ObjectFields fields(value);
    KafkaCluster cluster {
        .id = fields.required<std::string>("id"),
        .name = fields.required<std::string>("name"),
        .bootstrap_servers = fields.required<std::vector<std::string>>("bootstrapServers"),
        .auth_method = fields.required<AuthMethod>("authMethod"),
        .auth_config = fields.required<AuthConfig>("authConfig"),
        .use_tls = fields.flag("useTls", false),
        .color = fields.optional<std::string>("color"),
        .group = fields.optional<std::string>("group"),
        .read_only = fields.flag("readOnly", false),
        .created_at = fields.required<std::string>("createdAt"),
        .updated_at = fields.required<std::string>("updatedAt"),
    };
    if (fields.error())
        return read_error(*fields.error());
    return cluster;
}

ReadResult<MessageHeader> JsonRead<MessageHeader>::read(Json const& value)
{
    if (!value.is_object())
        return read_error("invalid type: " + json_type_text(value) + ", expected struct MessageHeader");
    ObjectFields fields(value);
    MessageHeader header {
        .key = fields.required<std::string>("key"),
        .value = fields.required<std::string>("value"),
    };
    if (fields.error())
        return read_error(*fields.error());
    return header;
}

ReadResult<ConsumeStartPosition> JsonRead<ConsumeStartPosition>::read(Json const& value)
{
    auto tag = read_tag(value, start_position_tags);
    if (!tag)
        return std::move(tag).error();
    ObjectFields fields(value);
    switch (tag.value()) {
    case 0:
        return ConsumeStartPosition { StartBeginning {} };
    case 1:
        return ConsumeStartPosition { StartEnd {} };
    case 2: {
        StartOffset offset {
            .partition = fields.required<std::int32_t>("partition"),
            .offset = fields.required<std::int64_t>("offset"),
        };
        if (fields.error())
            return read_error(*fields.error());
        return ConsumeStartPosition { offset };
    }
    default: {
        StartTimestamp timestamp { .timestamp = fields.required<std::string>("timestamp") };
        if (fields.error())
            return read_error(*fields.error());
        return ConsumeStartPosition { std::move(timestamp) };
    }
    }
}

ReadResult<PublishMessageRequest> JsonRead<PublishMessageRequest>::read(Json const& value)
{
    if (!value.is_object())
        return read_error("invalid type: " + json_type_text(value) + ", expected struct PublishMessageRequest");
    ObjectFields fields(value);
    PublishMessageRequest request {
        .topic_name = fields.required<std::string>("topicName"),
        .partition = fields.optional<std::int32_t>("partition"),
        .key = fields.optional<std::string>("key"),
        .value = fields.required<std::string>("value"),
        .headers = fields.required<std::vector<MessageHeader>>("headers"),
    };
    if (fields.error())
        return read_error(*fields.error());
    return request;
}

// ---- Writing -----------------------------------------------------------------

std::string to_compact_json(OrderedJson const& value)
{
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string to_pretty_json(OrderedJson const& value)
{
    return value.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

void to_json(OrderedJson& json, AuthMethod method) { json = auth_method_text(method); }
void to_json(OrderedJson& json, TimestampType type) { json = timestamp_type_text(type); }
void to_json(OrderedJson& json, MessageFormat format) { json = message_format_text(format); }

void to_json(OrderedJson& json, AuthConfig const& config)
{
    json = OrderedJson::object();
    json["type"] = auth_config_tags[config.index()];
    if (auto const* sasl = std::get_if<AuthConfigSasl>(&config)) {
        json["username"] = sasl->username;
    } else if (auto const* ssl = std::get_if<AuthConfigSsl>(&config)) {
        if (ssl->ca_path)
            json["caPath"] = *ssl->ca_path;
        if (ssl->cert_path)
            json["certPath"] = *ssl->cert_path;
        if (ssl->key_path)
            json["keyPath"] = *ssl->key_path;
    }
}

void to_json(OrderedJson& json, KafkaCluster const& cluster)
{
    json = OrderedJson::object();
    json["id"] = cluster.id;
    json["name"] = cluster.name;
    json["bootstrapServers"] = cluster.bootstrap_servers;
    json["authMethod"] = cluster.auth_method;
    json["authConfig"] = cluster.auth_config;
    json["useTls"] = cluster.use_tls;
    if (cluster.color)
        json["color"] = *cluster.color;
    if (cluster.group)
        json["group"] = *cluster.group;
    json["readOnly"] = cluster.read_only;
    json["createdAt"] = cluster.created_at;
    json["updatedAt"] = cluster.updated_at;
}

void to_json(OrderedJson& json, MessageHeader const& header)
{
    json = OrderedJson::object();
    json["key"] = header.key;
    json["value"] = header.value;
}

void to_json(OrderedJson& json, KafkaMessage const& message)
{
    json = OrderedJson::object();
    json["topic"] = message.topic;
    json["partition"] = message.partition;
    json["offset"] = message.offset;
    json["timestamp"] = message.timestamp;
    json["timestampType"] = message.timestamp_type;
    if (message.key)
        json["key"] = *message.key;
    json["keyFormat"] = message.key_format;
    json["value"] = message.value;
    json["valueFormat"] = message.value_format;
    json["headers"] = OrderedJson::array();
    for (auto const& header : message.headers)
        json["headers"].push_back(header);
    if (message.value_truncated)
        json["valueTruncated"] = true;
    if (message.value_original_size)
        json["valueOriginalSize"] = *message.value_original_size;
    if (message.is_tombstone)
        json["isTombstone"] = true;
}

void to_json(OrderedJson& json, Topic const& topic)
{
    json = OrderedJson::object();
    json["name"] = topic.name;
    json["partitionCount"] = topic.partition_count;
    json["replicationFactor"] = topic.replication_factor;
    json["isInternal"] = topic.is_internal;
}

void to_json(OrderedJson& json, Partition const& partition)
{
    json = OrderedJson::object();
    json["partitionId"] = partition.partition_id;
    json["leader"] = partition.leader;
    json["replicas"] = partition.replicas;
    json["isr"] = partition.isr;
    json["earliestOffset"] = partition.earliest_offset;
    json["latestOffset"] = partition.latest_offset;
}

void to_json(OrderedJson& json, TopicDetails const& details)
{
    json = OrderedJson::object();
    json["name"] = details.name;
    json["partitionCount"] = details.partition_count;
    json["replicationFactor"] = details.replication_factor;
    json["isInternal"] = details.is_internal;
    json["config"] = OrderedJson::object();
    for (auto const& [name, value] : details.config)
        json["config"][name] = value;
    json["partitions"] = OrderedJson::array();
    for (auto const& partition : details.partitions)
        json["partitions"].push_back(partition);
}

void to_json(OrderedJson& json, ConfigEntry const& entry)
{
    json = OrderedJson::object();
    json["name"] = entry.name;
    json["value"] = entry.value;
    json["isDefault"] = entry.is_default;
}

void to_json(OrderedJson& json, ClusterInfoBroker const& broker)
{
    json = OrderedJson::object();
    json["id"] = broker.id;
    json["host"] = broker.host;
    json["port"] = broker.port;
    json["rack"] = broker.rack ? OrderedJson(*broker.rack) : OrderedJson(nullptr);
    json["isController"] = broker.is_controller;
}

namespace {

template<typename T>
OrderedJson array_of(std::vector<T> const& items)
{
    OrderedJson array = OrderedJson::array();
    for (auto const& item : items)
        array.push_back(item);
    return array;
}

}

void to_json(OrderedJson& json, ListClustersResponse const& response)
{
    json = OrderedJson::object();
    json["clusters"] = array_of(response.clusters);
}

void to_json(OrderedJson& json, SaveClusterResponse const& response)
{
    json = OrderedJson::object();
    json["success"] = response.success;
    json["clusterId"] = response.cluster_id;
}

void to_json(OrderedJson& json, SuccessResponse const& response)
{
    json = OrderedJson::object();
    json["success"] = response.success;
}

void to_json(OrderedJson& json, KafkaConnectResponse const& response)
{
    json = OrderedJson::object();
    json["success"] = response.success;
    json["clusterId"] = response.cluster_id;
    json["brokerCount"] = response.broker_count;
    json["controllerId"] = response.controller_id;
    if (response.cluster_name)
        json["clusterName"] = *response.cluster_name;
    if (response.error)
        json["error"] = *response.error;
}

void to_json(OrderedJson& json, KafkaTestResponse const& response)
{
    json = OrderedJson::object();
    json["success"] = response.success;
    if (response.broker_count)
        json["brokerCount"] = *response.broker_count;
    if (response.latency_ms)
        json["latencyMs"] = *response.latency_ms;
    if (response.error)
        json["error"] = *response.error;
}

void to_json(OrderedJson& json, HealthCheckResponse const& response)
{
    json = OrderedJson::object();
    json["healthy"] = response.healthy;
    json["clusterId"] = response.cluster_id;
    json["latencyMs"] = response.latency_ms;
}

void to_json(OrderedJson& json, ListTopicsResponse const& response)
{
    json = OrderedJson::object();
    json["topics"] = array_of(response.topics);
}

void to_json(OrderedJson& json, ConfigResponse const& response)
{
    json = OrderedJson::object();
    json["configs"] = array_of(response.configs);
}

void to_json(OrderedJson& json, ClusterInfoResponse const& response)
{
    json = OrderedJson::object();
    json["clusterId"] = response.cluster_id;
    json["controllerId"] = response.controller_id;
    json["brokers"] = array_of(response.brokers);
    json["topicCount"] = response.topic_count;
    json["totalPartitions"] = response.total_partitions;
    json["underReplicatedPartitions"] = response.under_replicated_partitions;
}

void to_json(OrderedJson& json, BrokerVersionResponse const& response)
{
    json = OrderedJson::object();
    json["brokerId"] = response.broker_id;
    json["version"] = response.version ? OrderedJson(*response.version) : OrderedJson(nullptr);
}

void to_json(OrderedJson& json, StartConsumingResponse const& response)
{
    json = OrderedJson::object();
    json["success"] = response.success;
    json["consumerId"] = response.consumer_id;
    if (response.error)
        json["error"] = *response.error;
}

void to_json(OrderedJson& json, PublishMessageResponse const& response)
{
    json = OrderedJson::object();
    json["success"] = response.success;
    json["partition"] = response.partition;
    json["offset"] = response.offset;
    if (response.error)
        json["error"] = *response.error;
}

}
