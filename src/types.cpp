#include "types.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <span>

#include <glib.h>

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

// ---- Store documents, identifiers and times -----------------------------------

namespace {

// Hands the text to the JSON reader one byte at a time and remembers how far
// it has read, which is the only way to learn where a reader event happened.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = char const*;
    using reference = char const&;

    CountingIterator(char const* current, std::size_t* consumed, char const* begin)
        : m_current(current)
        , m_consumed(consumed)
        , m_begin(begin)
    {
    }

    reference operator*() const { return *m_current; }
    CountingIterator& operator++()
    {
        ++m_current;
        *m_consumed = static_cast<std::size_t>(m_current - m_begin);
        return *this;
    }
    CountingIterator operator++(int)
    {
        auto before = *this;
        ++*this;
        return before;
    }
    bool operator==(CountingIterator const& other) const { return m_current == other.m_current; }

private:
    char const* m_current;
    std::size_t* m_consumed;
    char const* m_begin;
};

// The reader's own exception text starts with a bracketed id that says
// nothing to a person mending the file.
std::string without_exception_id(std::string text)
{
    if (text.starts_with("[json.exception.")) {
        auto end = text.find("] ");
        if (end != std::string::npos)
            text.erase(0, end + 2);
    }
    return text;
}

}

std::string json_pointer_step(std::string_view key)
{
    std::string step = "/";
    for (char c : key) {
        if (c == '~')
            step += "~0";
        else if (c == '/')
            step += "~1";
        else
            step += c;
    }
    return step;
}

// Builds the document from the reader's events, refusing a key that its
// object already holds.
class JsonDocumentBuilder {
public:
    JsonDocumentBuilder(std::string_view text, std::size_t const& consumed, JsonDocument& document)
        : m_text(text)
        , m_consumed(consumed)
        , m_document(document)
    {
    }

    bool null() { return add_scalar(Json(nullptr)); }
    bool boolean(bool value) { return add_scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add_scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add_scalar(Json(value)); }
    bool number_float(Json::number_float_t value, Json::string_t const&) { return add_scalar(Json(value)); }
    bool string(Json::string_t& value) { return add_scalar(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return false; }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& key)
    {
        auto& open_container = m_open.back();
        if (open_container.value->contains(key)) {
            m_error = "duplicate key `" + key + "` at " + position_text(here());
            return false;
        }
        m_pending_key = std::move(key);
        return true;
    }

    bool parse_error(std::size_t, std::string const&, nlohmann::detail::exception const& error)
    {
        m_error = without_exception_id(error.what());
        return false;
    }

    std::optional<std::string> const& error() const { return m_error; }

    static std::string position_text(TextPosition position)
    {
        return "line " + std::to_string(position.line) + ", column " + std::to_string(position.column);
    }

private:
    struct OpenContainer {
        Json* value;
        std::string pointer;
        std::size_t next_index { 0 };
    };

    // Line and column of the reader's position; the reader only moves forward,
    // so the line count carries on from the last call.
    TextPosition here()
    {
        auto end = std::min(m_consumed, m_text.size());
        for (; m_counted < end; ++m_counted) {
            if (m_text[m_counted] == '\n') {
                ++m_position.line;
                m_line_start = m_counted + 1;
            }
        }
        m_position.column = end - m_line_start;
        return m_position;
    }

    // Places a finished or newly opened value into its container.
    std::pair<Json*, std::string> place(Json value)
    {
        if (m_open.empty()) {
            m_document.m_root = std::move(value);
            return { &m_document.m_root, "" };
        }
        auto& parent = m_open.back();
        if (parent.value->is_object()) {
            auto& slot = (*parent.value)[m_pending_key];
            slot = std::move(value);
            return { &slot, parent.pointer + json_pointer_step(m_pending_key) };
        }
        parent.value->push_back(std::move(value));
        return { &parent.value->back(), parent.pointer + "/" + std::to_string(parent.next_index++) };
    }

    bool add_scalar(Json value)
    {
        auto [slot, pointer] = place(std::move(value));
        m_document.m_positions.emplace(std::move(pointer), here());
        return true;
    }

    bool open(Json container)
    {
        auto [slot, pointer] = place(std::move(container));
        m_document.m_positions.emplace(pointer, here());
        m_open.push_back({ slot, std::move(pointer) });
        return true;
    }

    bool close()
    {
        m_open.pop_back();
        return true;
    }

    std::string_view m_text;
    std::size_t const& m_consumed;
    JsonDocument& m_document;
    std::vector<OpenContainer> m_open;
    std::string m_pending_key;
    std::optional<std::string> m_error;
    TextPosition m_position;
    std::size_t m_counted { 0 };
    std::size_t m_line_start { 0 };
};

ReadResult<JsonDocument> JsonDocument::parse(std::string_view text)
{
    JsonDocument document;
    std::size_t consumed = 0;
    JsonDocumentBuilder builder(text, consumed, document);
    CountingIterator first(text.data(), &consumed, text.data());
    CountingIterator last(text.data() + text.size(), &consumed, text.data());
    bool complete = Json::sax_parse(first, last, &builder);
    if (!complete || builder.error())
        return read_error(builder.error().value_or("the text is not a JSON document"));
    return document;
}

std::string JsonDocument::position_text(std::string const& pointer) const
{
    // A value that has no entry (none should) falls back to its container.
    std::string lookup = pointer;
    while (true) {
        auto it = m_positions.find(lookup);
        if (it != m_positions.end())
            return JsonDocumentBuilder::position_text(it->second);
        if (lookup.empty())
            return JsonDocumentBuilder::position_text(TextPosition {});
        lookup.erase(lookup.rfind('/'));
    }
}

std::string format_rfc3339_utc(std::chrono::system_clock::time_point instant)
{
    using namespace std::chrono;
    auto since_epoch = duration_cast<nanoseconds>(instant.time_since_epoch());
    auto whole_seconds = floor<seconds>(since_epoch);
    auto nanos = static_cast<std::uint32_t>((since_epoch - whole_seconds).count());
    sys_days day = floor<days>(sys_seconds(whole_seconds));
    year_month_day date(day);
    hh_mm_ss time(sys_seconds(whole_seconds) - day);

    char text[64];
    int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
        static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    std::string result(text, static_cast<std::size_t>(length));
    if (nanos != 0) {
        if (nanos % 1'000'000 == 0)
            std::snprintf(text, sizeof text, ".%03u", nanos / 1'000'000);
        else if (nanos % 1'000 == 0)
            std::snprintf(text, sizeof text, ".%06u", nanos / 1'000);
        else
            std::snprintf(text, sizeof text, ".%09u", nanos);
        result += text;
    }
    result += "+00:00";
    return result;
}

std::string rfc3339_utc_now()
{
    return format_rfc3339_utc(std::chrono::system_clock::now());
}

std::string random_uuid_v4()
{
    std::unique_ptr<gchar, decltype(&g_free)> text(g_uuid_string_random(), &g_free);
    return std::string(text.get());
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

// ---- Broker list and consumer groups ----

namespace ovrel {

void to_json(OrderedJson& json, ListBrokersResponse const& response)
{
    json = OrderedJson::object();
    json["brokers"] = array_of(response.brokers);
    json["controllerId"] = response.controller_id;
}

void to_json(OrderedJson& json, ConsumerGroup const& group)
{
    json = OrderedJson::object();
    json["groupId"] = group.group_id;
    json["state"] = group.state;
    json["memberCount"] = group.member_count;
    json["totalLag"] = group.total_lag;
}

void to_json(OrderedJson& json, TopicPartitionAssignment const& assignment)
{
    json = OrderedJson::object();
    json["topic"] = assignment.topic;
    json["partitions"] = assignment.partitions;
}

void to_json(OrderedJson& json, ConsumerGroupMember const& member)
{
    json = OrderedJson::object();
    json["memberId"] = member.member_id;
    json["clientId"] = member.client_id;
    json["clientHost"] = member.client_host;
    json["assignments"] = array_of(member.assignments);
}

void to_json(OrderedJson& json, ConsumerGroupOffset const& offset)
{
    json = OrderedJson::object();
    json["topic"] = offset.topic;
    json["partition"] = offset.partition;
    json["committedOffset"] = offset.committed_offset;
    json["logEndOffset"] = offset.log_end_offset;
    json["lag"] = offset.lag;
}

void to_json(OrderedJson& json, ConsumerGroupDetails const& details)
{
    json = OrderedJson::object();
    json["groupId"] = details.group_id;
    json["state"] = details.state;
    json["protocolType"] = details.protocol_type;
    json["protocol"] = details.protocol;
    json["coordinatorId"] = details.coordinator_id;
    json["members"] = array_of(details.members);
    json["offsets"] = array_of(details.offsets);
    json["subscribedTopics"] = details.subscribed_topics;
    json["totalLag"] = details.total_lag;
}

void to_json(OrderedJson& json, ListConsumerGroupsResponse const& response)
{
    json = OrderedJson::object();
    json["groups"] = array_of(response.groups);
}

}
