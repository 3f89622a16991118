#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "error.h"
// Records carry their times as RFC 3339 texts.
#include "time_text.h"

namespace ovrel {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A reading error carries the reader's own text; callers add where it happened.
struct ReadError {
    std::string message;
};

inline ReadError read_error(std::string message)
{
    return ReadError { std::move(message) };
}

template<typename T>
using ReadResult = Result<T, ReadError>;

// ---- Reading ----------------------------------------------------------------

template<typename T>
struct JsonRead;

template<typename T>
ReadResult<T> read_json(Json const& value)
{
    return JsonRead<T>::read(value);
}

std::string json_type_text(Json const& value);

template<>
struct JsonRead<std::string> {
    static ReadResult<std::string> read(Json const&);
};
template<>
struct JsonRead<bool> {
    static ReadResult<bool> read(Json const&);
};
template<>
struct JsonRead<std::int32_t> {
    static ReadResult<std::int32_t> read(Json const&);
};
template<>
struct JsonRead<std::int64_t> {
    static ReadResult<std::int64_t> read(Json const&);
};
template<>
struct JsonRead<std::uint64_t> {
    static ReadResult<std::uint64_t> read(Json const&);
};
template<>
struct JsonRead<std::uint32_t> {
    static ReadResult<std::uint32_t> read(Json const&);
};

template<typename T>
struct JsonRead<std::vector<T>> {
    static ReadResult<std::vector<T>> read(Json const& value)
    {
        if (!value.is_array())
            return read_error("invalid type: " + json_type_text(value) + ", expected a sequence");
        std::vector<T> items;
        items.reserve(value.size());
        for (auto const& element : value) {
            auto item = read_json<T>(element);
            if (!item)
                return std::move(item).error();
            items.push_back(std::move(item).value());
        }
        return items;
    }
};

template<typename T>
struct JsonRead<std::map<std::string, T>> {
    static ReadResult<std::map<std::string, T>> read(Json const& value)
    {
        if (!value.is_object())
            return read_error("invalid type: " + json_type_text(value) + ", expected a map");
        std::map<std::string, T> items;
        for (auto const& [key, element] : value.items()) {
            auto item = read_json<T>(element);
            if (!item)
                return std::move(item).error();
            items.insert_or_assign(key, std::move(item).value());
        }
        return items;
    }
};

// Reads the fields of one JSON object by the shared record rules: exact keys,
// unknown keys skipped, the first failing field in field order decides.
class ObjectFields {
public:
    explicit ObjectFields(Json const& object)
        : m_object(object)
    {
    }

    template<typename T>
    T required(char const* key)
    {
        if (m_error)
            return T {};
        auto it = m_object.find(key);
        if (it == m_object.end()) {
            m_error = std::string("missing field `") + key + "`";
            return T {};
        }
        return take<T>(key, *it);
    }

    template<typename T>
    std::optional<T> optional(char const* key)
    {
        if (m_error)
            return std::nullopt;
        auto it = m_object.find(key);
        if (it == m_object.end() || it->is_null())
            return std::nullopt;
        return take<T>(key, *it);
    }

    // A flag with a default: missing takes the default, null is an error.
    bool flag(char const* key, bool default_value)
    {
        if (m_error)
            return default_value;
        auto it = m_object.find(key);
        if (it == m_object.end())
            return default_value;
        return take<bool>(key, *it);
    }

    std::optional<std::string> const& error() const { return m_error; }

private:
    template<typename T>
    T take(char const* key, Json const& value)
    {
        auto read = read_json<T>(value);
        if (!read) {
            m_error = read.error().message + " at field `" + key + "`";
            return T {};
        }
        return std::move(read).value();
    }

    Json const& m_object;
    std::optional<std::string> m_error;
};

// ---- Cluster and authentication records ------------------------------------

enum class AuthMethod {
    None,
    SaslPlain,
    SaslScram256,
    SaslScram512,
    Ssl,
};

std::string_view auth_method_text(AuthMethod);

struct AuthConfigNone {
    bool operator==(AuthConfigNone const&) const = default;
};
struct AuthConfigSasl {
    std::string username {};
    bool operator==(AuthConfigSasl const&) const = default;
};
struct AuthConfigSsl {
    std::optional<std::string> ca_path {};
    std::optional<std::string> cert_path {};
    std::optional<std::string> key_path {};
    bool operator==(AuthConfigSsl const&) const = default;
};
using AuthConfig = std::variant<AuthConfigNone, AuthConfigSasl, AuthConfigSsl>;

struct KafkaCluster {
    std::string id {};
    std::string name {};
    std::vector<std::string> bootstrap_servers {};
    AuthMethod auth_method { AuthMethod::None };
    AuthConfig auth_config { AuthConfigNone {} };
    bool use_tls { false };
    std::optional<std::string> color {};
    std::optional<std::string> group {};
    bool read_only { false };
    std::string created_at {};
    std::string updated_at {};

    bool operator==(KafkaCluster const&) const = default;
};

template<>
struct JsonRead<AuthMethod> {
    static ReadResult<AuthMethod> read(Json const&);
};
template<>
struct JsonRead<AuthConfig> {
    static ReadResult<AuthConfig> read(Json const&);
};
template<>
struct JsonRead<KafkaCluster> {
    static ReadResult<KafkaCluster> read(Json const&);
};

void to_json(OrderedJson&, AuthMethod);
void to_json(OrderedJson&, AuthConfig const&);
void to_json(OrderedJson&, KafkaCluster const&);

// ---- Message, header and start-position records ----------------------------

enum class TimestampType {
    CreateTime,
    LogAppendTime,
};
enum class MessageFormat {
    Json,
    Text,
    Binary,
};

std::string_view timestamp_type_text(TimestampType);
std::string_view message_format_text(MessageFormat);

struct MessageHeader {
    std::string key {};
    std::string value {};
    bool operator==(MessageHeader const&) const = default;
};

struct KafkaMessage {
    std::string topic {};
    std::int32_t partition { 0 };
    std::int64_t offset { 0 };
    std::string timestamp {};
    TimestampType timestamp_type { TimestampType::CreateTime };
    std::optional<std::string> key {};
    MessageFormat key_format { MessageFormat::Text };
    std::string value {};
    MessageFormat value_format { MessageFormat::Text };
    std::vector<MessageHeader> headers {};
    bool value_truncated { false };
    std::optional<std::uint64_t> value_original_size {};
    bool is_tombstone { false };
};

struct StartBeginning {
    bool operator==(StartBeginning const&) const = default;
};
struct StartEnd {
    bool operator==(StartEnd const&) const = default;
};
struct StartOffset {
    std::int32_t partition { 0 };
    std::int64_t offset { 0 };
    bool operator==(StartOffset const&) const = default;
};
struct StartTimestamp {
    std::string timestamp {};
    bool operator==(StartTimestamp const&) const = default;
};
using ConsumeStartPosition = std::variant<StartBeginning, StartEnd, StartOffset, StartTimestamp>;

struct PublishMessageRequest {
    std::string topic_name {};
    std::optional<std::int32_t> partition {};
    std::optional<std::string> key {};
    std::string value {};
    std::vector<MessageHeader> headers {};
};

template<>
struct JsonRead<MessageHeader> {
    static ReadResult<MessageHeader> read(Json const&);
};
template<>
struct JsonRead<ConsumeStartPosition> {
    static ReadResult<ConsumeStartPosition> read(Json const&);
};
template<>
struct JsonRead<PublishMessageRequest> {
    static ReadResult<PublishMessageRequest> read(Json const&);
};

void to_json(OrderedJson&, TimestampType);
void to_json(OrderedJson&, MessageFormat);
void to_json(OrderedJson&, MessageHeader const&);
void to_json(OrderedJson&, KafkaMessage const&);

// ---- Topic, broker and response records -------------------------------------

struct Topic {
    std::string name {};
    std::int32_t partition_count { 0 };
    std::int32_t replication_factor { 0 };
    bool is_internal { false };
};

struct Partition {
    std::int32_t partition_id { 0 };
    std::int32_t leader { 0 };
    std::vector<std::int32_t> replicas {};
    std::vector<std::int32_t> isr {};
    // Absent when the broker could not be asked, written as null.
    std::optional<std::int64_t> earliest_offset {};
    std::optional<std::int64_t> latest_offset {};
};

struct TopicDetails {
    std::string name {};
    std::int32_t partition_count { 0 };
    std::int32_t replication_factor { 0 };
    bool is_internal { false };
    std::map<std::string, std::string> config {};
    std::vector<Partition> partitions {};
    // Partitions without a leader, and those with fewer in-sync replicas than replicas.
    std::int32_t offline_partitions { 0 };
    std::int32_t under_replicated_partitions { 0 };
    // False when a watermark is unknown, so a message count summed from the
    // partitions misses some; absent otherwise.
    std::optional<bool> messages_complete {};
};

struct ConfigEntry {
    std::string name {};
    std::string value {};
    bool is_default { false };
};

struct ClusterInfoBroker {
    std::int32_t id { 0 };
    std::string host {};
    std::int32_t port { 0 };
    std::optional<std::string> rack {};
    bool is_controller { false };
};

struct ListClustersResponse {
    std::vector<KafkaCluster> clusters {};
};
struct SaveClusterResponse {
    bool success { true };
    std::string cluster_id {};
};
// One shape answers disconnect, topic changes, pause, resume, delete and stop.
struct SuccessResponse {
    bool success { true };
};
using DeleteClusterResponse = SuccessResponse;
using StopConsumingResponse = SuccessResponse;

struct KafkaConnectResponse {
    bool success { true };
    std::string cluster_id {};
    std::int32_t broker_count { 0 };
    // Null when the cluster does not name its controller (KRaft with several voters).
    std::optional<std::int32_t> controller_id {};
    std::optional<std::string> cluster_name {};
    std::optional<std::string> error {};
};
struct KafkaTestResponse {
    bool success { true };
    std::optional<std::int32_t> broker_count {};
    std::optional<std::uint64_t> latency_ms {};
    std::optional<std::string> error {};
};
struct HealthCheckResponse {
    bool healthy { true };
    std::string cluster_id {};
    std::uint64_t latency_ms { 0 };
    // Broker ids this connection saw in an earlier answer that the latest one
    // lacks, in ascending order.
    std::vector<std::int32_t> missing_brokers {};
    std::uint64_t offline_partitions { 0 };
    std::uint64_t under_replicated_partitions { 0 };
};
struct ListTopicsResponse {
    std::vector<Topic> topics {};
};
struct ConfigResponse {
    std::vector<ConfigEntry> configs {};
};
struct ClusterInfoResponse {
    std::string cluster_id {};
    // Absent when the brokers do not say which node is the active controller.
    std::optional<std::int32_t> controller_id {};
    std::vector<ClusterInfoBroker> brokers {};
    std::uint64_t topic_count { 0 };
    std::uint64_t total_partitions { 0 };
    std::uint64_t under_replicated_partitions { 0 };
    std::vector<std::int32_t> missing_brokers {};
    std::uint64_t offline_partitions { 0 };
};
struct BrokerVersionResponse {
    std::int32_t broker_id { 0 };
    std::optional<std::string> version {};
};
struct StartConsumingResponse {
    bool success { true };
    std::string consumer_id {};
    std::optional<std::string> error {};
};
struct PublishMessageResponse {
    bool success { true };
    std::int32_t partition { 0 };
    std::int64_t offset { 0 };
    std::optional<std::string> error {};
};

void to_json(OrderedJson&, Topic const&);
void to_json(OrderedJson&, Partition const&);
void to_json(OrderedJson&, TopicDetails const&);
void to_json(OrderedJson&, ConfigEntry const&);
void to_json(OrderedJson&, ClusterInfoBroker const&);
void to_json(OrderedJson&, ListClustersResponse const&);
void to_json(OrderedJson&, SaveClusterResponse const&);
void to_json(OrderedJson&, SuccessResponse const&);
void to_json(OrderedJson&, KafkaConnectResponse const&);
void to_json(OrderedJson&, KafkaTestResponse const&);
void to_json(OrderedJson&, HealthCheckResponse const&);
void to_json(OrderedJson&, ListTopicsResponse const&);
void to_json(OrderedJson&, ConfigResponse const&);
void to_json(OrderedJson&, ClusterInfoResponse const&);
void to_json(OrderedJson&, BrokerVersionResponse const&);
void to_json(OrderedJson&, StartConsumingResponse const&);
void to_json(OrderedJson&, PublishMessageResponse const&);

// ---- Store documents and identifiers -----------------------------------------

// Where a value stands in a JSON text: 1-based line, and the byte column on
// that line at which the reader had taken the value in.
struct TextPosition {
    std::size_t line { 1 };
    std::size_t column { 0 };
};

// A JSON text read by the store file's stricter rule: a key given twice in
// one object is an error instead of the last one silently winning. The place
// of every value is kept by its JSON pointer, so a reading error found later
// can still name its line and column.
class JsonDocument {
public:
    static ReadResult<JsonDocument> parse(std::string_view text);

    Json const& root() const { return m_root; }
    // "line L, column C" of the value at the pointer ("" is the root).
    std::string position_text(std::string const& pointer) const;

private:
    JsonDocument() = default;

    Json m_root;
    std::map<std::string, TextPosition> m_positions;

    friend class JsonDocumentBuilder;
};

// The JSON pointer step for one object key or array index.
std::string json_pointer_step(std::string_view key);

// A random (version 4) UUID in lower-case hyphenated form.
std::string random_uuid_v4();

// ---- Writing ------------------------------------------------------------------

// Compact JSON text, as every answer crosses the bridge. Never throws: a byte
// string that is not UTF-8 is written with replacement characters.
std::string to_compact_json(OrderedJson const&);
std::string to_pretty_json(OrderedJson const&);

template<typename T>
std::string to_ipc_body(T const& record)
{
    OrderedJson object = record;
    return to_compact_json(object);
}

}

// ---- Broker list and consumer groups ----

namespace ovrel {

// One broker of the broker list: the same record and writer as the broker of
// the cluster counts.
using BrokerInfo = ClusterInfoBroker;

struct ListBrokersResponse {
    std::vector<BrokerInfo> brokers;
    std::optional<std::int32_t> controller_id {};
    std::vector<std::int32_t> missing_brokers {};
};

// A number the brokers did not answer is absent and written as null. A lag
// total that misses some partitions holds the sum of the rest, and
// lag_complete is false (absent when the total is complete).
struct ConsumerGroup {
    std::string group_id;
    std::string state;
    std::optional<std::uint64_t> member_count { 0 };
    std::optional<std::int64_t> total_lag { 0 };
    std::optional<bool> lag_complete;
};

struct TopicPartitionAssignment {
    std::string topic;
    std::vector<std::int32_t> partitions;
};

struct ConsumerGroupMember {
    std::string member_id;
    std::string client_id;
    std::string client_host;
    std::vector<TopicPartitionAssignment> assignments;
};

struct ConsumerGroupOffset {
    std::string topic;
    std::int32_t partition { 0 };
    std::int64_t committed_offset { 0 };
    std::optional<std::int64_t> log_end_offset { 0 };
    std::optional<std::int64_t> lag { 0 };
};

struct ConsumerGroupDetails {
    std::string group_id;
    std::string state;
    std::string protocol_type;
    std::string protocol;
    std::int32_t coordinator_id { 0 };
    std::vector<ConsumerGroupMember> members;
    std::vector<ConsumerGroupOffset> offsets;
    std::vector<std::string> subscribed_topics;
    std::optional<std::int64_t> total_lag { 0 };
    std::optional<bool> lag_complete;
};

struct ListConsumerGroupsResponse {
    std::vector<ConsumerGroup> groups;
    // False when a broker did not answer the listing: the groups it coordinates
    // may be missing (absent when every broker answered).
    std::optional<bool> groups_complete {};
};

void to_json(OrderedJson&, ListBrokersResponse const&);
void to_json(OrderedJson&, ConsumerGroup const&);
void to_json(OrderedJson&, TopicPartitionAssignment const&);
void to_json(OrderedJson&, ConsumerGroupMember const&);
void to_json(OrderedJson&, ConsumerGroupOffset const&);
void to_json(OrderedJson&, ConsumerGroupDetails const&);
void to_json(OrderedJson&, ListConsumerGroupsResponse const&);

}
