/*
 * Converts the program's records to and from JSON, reads JSON documents while noting where each
 * value stands, and makes random identifiers. Each record has one constant list that ties JSON
 * names to members and says what happens when a value is absent; templates walk that list to read
 * through the JsonRead specialisations and to write through the to_json overloads. Read errors
 * travel as ReadResult texts that name the type or value found and what was expected.
 * JsonDocument::parse drives the library's event reader, with an iterator that counts bytes and a
 * builder that uses the count for positions and refuses duplicate keys and too deep nesting.
 */
#include "types.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include <glib.h>

#include "json_input.h"

namespace ovrel {

// ---- Reading primitives ------------------------------------------------------

std::string json_type_text(Json const& value)
{
    // The result is the middle part of messages such as "invalid type: integer `5`, expected a
    // string". Scalars show their value, while objects and arrays are named by kind only, which
    // keeps the message short.
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string:
        // Dumping quotes and escapes the string. The replace handler matters because the default
        // one throws on invalid UTF-8, and building an error message must not fail in turn.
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
    // No conversion is attempted: the number 5 is refused where a string is expected, as is null.
    if (!value.is_string())
        return read_error("invalid type: " + json_type_text(value) + ", expected a string");
    return value.get<std::string>();
}

ReadResult<bool> JsonRead<bool>::read(Json const& value)
{
    // Neither 0 and 1 nor the strings "true" and "false" pass for a flag.
    if (!value.is_boolean())
        return read_error("invalid type: " + json_type_text(value) + ", expected a boolean");
    return value.get<bool>();
}

namespace {

// Only JSON integers count: a fraction or an exponent makes the number a float.
template<typename Int>
ReadResult<Int> read_integer(Json const& value, char const* expected)
{
    // The JSON reader stores an integer written without a minus sign as unsigned, so this branch
    // sees the ordinary positive numbers. The comparison is made in 64 bits before narrowing:
    // 3000000000 fits u32 but is refused for i32, whose maximum is 2147483647.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
            return read_error("invalid value: integer `" + value.dump() + "`, expected " + expected);
        return static_cast<Int>(number);
    }
    // Integers written with a minus sign arrive here. This test is also true for unsigned numbers,
    // so it has to come after the branch above.
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        // The maximum of u64 cast to a signed 64-bit number would turn into -1 and spoil the range
        // test, so unsigned targets check the sign alone.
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
    // Reached by everything that is not an integer: 1.0 and 1e3 are reported as floating point,
    // although their value is whole.
    return read_error("invalid type: " + json_type_text(value) + ", expected " + expected);
}

}

ReadResult<std::int32_t> JsonRead<std::int32_t>::read(Json const& value)
{
    // The second argument is the name of the type as error messages show it, as in "expected i32".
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

// Finds the text in the list and casts its index to the enumeration, so the enumerators must count
// up from 0 in the same order as the texts.
template<typename Enum, std::size_t N>
ReadResult<Enum> read_enum(Json const& value, std::array<std::string_view, N> const& texts, char const* what)
{
    if (!value.is_string())
        return read_error("invalid type: " + json_type_text(value) + ", expected " + what);
    auto const& text = value.get_ref<std::string const&>();
    // The comparison is exact and minds case: `ssl` is not `SSL`.
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == text)
            return static_cast<Enum>(i);
    }
    // Lists the accepted texts in backquotes with commas between them, for example `None`, `Sasl`,
    // `Ssl`.
    std::string expected;
    for (std::size_t i = 0; i < N; ++i)
        expected += (i ? ", `" : "`") + std::string(texts[i]) + "`";
    return read_error("unknown variant `" + text + "`, expected one of " + expected);
}

// The order of each list carries meaning. In the first three the index is the numeric value of the
// enumerator, for reading and writing alike, so a new enumerator needs its text at the same place.
constexpr std::array<std::string_view, 5> auth_method_texts { "NONE", "SASL_PLAIN", "SASL_SCRAM_256", "SASL_SCRAM_512", "SSL" };
constexpr std::array<std::string_view, 2> timestamp_type_texts { "CREATE_TIME", "LOG_APPEND_TIME" };
constexpr std::array<std::string_view, 3> message_format_texts { "json", "text", "binary" };
// For the tag lists the index is that of the variant's alternative: tag and alternative must stand
// at the same place, and there must be as many tags as alternatives.
constexpr std::array<std::string_view, 3> auth_config_tags { "None", "Sasl", "Ssl" };
constexpr std::array<std::string_view, 4> start_position_tags { "beginning", "end", "offset", "timestamp" };

// A tagged record needs its `type`; the variant is the tag's index.
ReadResult<std::size_t> read_tag(Json const& value, std::span<std::string_view const> tags)
{
    if (!value.is_object())
        return read_error("invalid type: " + json_type_text(value) + ", expected an object with a `type` tag");
    // A missing tag, a tag that is not a string and an unknown tag get different messages, so a
    // person editing the JSON can tell what to mend.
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

// These three index their list without a bounds check, so the argument must be a declared
// enumerator and not an arbitrary number cast to the type.
std::string_view auth_method_text(AuthMethod method) { return auth_method_texts[static_cast<std::size_t>(method)]; }
std::string_view timestamp_type_text(TimestampType type) { return timestamp_type_texts[static_cast<std::size_t>(type)]; }
std::string_view message_format_text(MessageFormat format) { return message_format_texts[static_cast<std::size_t>(format)]; }

ReadResult<AuthMethod> JsonRead<AuthMethod>::read(Json const& value)
{
    return read_enum<AuthMethod>(value, auth_method_texts, "an authentication method");
}

// ---- Record field lists --------------------------------------------------------
//
// Each record names its fields once, in the order they are written; the
// reader and the writer both walk that list.

namespace {

// What a field does when its value may be absent.
enum class Presence {
    // Read: must be there. Written always.
    Required,
    // An optional member. Read: missing or null is absent. Written only when present.
    OmittedWhenAbsent,
    // An optional member. Read: missing or null is absent. Written as null when absent.
    NullWhenAbsent,
    // A flag. Read: missing keeps the record's default, null is an error. Written always.
    Defaulted,
    // A flag. Read as Defaulted. Written only when true.
    OmittedWhenFalse,
};

// One entry of a field list: the JSON name, the member it belongs to and the rule for absence. The
// member's type is part of the entry's type, which lets read_field and write_field choose their
// branch at compile time.
template<typename Record, typename Member>
struct Field {
    char const* name;
    Member Record::* member;
    Presence presence;
};

// Tells std::optional members from all others. The nested type exists only for optionals, so it
// may be named only in a branch that has tested the value first.
template<typename T>
struct OptionalValue : std::false_type { };
template<typename T>
struct OptionalValue<std::optional<T>> : std::true_type {
    using type = T;
};

// Only an optional member can be absent and only a flag can default, which
// the lists, being constants, check as they compile.
template<typename Record, typename Member>
consteval Field<Record, Member> field(char const* name, Member Record::* member, Presence presence = Presence::Required)
{
    // The first rule works both ways: an optional member listed without a presence would be
    // Required and does not compile either.
    bool absent_rule = presence == Presence::OmittedWhenAbsent || presence == Presence::NullWhenAbsent;
    bool flag_rule = presence == Presence::Defaulted || presence == Presence::OmittedWhenFalse;
    // A throw reached during constant evaluation is a compile error, so this never throws at run
    // time.
    if (absent_rule != OptionalValue<Member>::value || (flag_rule && !std::is_same_v<Member, bool>))
        throw "the presence rule does not fit the member";
    return { name, member, presence };
}

// Depends on the template parameter, so the assertion that uses it fails when a record without a
// list is instantiated, not as soon as the template is parsed.
template<typename Record>
constexpr bool always_false = false;

// The field list of a record; every record that is read or written specialises it.
template<typename Record>
constexpr auto record_fields = [] {
    static_assert(always_false<Record>, "a record needs its field list");
    return std::tuple {};
}();

// Fills one member from the object. Failures are kept in ObjectFields and not returned, so
// read_fields can run through the whole list and ask once at the end.
template<typename Record, typename Member>
void read_field(ObjectFields& fields, Record& record, Field<Record, Member> const& field)
{
    auto& member = record.*field.member;
    // OmittedWhenAbsent and NullWhenAbsent differ in writing only, so reading needs no look at the
    // presence.
    if constexpr (OptionalValue<Member>::value) {
        member = fields.optional<typename OptionalValue<Member>::type>(field.name);
    } else if constexpr (std::is_same_v<Member, bool>) {
        // For a flag that may be missing, the member's present value is passed as the default.
        // That is why the record must be initialised before its fields are read.
        if (field.presence == Presence::Required)
            member = fields.required<bool>(field.name);
        else
            member = fields.flag(field.name, member);
    } else {
        member = fields.required<Member>(field.name);
    }
}

// The counterpart of read_field. Assigning to the JSON value picks the to_json overload of the
// member's type, so nested records and lists of records are written by the same means.
template<typename Record, typename Member>
void write_field(OrderedJson& json, Record const& record, Field<Record, Member> const& field)
{
    auto const& member = record.*field.member;
    if constexpr (OptionalValue<Member>::value) {
        // Absent members show in two ways: an unknown `latestOffset` is written as null, while an
        // absent `messagesComplete` leaves no key at all.
        if (member)
            json[field.name] = *member;
        else if (field.presence == Presence::NullWhenAbsent)
            json[field.name] = nullptr;
    } else if constexpr (std::is_same_v<Member, bool>) {
        // A false `isTombstone` is left out, whereas a false `useTls` is still written as false.
        if (member || field.presence != Presence::OmittedWhenFalse)
            json[field.name] = member;
    } else {
        json[field.name] = member;
    }
}

// The fields in list order; the first that fails decides the error.
template<typename Record>
ReadResult<Record> read_fields(Json const& value)
{
    // The braces give each member its default, and a flag missing from the JSON keeps that value.
    Record record {};
    ObjectFields fields(value);
    // A fold over the comma operator runs from left to right, so the fields are read in list
    // order. A later field is still visited after an earlier one has failed.
    std::apply([&](auto const&... field) { (read_field(fields, record, field), ...); }, record_fields<Record>);
    if (fields.error())
        return read_error(*fields.error());
    return record;
}

template<typename Record>
ReadResult<Record> read_record(Json const& value, char const* record_name)
{
    // Without this check an array or a string would reach ObjectFields, which works on the members
    // of an object.
    if (!value.is_object())
        return read_error("invalid type: " + json_type_text(value) + ", expected struct " + record_name);
    return read_fields<Record>(value);
}

template<typename Record>
void write_fields(OrderedJson& json, Record const& record)
{
    std::apply([&](auto const&... field) { (write_field(json, record, field), ...); }, record_fields<Record>);
}

// Starting from an empty object discards what the target held and makes a record without fields
// come out as {} and not as null.
template<typename Record>
void write_record(OrderedJson& json, Record const& record)
{
    json = OrderedJson::object();
    write_fields(json, record);
}

// A tagged record: its `type` picks the alternative, whose fields follow.
template<typename Variant, std::size_t Index = 0>
ReadResult<Variant> read_alternative(Json const& value, std::size_t tag)
{
    // Each step compares the tag with one index and hands over to the next: tag 2 passes indexes 0
    // and 1 and is read as alternative 2. The last index is taken without a comparison, which
    // relies on the tag being smaller than the number of alternatives.
    if constexpr (Index + 1 < std::variant_size_v<Variant>) {
        if (tag != Index)
            return read_alternative<Variant, Index + 1>(value, tag);
    }
    // The field reader is called directly, as read_tag has already made sure that the value is an
    // object.
    auto alternative = read_fields<std::variant_alternative_t<Index, Variant>>(value);
    if (!alternative)
        return std::move(alternative).error();
    // The alternative is built by index and not by type, so the tag's index decides even if two
    // alternatives had the same type.
    return Variant { std::in_place_index<Index>, std::move(alternative).value() };
}

template<typename Variant>
ReadResult<Variant> read_tagged(Json const& value, std::span<std::string_view const> tags)
{
    // The index found here is at once the position in the tag list and the number of the
    // alternative to read.
    auto tag = read_tag(value, tags);
    if (!tag)
        return std::move(tag).error();
    return read_alternative<Variant>(value, tag.value());
}

template<typename Variant>
void write_tagged(OrderedJson& json, Variant const& variant, std::span<std::string_view const> tags)
{
    json = OrderedJson::object();
    // Written before the fields so that `type` comes first in the output. An alternative with an
    // empty list yields the tag alone, for example {"type":"beginning"}.
    json["type"] = tags[variant.index()];
    std::visit([&](auto const& alternative) { write_fields(json, alternative); }, variant);
}

using enum Presence;

// A tag alone has no fields.
template<>
constexpr auto record_fields<AuthConfigNone> = std::tuple {};
// Even an alternative without members needs its empty list, because the general template refuses
// to compile.
template<>
constexpr auto record_fields<StartBeginning> = std::tuple {};
template<>
constexpr auto record_fields<StartEnd> = std::tuple {};
// The user name is the only thing read or written for this alternative.
template<>
constexpr auto record_fields<AuthConfigSasl> = std::tuple {
    field("username", &AuthConfigSasl::username),
};
// All three paths may be missing, so {"type":"Ssl"} is a complete configuration.
template<>
constexpr auto record_fields<AuthConfigSsl> = std::tuple {
    field("caPath", &AuthConfigSsl::ca_path, OmittedWhenAbsent),
    field("certPath", &AuthConfigSsl::cert_path, OmittedWhenAbsent),
    field("keyPath", &AuthConfigSsl::key_path, OmittedWhenAbsent),
};
// Only useTls, color, group and readOnly may be missing from a stored cluster; the lack of any
// other field fails the read. A new field should get a rule that tolerates absence if documents
// written before it must still load.
template<>
constexpr auto record_fields<KafkaCluster> = std::tuple {
    field("id", &KafkaCluster::id),
    field("name", &KafkaCluster::name),
    field("bootstrapServers", &KafkaCluster::bootstrap_servers),
    field("authMethod", &KafkaCluster::auth_method),
    field("authConfig", &KafkaCluster::auth_config),
    field("useTls", &KafkaCluster::use_tls, Defaulted),
    field("color", &KafkaCluster::color, OmittedWhenAbsent),
    field("group", &KafkaCluster::group, OmittedWhenAbsent),
    field("readOnly", &KafkaCluster::read_only, Defaulted),
    field("createdAt", &KafkaCluster::created_at),
    field("updatedAt", &KafkaCluster::updated_at),
};
template<>
constexpr auto record_fields<MessageHeader> = std::tuple {
    field("key", &MessageHeader::key),
    field("value", &MessageHeader::value),
};
// The two flags and the original size appear only when they have something to say, which keeps
// ordinary messages short. The value itself is written for each message, tombstones included.
template<>
constexpr auto record_fields<KafkaMessage> = std::tuple {
    field("topic", &KafkaMessage::topic),
    field("partition", &KafkaMessage::partition),
    field("offset", &KafkaMessage::offset),
    field("timestamp", &KafkaMessage::timestamp),
    field("timestampType", &KafkaMessage::timestamp_type),
    field("key", &KafkaMessage::key, OmittedWhenAbsent),
    field("keyFormat", &KafkaMessage::key_format),
    field("value", &KafkaMessage::value),
    field("valueFormat", &KafkaMessage::value_format),
    field("headers", &KafkaMessage::headers),
    field("valueTruncated", &KafkaMessage::value_truncated, OmittedWhenFalse),
    field("valueOriginalSize", &KafkaMessage::value_original_size, OmittedWhenAbsent),
    field("isTombstone", &KafkaMessage::is_tombstone, OmittedWhenFalse),
};
// Both fields are needed, as an offset has meaning only within its partition.
template<>
constexpr auto record_fields<StartOffset> = std::tuple {
    field("partition", &StartOffset::partition),
    field("offset", &StartOffset::offset),
};
template<>
constexpr auto record_fields<StartTimestamp> = std::tuple {
    field("timestamp", &StartTimestamp::timestamp),
};
// A missing or null partition or key is accepted, but headers must be present, if only as an empty
// list.
template<>
constexpr auto record_fields<PublishMessageRequest> = std::tuple {
    field("topicName", &PublishMessageRequest::topic_name),
    field("partition", &PublishMessageRequest::partition, OmittedWhenAbsent),
    field("key", &PublishMessageRequest::key, OmittedWhenAbsent),
    field("value", &PublishMessageRequest::value),
    field("headers", &PublishMessageRequest::headers),
};
template<>
constexpr auto record_fields<Topic> = std::tuple {
    field("name", &Topic::name),
    field("partitionCount", &Topic::partition_count),
    field("replicationFactor", &Topic::replication_factor),
    field("isInternal", &Topic::is_internal),
};
// An unknown watermark is written as null, so a client can tell it from an offset of 0 and finds
// the key in either case.
template<>
constexpr auto record_fields<Partition> = std::tuple {
    field("partitionId", &Partition::partition_id),
    field("leader", &Partition::leader),
    field("replicas", &Partition::replicas),
    field("isr", &Partition::isr),
    field("earliestOffset", &Partition::earliest_offset, NullWhenAbsent),
    field("latestOffset", &Partition::latest_offset, NullWhenAbsent),
};
// When the record was filled by fill_watermarks, messagesComplete is either absent or false, so
// its mere presence tells of a partial count.
template<>
constexpr auto record_fields<TopicDetails> = std::tuple {
    field("name", &TopicDetails::name),
    field("partitionCount", &TopicDetails::partition_count),
    field("replicationFactor", &TopicDetails::replication_factor),
    field("isInternal", &TopicDetails::is_internal),
    field("config", &TopicDetails::config),
    field("partitions", &TopicDetails::partitions),
    field("offlinePartitions", &TopicDetails::offline_partitions),
    field("underReplicatedPartitions", &TopicDetails::under_replicated_partitions),
    field("messagesComplete", &TopicDetails::messages_complete, OmittedWhenAbsent),
};
template<>
constexpr auto record_fields<ConfigEntry> = std::tuple {
    field("name", &ConfigEntry::name),
    field("value", &ConfigEntry::value),
    field("isDefault", &ConfigEntry::is_default),
};
template<>
constexpr auto record_fields<ClusterInfoBroker> = std::tuple {
    field("id", &ClusterInfoBroker::id),
    field("host", &ClusterInfoBroker::host),
    field("port", &ClusterInfoBroker::port),
    field("rack", &ClusterInfoBroker::rack, NullWhenAbsent),
    field("isController", &ClusterInfoBroker::is_controller),
};
template<>
constexpr auto record_fields<ListClustersResponse> = std::tuple {
    field("clusters", &ListClustersResponse::clusters),
};
template<>
constexpr auto record_fields<SaveClusterResponse> = std::tuple {
    field("success", &SaveClusterResponse::success),
    field("clusterId", &SaveClusterResponse::cluster_id),
};
template<>
constexpr auto record_fields<SuccessResponse> = std::tuple {
    field("success", &SuccessResponse::success),
};
// An unknown controller is written as null, while the cluster name and the error have no key at
// all when absent.
template<>
constexpr auto record_fields<KafkaConnectResponse> = std::tuple {
    field("success", &KafkaConnectResponse::success),
    field("clusterId", &KafkaConnectResponse::cluster_id),
    field("brokerCount", &KafkaConnectResponse::broker_count),
    field("controllerId", &KafkaConnectResponse::controller_id, NullWhenAbsent),
    field("clusterName", &KafkaConnectResponse::cluster_name, OmittedWhenAbsent),
    field("error", &KafkaConnectResponse::error, OmittedWhenAbsent),
};
// Everything but success is optional, so a reply can consist of {"success":false} and an error
// text alone.
template<>
constexpr auto record_fields<KafkaTestResponse> = std::tuple {
    field("success", &KafkaTestResponse::success),
    field("brokerCount", &KafkaTestResponse::broker_count, OmittedWhenAbsent),
    field("latencyMs", &KafkaTestResponse::latency_ms, OmittedWhenAbsent),
    field("error", &KafkaTestResponse::error, OmittedWhenAbsent),
};
template<>
constexpr auto record_fields<HealthCheckResponse> = std::tuple {
    field("healthy", &HealthCheckResponse::healthy),
    field("clusterId", &HealthCheckResponse::cluster_id),
    field("latencyMs", &HealthCheckResponse::latency_ms),
    field("missingBrokers", &HealthCheckResponse::missing_brokers),
    field("offlinePartitions", &HealthCheckResponse::offline_partitions),
    field("underReplicatedPartitions", &HealthCheckResponse::under_replicated_partitions),
};
template<>
constexpr auto record_fields<ListTopicsResponse> = std::tuple {
    field("topics", &ListTopicsResponse::topics),
};
template<>
constexpr auto record_fields<ConfigResponse> = std::tuple {
    field("configs", &ConfigResponse::configs),
};
template<>
constexpr auto record_fields<ClusterInfoResponse> = std::tuple {
    field("clusterId", &ClusterInfoResponse::cluster_id),
    field("controllerId", &ClusterInfoResponse::controller_id, NullWhenAbsent),
    field("brokers", &ClusterInfoResponse::brokers),
    field("topicCount", &ClusterInfoResponse::topic_count),
    field("totalPartitions", &ClusterInfoResponse::total_partitions),
    field("underReplicatedPartitions", &ClusterInfoResponse::under_replicated_partitions),
    field("missingBrokers", &ClusterInfoResponse::missing_brokers),
    field("offlinePartitions", &ClusterInfoResponse::offline_partitions),
};
template<>
constexpr auto record_fields<BrokerVersionResponse> = std::tuple {
    field("brokerId", &BrokerVersionResponse::broker_id),
    field("version", &BrokerVersionResponse::version, NullWhenAbsent),
};
template<>
constexpr auto record_fields<StartConsumingResponse> = std::tuple {
    field("success", &StartConsumingResponse::success),
    field("consumerId", &StartConsumingResponse::consumer_id),
    field("error", &StartConsumingResponse::error, OmittedWhenAbsent),
};
template<>
constexpr auto record_fields<PublishMessageResponse> = std::tuple {
    field("success", &PublishMessageResponse::success),
    field("partition", &PublishMessageResponse::partition),
    field("offset", &PublishMessageResponse::offset),
    field("error", &PublishMessageResponse::error, OmittedWhenAbsent),
};
template<>
constexpr auto record_fields<ListBrokersResponse> = std::tuple {
    field("brokers", &ListBrokersResponse::brokers),
    field("controllerId", &ListBrokersResponse::controller_id, NullWhenAbsent),
    field("missingBrokers", &ListBrokersResponse::missing_brokers),
};
// An unknown member count or lag is written as null, which a reader must not take for 0;
// lagComplete is left out when it holds nothing.
template<>
constexpr auto record_fields<ConsumerGroup> = std::tuple {
    field("groupId", &ConsumerGroup::group_id),
    field("state", &ConsumerGroup::state),
    field("memberCount", &ConsumerGroup::member_count, NullWhenAbsent),
    field("totalLag", &ConsumerGroup::total_lag, NullWhenAbsent),
    field("lagComplete", &ConsumerGroup::lag_complete, OmittedWhenAbsent),
};
template<>
constexpr auto record_fields<TopicPartitionAssignment> = std::tuple {
    field("topic", &TopicPartitionAssignment::topic),
    field("partitions", &TopicPartitionAssignment::partitions),
};
template<>
constexpr auto record_fields<ConsumerGroupMember> = std::tuple {
    field("memberId", &ConsumerGroupMember::member_id),
    field("clientId", &ConsumerGroupMember::client_id),
    field("clientHost", &ConsumerGroupMember::client_host),
    field("assignments", &ConsumerGroupMember::assignments),
};
// The committed offset is a plain member and has a value in each entry, while the end of the log,
// and with it the lag, may be unknown and is then null.
template<>
constexpr auto record_fields<ConsumerGroupOffset> = std::tuple {
    field("topic", &ConsumerGroupOffset::topic),
    field("partition", &ConsumerGroupOffset::partition),
    field("committedOffset", &ConsumerGroupOffset::committed_offset),
    field("logEndOffset", &ConsumerGroupOffset::log_end_offset, NullWhenAbsent),
    field("lag", &ConsumerGroupOffset::lag, NullWhenAbsent),
};
// The members, offsets and their nested assignments are records too and are written through their
// own lists and to_json overloads.
template<>
constexpr auto record_fields<ConsumerGroupDetails> = std::tuple {
    field("groupId", &ConsumerGroupDetails::group_id),
    field("state", &ConsumerGroupDetails::state),
    field("protocolType", &ConsumerGroupDetails::protocol_type),
    field("protocol", &ConsumerGroupDetails::protocol),
    field("coordinatorId", &ConsumerGroupDetails::coordinator_id),
    field("members", &ConsumerGroupDetails::members),
    field("offsets", &ConsumerGroupDetails::offsets),
    field("subscribedTopics", &ConsumerGroupDetails::subscribed_topics),
    field("totalLag", &ConsumerGroupDetails::total_lag, NullWhenAbsent),
    field("lagComplete", &ConsumerGroupDetails::lag_complete, OmittedWhenAbsent),
};
template<>
constexpr auto record_fields<ListConsumerGroupsResponse> = std::tuple {
    field("groups", &ListConsumerGroupsResponse::groups),
    field("groupsComplete", &ListConsumerGroupsResponse::groups_complete, OmittedWhenAbsent),
};

}

// ---- Record readers ------------------------------------------------------------

ReadResult<AuthConfig> JsonRead<AuthConfig>::read(Json const& value) { return read_tagged<AuthConfig>(value, auth_config_tags); }
// The record name passed here appears only in the message for a value that is not an object, as in
// "expected struct KafkaCluster". Nested values such as the authentication are read by the
// JsonRead of their own type.
ReadResult<KafkaCluster> JsonRead<KafkaCluster>::read(Json const& value) { return read_record<KafkaCluster>(value, "KafkaCluster"); }
ReadResult<MessageHeader> JsonRead<MessageHeader>::read(Json const& value) { return read_record<MessageHeader>(value, "MessageHeader"); }
ReadResult<ConsumeStartPosition> JsonRead<ConsumeStartPosition>::read(Json const& value)
{
    // Each start position is an object with a tag; a bare string such as "end" is refused by
    // read_tag.
    return read_tagged<ConsumeStartPosition>(value, start_position_tags);
}
ReadResult<PublishMessageRequest> JsonRead<PublishMessageRequest>::read(Json const& value)
{
    return read_record<PublishMessageRequest>(value, "PublishMessageRequest");
}

// ---- Record writers ------------------------------------------------------------

void to_json(OrderedJson& json, AuthMethod method) { json = auth_method_text(method); }
void to_json(OrderedJson& json, TimestampType type) { json = timestamp_type_text(type); }
void to_json(OrderedJson& json, MessageFormat format) { json = message_format_text(format); }
// The configuration is a variant, so it goes through the tagged writer, which uses the same tag
// list as the reader.
void to_json(OrderedJson& json, AuthConfig const& config) { write_tagged(json, config, auth_config_tags); }

// The JSON library finds these overloads by the type of the argument. A new record needs a field
// list above and an overload here before it can be written or used as a member of another record.
void to_json(OrderedJson& json, KafkaCluster const& record) { write_record(json, record); }
void to_json(OrderedJson& json, MessageHeader const& record) { write_record(json, record); }
void to_json(OrderedJson& json, KafkaMessage const& record) { write_record(json, record); }
void to_json(OrderedJson& json, Topic const& record) { write_record(json, record); }
void to_json(OrderedJson& json, Partition const& record) { write_record(json, record); }
void to_json(OrderedJson& json, TopicDetails const& record) { write_record(json, record); }
void to_json(OrderedJson& json, ConfigEntry const& record) { write_record(json, record); }
void to_json(OrderedJson& json, ClusterInfoBroker const& record) { write_record(json, record); }
void to_json(OrderedJson& json, ListClustersResponse const& record) { write_record(json, record); }
void to_json(OrderedJson& json, SaveClusterResponse const& record) { write_record(json, record); }
void to_json(OrderedJson& json, SuccessResponse const& record) { write_record(json, record); }
void to_json(OrderedJson& json, KafkaConnectResponse const& record) { write_record(json, record); }
void to_json(OrderedJson& json, KafkaTestResponse const& record) { write_record(json, record); }
void to_json(OrderedJson& json, HealthCheckResponse const& record) { write_record(json, record); }
void to_json(OrderedJson& json, ListTopicsResponse const& record) { write_record(json, record); }
void to_json(OrderedJson& json, ConfigResponse const& record) { write_record(json, record); }
void to_json(OrderedJson& json, ClusterInfoResponse const& record) { write_record(json, record); }
void to_json(OrderedJson& json, BrokerVersionResponse const& record) { write_record(json, record); }
void to_json(OrderedJson& json, StartConsumingResponse const& record) { write_record(json, record); }
void to_json(OrderedJson& json, PublishMessageResponse const& record) { write_record(json, record); }
void to_json(OrderedJson& json, ListBrokersResponse const& record) { write_record(json, record); }
void to_json(OrderedJson& json, ConsumerGroup const& record) { write_record(json, record); }
void to_json(OrderedJson& json, TopicPartitionAssignment const& record) { write_record(json, record); }
void to_json(OrderedJson& json, ConsumerGroupMember const& record) { write_record(json, record); }
void to_json(OrderedJson& json, ConsumerGroupOffset const& record) { write_record(json, record); }
void to_json(OrderedJson& json, ConsumerGroupDetails const& record) { write_record(json, record); }
void to_json(OrderedJson& json, ListConsumerGroupsResponse const& record) { write_record(json, record); }

// ---- Store documents and identifiers -----------------------------------------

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

    // The counter belongs to the caller. The parser takes its iterators by value and copies them,
    // and all copies report into the same counter.
    CountingIterator(char const* current, std::size_t* consumed, char const* begin)
        : m_current(current)
        , m_consumed(consumed)
        , m_begin(begin)
    {
    }

    reference operator*() const { return *m_current; }
    CountingIterator& operator++()
    {
        // Counts the byte just passed as read, so the counter is the number of bytes taken so far
        // and not the index of the last one.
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
    // Comparing the pointers is enough, since first and last run over the same text.
    bool operator==(CountingIterator const& other) const { return m_current == other.m_current; }

private:
    char const* m_current;
    // Written when the iterator advances, so the end iterator, which never moves, leaves the count
    // alone.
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

// Escapes a key as JSON Pointer (RFC 6901) asks: `a/b~c` becomes `/a~1b~0c`. Working byte by byte
// keeps a tilde that was just written from being escaped again. After this a slash in a pointer
// always separates two steps, which position_text relies on.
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
    // Keeps references to the counter and the document and a view of the text, so all three must
    // outlive the builder. The counter changes while the parser runs, hence a reference and not a
    // copy.
    JsonDocumentBuilder(std::string_view text, std::size_t const& consumed, JsonDocument& document)
        : m_text(text)
        , m_consumed(consumed)
        , m_document(document)
    {
    }

    // These handlers are called by the library's event reader. Returning true lets it go on and
    // false stops the parse, so a handler that refuses its input sets m_error first.
    bool null() { return add_scalar(Json(nullptr)); }
    bool boolean(bool value) { return add_scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add_scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add_scalar(Json(value)); }
    // The second argument is the number as it was written; only the parsed value is kept.
    bool number_float(Json::number_float_t value, Json::string_t const&) { return add_scalar(Json(value)); }
    // The parser hands over its own buffer for the text, so the string can be moved out and not
    // copied.
    bool string(Json::string_t& value) { return add_scalar(Json(std::move(value))); }
    // JSON text has no binary values; the handler is there because the reader's interface demands
    // it.
    bool binary(Json::binary_t&) { return false; }

    // The argument is an element count that JSON text does not provide, so it is ignored here and
    // for arrays.
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& key)
    {
        auto& open_container = m_open.back();
        // Checked as soon as the key is read and before its value, so the reported position is
        // that of the second key. Without this check the later value would silently replace the
        // first.
        if (open_container.value->contains(key)) {
            m_error = "duplicate key `" + key + "` at " + position_text(here());
            return false;
        }
        // The value arrives in a later event, and place() then uses this key for it.
        m_pending_key = std::move(key);
        return true;
    }

    // The library reports a syntax error through this call and does not throw. Its text already
    // names the line and column, so no position is added.
    bool parse_error(std::size_t, std::string const&, nlohmann::detail::exception const& error)
    {
        m_error = without_exception_id(error.what());
        return false;
    }

    std::optional<std::string> const& error() const { return m_error; }

    // Public and static because JsonDocument formats its stored positions with it as well.
    static std::string position_text(TextPosition position)
    {
        return "line " + std::to_string(position.line) + ", column " + std::to_string(position.column);
    }

private:
    // An object or array whose end has not been read yet: where it sits in the document, its own
    // JSON Pointer and, for arrays, the index the next element will get.
    struct OpenContainer {
        Json* value;
        std::string pointer;
        std::size_t next_index { 0 };
    };

    // Line and column of the reader's position; the reader only moves forward,
    // so the line count carries on from the last call.
    TextPosition here()
    {
        // Limits the scan to the text, so the loop cannot run past its end whatever the counter
        // says.
        auto end = std::min(m_consumed, m_text.size());
        // Starts where the last call stopped, so each byte is looked at once over the whole parse
        // and a long document does not cost a new scan for each value.
        for (; m_counted < end; ++m_counted) {
            if (m_text[m_counted] == '\n') {
                ++m_position.line;
                m_line_start = m_counted + 1;
            }
        }
        // The column counts bytes, not characters. In a text that starts with `{`, a line break
        // and `"a"`, five bytes are read after the key; the line starts at offset 2, so the column
        // is 3, that of the closing quote.
        m_position.column = end - m_line_start;
        return m_position;
    }

    // Places a finished or newly opened value into its container.
    std::pair<Json*, std::string> place(Json value)
    {
        if (m_open.empty()) {
            // Nothing is open only when the first value arrives, so this value is the document
            // itself and its pointer is the empty string.
            m_document.m_root = std::move(value);
            return { &m_document.m_root, "" };
        }
        auto& parent = m_open.back();
        if (parent.value->is_object()) {
            // Looking up the new key creates a null member, which the value then replaces. The key
            // was checked for duplicates when it was read, so no earlier value is lost.
            auto& slot = (*parent.value)[m_pending_key];
            slot = std::move(value);
            return { &slot, parent.pointer + json_pointer_step(m_pending_key) };
        }
        // For {"a":[1,{"b":2}]} the pointers come out as the empty string, `/a`, `/a/0`, `/a/1`
        // and `/a/1/b`.
        parent.value->push_back(std::move(value));
        return { &parent.value->back(), parent.pointer + "/" + std::to_string(parent.next_index++) };
    }

    bool add_scalar(Json value)
    {
        // The value is placed first, because that yields the pointer under which its position is
        // stored.
        auto [slot, pointer] = place(std::move(value));
        m_document.m_positions.emplace(std::move(pointer), here());
        return true;
    }

    bool open(Json container)
    {
        // Each level costs a position under a pointer as long as the level is
        // deep, and every later copy of the value recurses once per level.
        if (nests_too_deep(m_open.size())) {
            // m_open.size() is the number of containers already around the new one, so the limit
            // is tested before it is built or recorded. Returning false stops the parse at this
            // point.
            m_error = json_depth_error_text() + " at " + position_text(here());
            return false;
        }
        // Must come before the push below: the parent is the last entry of m_open, and the new
        // container may only become the last one once it has been placed.
        auto [slot, pointer] = place(std::move(container));
        // The pointer is copied here, as it is still needed for the entry pushed next.
        m_document.m_positions.emplace(pointer, here());
        m_open.push_back({ slot, std::move(pointer) });
        return true;
    }

    bool close()
    {
        // The container was filled where it stands in the document, so closing it only makes its
        // parent the innermost one again.
        m_open.pop_back();
        return true;
    }

    std::string_view m_text;
    std::size_t const& m_consumed;
    JsonDocument& m_document;
    // The innermost container is last. The raw pointers stay valid because only that one receives
    // new elements: while an inner container is open, its ancestors do not grow and so do not move
    // their elements.
    std::vector<OpenContainer> m_open;
    // Holds the last key read in an object. A nested object may overwrite it, since by then the
    // outer key has already been used to place that object.
    std::string m_pending_key;
    // Set when a handler stops the parse; empty as long as nothing was refused.
    std::optional<std::string> m_error;
    TextPosition m_position;
    // Number of bytes already searched for line breaks, and below it the offset at which the
    // current line begins; here() moves both forward only.
    std::size_t m_counted { 0 };
    std::size_t m_line_start { 0 };
};

// Parses the whole text in one pass and returns either the document with its positions or the
// first error. Text left over after the JSON value is an error too.
ReadResult<JsonDocument> JsonDocument::parse(std::string_view text)
{
    JsonDocument document;
    // Shared by the iterators, which write it, and the builder, which reads it. The positions work
    // only because the parser pulls its bytes one at a time through the iterator.
    std::size_t consumed = 0;
    JsonDocumentBuilder builder(text, consumed, document);
    CountingIterator first(text.data(), &consumed, text.data());
    CountingIterator last(text.data() + text.size(), &consumed, text.data());
    bool complete = Json::sax_parse(first, last, &builder);
    // The builder's message tells of a syntax error, a duplicate key or too deep nesting. The
    // general text covers a stop for which no handler left a message.
    if (!complete || builder.error())
        return read_error(builder.error().value_or("the text is not a JSON document"));
    return document;
}

// Gives the position noted for the value under this pointer, for use in error messages. The
// pointer must be empty or begin with a slash, in the escaped form json_pointer_step produces.
std::string JsonDocument::position_text(std::string const& pointer) const
{
    // A value that has no entry (none should) falls back to its container.
    std::string lookup = pointer;
    // Drops one step per round: `/a/0/b`, `/a/0`, `/a` and at last the empty string, the root. The
    // search ends there at the latest, with a default position if even the root has no entry.
    while (true) {
        auto it = m_positions.find(lookup);
        if (it != m_positions.end())
            return JsonDocumentBuilder::position_text(it->second);
        if (lookup.empty())
            return JsonDocumentBuilder::position_text(TextPosition {});
        lookup.erase(lookup.rfind('/'));
    }
}

std::string random_uuid_v4()
{
    // GLib allocates the string and the caller must free it with g_free, not delete. The smart
    // pointer does so even if making the copy below throws.
    std::unique_ptr<gchar, decltype(&g_free)> text(g_uuid_string_random(), &g_free);
    return std::string(text.get());
}

// ---- Writing -----------------------------------------------------------------

std::string to_compact_json(OrderedJson const& value)
{
    // An indent of -1 puts everything on one line, and false keeps non-ASCII text as UTF-8 without
    // escapes. Invalid UTF-8, which Kafka data may contain, becomes the replacement character; the
    // default handler would throw.
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string to_pretty_json(OrderedJson const& value)
{
    // Differs from the compact form only in its line breaks and two-space indent, and treats
    // invalid UTF-8 the same way.
    return value.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

}
