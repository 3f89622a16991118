/*
 * Pins the JSON form of the program's records in both directions: which texts read, what an error
 * must mention, and the exact text written, key order included. Most tests are tables; reading
 * cases go through one shared helper, and writing cases compare compact output with a whole
 * expected string. Further tests cover the document parser, which refuses repeated keys and
 * reports positions, and the time texts and identifiers that the program generates. The tests
 * change no common data, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "types.h"

using namespace ovrel;
using namespace std::chrono_literals;

namespace {

// A reading case: the JSON text, and either no text (it reads) or a text that
// the error must contain.
struct ReadCase {
    char const* json;
    char const* error_contains;
};

// T appears only in the body, so each call has to name it. The case must hold valid JSON, because
// Json::parse throws on a syntax error before read_json is reached; broken texts belong with the
// JsonDocument tests.
template<typename T>
void expect_reads(ReadCase const& c)
{
    auto read = read_json<T>(Json::parse(c.json));
    if (!c.error_contains) {
        EXPECT_TRUE(read.has_value()) << c.json << "\n  " << (read ? "" : read.error().message);
        return;
    }
    // A failed assertion leaves only this helper, not the test that called it, so the remaining
    // cases of a table still run.
    ASSERT_FALSE(read.has_value()) << c.json;
    // Only a fragment is looked for, so the rest of a message can be reworded without touching the
    // tables.
    EXPECT_NE(read.error().message.find(c.error_contains), std::string::npos)
        << c.json << "\n  error: " << read.error().message << "\n  wanted: " << c.error_contains;
}

// Takes either a record or an OrderedJson built from one. The expected texts have no space between
// tokens, so a change of spacing fails as surely as a change of keys.
template<typename T>
std::string compact(T const& record)
{
    return to_ipc_body(record);
}

// Holds only the keys a cluster must have; useTls, readOnly, color and group are absent. The two
// times differ so that a mix-up between them shows.
constexpr char const* minimal_cluster = R"({"id": "a", "name": "n", "bootstrapServers": ["h:9092"], "authMethod": "NONE",
    "authConfig": {"type": "None"}, "createdAt": "t1", "updatedAt": "t2"})";

}

TEST(cluster_record, reading_follows_the_record_rules)
{
    // Absent and null are different things for the flags: a missing useTls or readOnly reads,
    // while null is an error. For color and group null is accepted. Key names are case-sensitive,
    // so "Id" leaves `id` missing. When several fields are missing, as in the second case, `id` is
    // the one reported. The Sasl config under method NONE is refused for its missing username, not
    // for the mismatch.
    ReadCase const cases[] = {
        { minimal_cluster, nullptr },
        { R"({"name": "n", "bootstrapServers": [], "authConfig": {"type": "None"}, "updatedAt": "t"})", "missing field `id`" },
        { R"({"id": "a", "bootstrapServers": [], "authMethod": "NONE", "authConfig": {"type": "None"}})", "missing field `name`" },
        { R"({"id": "a", "name": "n", "bootstrapServers": [], "authMethod": "NONE", "authConfig": {"type": "None"}, "updatedAt": "t"})", "missing field `createdAt`" },
        { R"({"Id": "a", "name": "n", "bootstrapServers": [], "authMethod": "NONE", "authConfig": {"type": "None"}, "createdAt": "t", "updatedAt": "t"})", "missing field `id`" },
        { R"({"id": "a", "name": "n", "bootstrapServers": [], "authMethod": "NONE", "authConfig": {"type": "None"}, "useTls": null, "createdAt": "t", "updatedAt": "t"})", "`useTls`" },
        { R"({"id": "a", "name": "n", "bootstrapServers": [], "authMethod": "NONE", "authConfig": {"type": "None"}, "readOnly": null, "createdAt": "t", "updatedAt": "t"})", "`readOnly`" },
        { R"({"id": "a", "name": "n", "bootstrapServers": [], "authMethod": "NONE", "authConfig": {"type": "None"}, "readOnly": "yes", "createdAt": "t", "updatedAt": "t"})", "`readOnly`" },
        { R"({"id": "a", "name": "n", "bootstrapServers": [], "authMethod": "NONE", "authConfig": {"type": "None"}, "color": null, "group": null, "createdAt": "t", "updatedAt": "t"})", nullptr },
        { R"({"id": "a", "name": "n", "bootstrapServers": [], "authMethod": "sasl_plain", "authConfig": {"type": "None"}, "createdAt": "t", "updatedAt": "t"})", "`authMethod`" },
        { R"({"id": "a", "name": "n", "bootstrapServers": "h:1", "authMethod": "NONE", "authConfig": {"type": "None"}, "createdAt": "t", "updatedAt": "t"})", "`bootstrapServers`" },
        { R"({"id": "a", "name": "n", "bootstrapServers": ["h:1", 2], "authMethod": "NONE", "authConfig": {"type": "None"}, "createdAt": "t", "updatedAt": "t"})", "`bootstrapServers`" },
        { R"({"id": "a", "name": null, "bootstrapServers": [], "authMethod": "NONE", "authConfig": {"type": "None"}, "createdAt": "t", "updatedAt": "t"})", "`name`" },
        { R"({"id": "a", "name": "n", "bootstrapServers": [], "authMethod": "NONE", "authConfig": {"type": "Sasl"}, "createdAt": "t", "updatedAt": "t"})", "missing field `username`" },
        { R"({"id": "a", "name": "n", "bootstrapServers": [], "authMethod": "NONE", "authConfig": {"type": "None"}, "password": "x", "createdAt": 5, "updatedAt": "t"})", "`createdAt`" },
        { R"(["a", "n"])", "expected struct KafkaCluster" },
    };
    for (auto const& c : cases)
        expect_reads<KafkaCluster>(c);
}

TEST(cluster_record, flags_default_to_false_and_unknown_keys_are_skipped)
{
    auto json = Json::parse(minimal_cluster);
    json["password"] = "secret";
    // This key differs from `useTls` only in case, so it counts as unknown and the flag below
    // stays false.
    json["useTLS"] = true;
    auto cluster = read_json<KafkaCluster>(json);
    ASSERT_TRUE(cluster.has_value());
    EXPECT_FALSE(cluster->use_tls);
    EXPECT_FALSE(cluster->read_only);
    EXPECT_FALSE(cluster->color);
    EXPECT_EQ(cluster->created_at, "t1");
    EXPECT_EQ(cluster->updated_at, "t2");
    // Writing the record again shows that the unknown key's value was dropped on reading and
    // cannot reach the output.
    EXPECT_EQ(compact(*cluster).find("secret"), std::string::npos);
}

TEST(auth_records, reading_takes_the_tag_wherever_it_stands)
{
    // The tag decides which other keys matter. None ignores a username, Sasl requires one that is
    // not null, and Ssl treats each path as optional, with null equal to absent. A path that is
    // present must still be a string, so the number 1 is refused.
    ReadCase const cases[] = {
        { R"({"type": "None"})", nullptr },
        { R"({"type": "None", "username": "u"})", nullptr },
        { R"({"username": "u", "type": "Sasl"})", nullptr },
        { R"({"type": "Sasl", "username": null})", "`username`" },
        { R"({"type": "Ssl"})", nullptr },
        { R"({"type": "Ssl", "caPath": null, "keyPath": "k"})", nullptr },
        { R"({"type": "Ssl", "certPath": 1})", "`certPath`" },
        { R"({"type": "none"})", "unknown variant `none`" },
        { R"({"username": "u"})", "missing field `type`" },
        { R"({"type": 1})", "`type`" },
        { R"("None")", "expected an object" },
    };
    for (auto const& c : cases)
        expect_reads<AuthConfig>(c);

    // The table shows only that a text reads; these comparisons show which alternative was chosen
    // and what it holds.
    EXPECT_EQ(read_json<AuthConfig>(Json::parse(R"({"username": "u", "type": "Sasl"})")).value(),
        AuthConfig { AuthConfigSasl { "u" } });
    EXPECT_EQ(read_json<AuthConfig>(Json::parse(R"({"type": "None", "username": "u"})")).value(),
        AuthConfig { AuthConfigNone {} });
    // The extra parentheses around the expected value are needed because the preprocessor does not
    // treat braces as grouping: the commas between the initializers would split the macro's
    // arguments.
    EXPECT_EQ(read_json<AuthConfig>(Json::parse(R"({"type": "Ssl", "caPath": null, "keyPath": "k"})")).value(),
        (AuthConfig { AuthConfigSsl { .ca_path = std::nullopt, .cert_path = std::nullopt, .key_path = "k" } }));
}

TEST(auth_records, methods_read_only_from_their_exact_texts)
{
    // Each pair is checked both ways, so a text changed on the reading side alone, or on the
    // writing side alone, fails.
    std::pair<char const*, AuthMethod> const texts[] = {
        { "NONE", AuthMethod::None },
        { "SASL_PLAIN", AuthMethod::SaslPlain },
        { "SASL_SCRAM_256", AuthMethod::SaslScram256 },
        { "SASL_SCRAM_512", AuthMethod::SaslScram512 },
        { "SSL", AuthMethod::Ssl },
    };
    for (auto const& [text, method] : texts) {
        EXPECT_EQ(read_json<AuthMethod>(Json(text)).value(), method);
        EXPECT_EQ(compact(OrderedJson(method)), std::string("\"") + text + "\"");
    }
    // The near misses cover case, a dropped underscore and a trailing space; none is normalized.
    // The temporary string behind c_str() lives until the end of the full expression, which
    // includes the whole call.
    for (auto text : { "none", "Sasl_Plain", "SASL_SCRAM256", "SSL " })
        expect_reads<AuthMethod>({ (std::string("\"") + text + "\"").c_str(), "unknown variant" });
    // A number fails on its type before its value is compared with the known texts, hence the
    // different message.
    expect_reads<AuthMethod>({ "0", "invalid type" });
}

TEST(cluster_record, writer_keeps_field_order_and_leaves_out_absent_colour_and_group)
{
    // Fields not named here keep their defaults. The leading space in " h:2" must come out as it
    // went in, since the writer does not trim.
    KafkaCluster cluster {
        .id = "a",
        .name = "n",
        .bootstrap_servers = { "h:1", " h:2" },
        .auth_method = AuthMethod::Ssl,
        .auth_config = AuthConfigSsl { .key_path = "/k" },
        .created_at = "c",
        .updated_at = "u",
    };
    // False flags are written, while an absent colour, group, CA path or certificate path leaves
    // no key at all.
    EXPECT_EQ(compact(OrderedJson(cluster)),
        R"({"id":"a","name":"n","bootstrapServers":["h:1"," h:2"],"authMethod":"SSL","authConfig":{"type":"Ssl","keyPath":"/k"},"useTls":false,"readOnly":false,"createdAt":"c","updatedAt":"u"})");

    // The same record now has its optional fields filled. color and group must appear between
    // useTls and readOnly, not at the end.
    cluster.auth_method = AuthMethod::SaslScram512;
    cluster.auth_config = AuthConfigSasl { "me" };
    cluster.use_tls = true;
    cluster.color = "#ff0000";
    cluster.group = "prod";
    cluster.read_only = true;
    EXPECT_EQ(compact(OrderedJson(cluster)),
        R"({"id":"a","name":"n","bootstrapServers":["h:1"," h:2"],"authMethod":"SASL_SCRAM_512","authConfig":{"type":"Sasl","username":"me"},"useTls":true,"color":"#ff0000","group":"prod","readOnly":true,"createdAt":"c","updatedAt":"u"})");

    // With each path set, the order caPath, certPath, keyPath can be checked; the first record
    // above showed only keyPath.
    auto all_paths = AuthConfig { AuthConfigSsl { .ca_path = "/a", .cert_path = "/c", .key_path = "/k" } };
    EXPECT_EQ(compact(OrderedJson(all_paths)), R"({"type":"Ssl","caPath":"/a","certPath":"/c","keyPath":"/k"})");
    EXPECT_EQ(compact(OrderedJson(AuthConfig { AuthConfigNone {} })), R"({"type":"None"})");
}

TEST(cluster_record, written_record_reads_back_unchanged)
{
    // The quotes and the newline need escaping and the name has a non-ASCII letter, so both
    // directions must agree on them. The empty server list and the unset group check that
    // emptiness and absence survive as well.
    KafkaCluster cluster {
        .id = "id \"quoted\"",
        .name = "Ünïcode\nname",
        .bootstrap_servers = {},
        .auth_method = AuthMethod::SaslPlain,
        .auth_config = AuthConfigSasl { "u" },
        .use_tls = true,
        .color = "c",
        .read_only = true,
        .created_at = "2024-01-01T00:00:00+00:00",
        .updated_at = "x",
    };
    auto text = to_pretty_json(OrderedJson(cluster));
    // Comparing whole records means a field that is written but not read back, or the reverse,
    // fails here if its value differs from the default.
    EXPECT_EQ(read_json<KafkaCluster>(Json::parse(text)).value(), cluster);
}

TEST(integer_fields, accept_only_whole_numbers_that_fit_their_width)
{
    // The bounds are the last values that fit 32 bits, each followed by the first that does not.
    // 1.0 and 1e2 are refused although they are whole, because a decimal point or an exponent
    // makes the parser store a floating-point number.
    ReadCase const i32_cases[] = {
        { "0", nullptr },
        { "-0", nullptr },
        { "2147483647", nullptr },
        { "-2147483648", nullptr },
        { "2147483648", "expected i32" },
        { "-2147483649", "expected i32" },
        { "1.0", "floating point" },
        { "1.5", "floating point" },
        { "1e2", "floating point" },
        { "\"1\"", "invalid type" },
        { "null", "invalid type: null" },
        { "true", "invalid type" },
    };
    for (auto const& c : i32_cases)
        expect_reads<std::int32_t>(c);

    // 9223372036854775808 is one too many for a signed 64-bit integer but fits an unsigned one, so
    // it is still parsed as an integer and fails on range.
    ReadCase const i64_cases[] = {
        { "9223372036854775807", nullptr },
        { "-9223372036854775808", nullptr },
        { "9223372036854775808", "expected i64" },
        { "1E3", "floating point" },
    };
    for (auto const& c : i64_cases)
        expect_reads<std::int64_t>(c);

    // 18446744073709551616 is 2 to the power of 64 and fits no 64-bit integer. The parser falls
    // back to floating point, so the error speaks of that and not of the range; -1 stays an
    // integer and fails on range.
    ReadCase const u64_cases[] = {
        { "18446744073709551615", nullptr },
        { "18446744073709551616", "floating point" },
        { "-1", "expected u64" },
        { "0.0", "floating point" },
    };
    for (auto const& c : u64_cases)
        expect_reads<std::uint64_t>(c);

    // The table would not notice a value that reads but is cut or changes sign, so two extremes
    // are compared by value.
    EXPECT_EQ(read_json<std::int32_t>(Json::parse("-2147483648")).value(), -2147483648LL);
    EXPECT_EQ(read_json<std::uint64_t>(Json::parse("18446744073709551615")).value(), 18446744073709551615ULL);
}

TEST(message_records, start_positions_read_by_their_lower_case_tags)
{
    // Keys that belong to another tag are ignored, as with the offset beside "end". The offset
    // form needs both of its numbers, and neither may be null or fractional. Reading accepts a
    // timestamp that is no time at all, so code that uses the position has to deal with that.
    ReadCase const cases[] = {
        { R"({"type": "beginning"})", nullptr },
        { R"({"type": "end", "offset": 5})", nullptr },
        { R"({"partition": 1, "offset": 7, "type": "offset"})", nullptr },
        { R"({"type": "offset", "partition": 0})", "missing field `offset`" },
        { R"({"type": "offset", "offset": 0})", "missing field `partition`" },
        { R"({"type": "offset", "partition": 0.5, "offset": 0})", "`partition`" },
        { R"({"type": "offset", "partition": 0, "offset": null})", "`offset`" },
        { R"({"type": "timestamp"})", "missing field `timestamp`" },
        { R"({"type": "timestamp", "timestamp": "not checked here"})", nullptr },
        { R"({"type": "END"})", "unknown variant `END`" },
        { R"({"type": "Beginning"})", "unknown variant" },
    };
    for (auto const& c : cases)
        expect_reads<ConsumeStartPosition>(c);

    EXPECT_EQ(read_json<ConsumeStartPosition>(Json::parse(R"({"type": "end", "offset": 5})")).value(),
        ConsumeStartPosition { StartEnd {} });
    // Partition 1 and offset 7 differ so that swapping the two fields would fail.
    EXPECT_EQ(read_json<ConsumeStartPosition>(Json::parse(R"({"partition": 1, "offset": 7, "type": "offset"})")).value(),
        (ConsumeStartPosition { StartOffset { 1, 7 } }));
}

TEST(message_records, publish_requests_need_their_headers_and_whole_partitions)
{
    // headers must be present even when empty, while partition and key may be absent or null.
    // 2147483648 is one above the largest 32-bit partition number. A header value of the wrong
    // type is reported under `headers`, whereas a header without a value is reported by the
    // missing key.
    ReadCase const cases[] = {
        { R"({"topicName": "t", "value": "v", "headers": []})", nullptr },
        { R"({"topicName": "t", "value": "v"})", "missing field `headers`" },
        { R"({"value": "v"})", "missing field `topicName`" },
        { R"({"topicName": "t", "headers": []})", "missing field `value`" },
        { R"({"topicName": "t", "value": "v", "headers": [], "partition": null, "key": null})", nullptr },
        { R"({"topicName": "t", "value": "v", "headers": [], "partition": 1.5})", "`partition`" },
        { R"({"topicName": "t", "value": "v", "headers": [], "partition": 2147483648})", "`partition`" },
        { R"({"topicName": "t", "value": "v", "headers": [{"key": "k", "value": null}]})", "`headers`" },
        { R"({"topicName": "t", "value": "v", "headers": [{"key": "k"}]})", "missing field `value`" },
        { R"({"topicName": "t", "value": null, "headers": []})", "`value`" },
    };
    for (auto const& c : cases)
        expect_reads<PublishMessageRequest>(c);

    // A null partition must arrive as no partition, not as partition 0, and an empty header value
    // must be kept as an empty string, which is distinct from the null refused above.
    auto request = read_json<PublishMessageRequest>(
        Json::parse(R"({"topicName": "t", "value": "v", "partition": null, "headers": [{"key": "k", "value": ""}]})"));
    ASSERT_TRUE(request.has_value());
    EXPECT_FALSE(request->partition);
    EXPECT_FALSE(request->key);
    EXPECT_EQ(request->headers, (std::vector<MessageHeader> { { "k", "" } }));
}

TEST(message_records, writer_leaves_out_only_the_keys_that_may_be_left_out)
{
    // No key is set, yet keyFormat is written, and so is the empty header list. The keys that
    // disappear are key, valueTruncated, valueOriginalSize and isTombstone.
    KafkaMessage message {
        .topic = "t",
        .partition = 2,
        .offset = 9,
        .timestamp = "2024-01-01T00:00:00.001+00:00",
        .timestamp_type = TimestampType::LogAppendTime,
        .key_format = MessageFormat::Binary,
        .value = "{}",
        .value_format = MessageFormat::Json,
    };
    EXPECT_EQ(compact(OrderedJson(message)),
        R"({"topic":"t","partition":2,"offset":9,"timestamp":"2024-01-01T00:00:00.001+00:00","timestampType":"LOG_APPEND_TIME","keyFormat":"binary","value":"{}","valueFormat":"json","headers":[]})");

    // Filling the same message shows where the optional keys go: key stands directly before
    // keyFormat, and the truncation and tombstone keys follow the headers.
    message.key = "k";
    message.key_format = MessageFormat::Text;
    message.headers = { { "h", "v" } };
    message.value_truncated = true;
    message.value_original_size = 123456;
    message.is_tombstone = true;
    message.timestamp_type = TimestampType::CreateTime;
    EXPECT_EQ(compact(OrderedJson(message)),
        R"({"topic":"t","partition":2,"offset":9,"timestamp":"2024-01-01T00:00:00.001+00:00","timestampType":"CREATE_TIME","key":"k","keyFormat":"text","value":"{}","valueFormat":"json","headers":[{"key":"h","value":"v"}],"valueTruncated":true,"valueOriginalSize":123456,"isTombstone":true})");
}

TEST(response_records, each_writes_its_keys_in_order_with_its_absent_value_rule)
{
    struct Case {
        // The text is produced while the table is being built, which lets one table hold records
        // of many different types.
        std::string written;
        char const* expected;
    };
    // An absent value follows one of two rules, fixed per field. Some keys are left out, such as
    // latencyMs or error; others are written as null, such as controllerId, version, rack and the
    // two offsets of a partition. Lists and counts are written even when empty or zero, and a
    // failed publish still shows partition 0 and offset 0. messagesComplete appears only when
    // false. Topic config is sorted by key: b then a goes in, a then b comes out.
    Case const cases[] = {
        { compact(KafkaTestResponse {}), R"({"success":true})" },
        { compact(KafkaTestResponse { .success = false, .broker_count = 3, .latency_ms = 12, .error = "e" }),
            R"({"success":false,"brokerCount":3,"latencyMs":12,"error":"e"})" },
        { compact(KafkaConnectResponse { .cluster_id = "c", .broker_count = 1, .controller_id = 4 }),
            R"({"success":true,"clusterId":"c","brokerCount":1,"controllerId":4})" },
        { compact(KafkaConnectResponse { .cluster_id = "c", .cluster_name = "n", .error = "e" }),
            R"({"success":true,"clusterId":"c","brokerCount":0,"controllerId":null,"clusterName":"n","error":"e"})" },
        { compact(BrokerVersionResponse { .broker_id = 1 }), R"({"brokerId":1,"version":null})" },
        { compact(BrokerVersionResponse { .broker_id = 1, .version = "3.9" }), R"({"brokerId":1,"version":"3.9"})" },
        { compact(ClusterInfoResponse { .cluster_id = "c", .controller_id = 1, .brokers = { { .id = 1, .host = "h", .port = 9092 } }, .topic_count = 2, .total_partitions = 3, .under_replicated_partitions = 0 }),
            R"({"clusterId":"c","controllerId":1,"brokers":[{"id":1,"host":"h","port":9092,"rack":null,"isController":false}],"topicCount":2,"totalPartitions":3,"underReplicatedPartitions":0,"missingBrokers":[],"offlinePartitions":0})" },
        // A KRaft cluster that does not say which node leads its quorum; a broker seen before is gone.
        { compact(ClusterInfoResponse { .cluster_id = "c", .under_replicated_partitions = 4, .missing_brokers = { 3 }, .offline_partitions = 2 }),
            R"({"clusterId":"c","controllerId":null,"brokers":[],"topicCount":0,"totalPartitions":0,"underReplicatedPartitions":4,"missingBrokers":[3],"offlinePartitions":2})" },
        { compact(ListBrokersResponse { .brokers = {}, .controller_id = 2, .missing_brokers = { 1, 3 } }),
            R"({"brokers":[],"controllerId":2,"missingBrokers":[1,3]})" },
        { compact(OrderedJson(ClusterInfoBroker { .id = 2, .host = "h", .port = 1, .rack = "r", .is_controller = true })),
            R"({"id":2,"host":"h","port":1,"rack":"r","isController":true})" },
        { compact(TopicDetails { .name = "t", .partition_count = 1, .replication_factor = 1 }),
            R"({"name":"t","partitionCount":1,"replicationFactor":1,"isInternal":false,"config":{},"partitions":[],"offlinePartitions":0,"underReplicatedPartitions":0})" },
        { compact(TopicDetails { .name = "t", .config = { { "b", "2" }, { "a", "1" } }, .partitions = { { .partition_id = 0, .leader = 1, .replicas = { 1, 2 }, .isr = { 1 }, .earliest_offset = 0, .latest_offset = 5 } } }),
            R"({"name":"t","partitionCount":0,"replicationFactor":0,"isInternal":false,"config":{"a":"1","b":"2"},"partitions":[{"partitionId":0,"leader":1,"replicas":[1,2],"isr":[1],"earliestOffset":0,"latestOffset":5}],"offlinePartitions":0,"underReplicatedPartitions":0})" },
        // An offline partition: no leader, watermarks unknown, the count partial.
        { compact(TopicDetails { .name = "t", .partition_count = 1, .replication_factor = 1, .partitions = { { .partition_id = 0, .leader = -1, .replicas = { 3 }, .isr = {} } }, .offline_partitions = 1, .under_replicated_partitions = 1, .messages_complete = false }),
            R"({"name":"t","partitionCount":1,"replicationFactor":1,"isInternal":false,"config":{},"partitions":[{"partitionId":0,"leader":-1,"replicas":[3],"isr":[],"earliestOffset":null,"latestOffset":null}],"offlinePartitions":1,"underReplicatedPartitions":1,"messagesComplete":false})" },
        { compact(ConfigResponse { .configs = { { .name = "n", .value = "", .is_default = true } } }),
            R"({"configs":[{"name":"n","value":"","isDefault":true}]})" },
        { compact(ListTopicsResponse { .topics = { { "t", 3, 1, true } } }),
            R"({"topics":[{"name":"t","partitionCount":3,"replicationFactor":1,"isInternal":true}]})" },
        { compact(ListClustersResponse {}), R"({"clusters":[]})" },
        { compact(SaveClusterResponse { .cluster_id = "c" }), R"({"success":true,"clusterId":"c"})" },
        { compact(DeleteClusterResponse {}), R"({"success":true})" },
        { compact(HealthCheckResponse { .healthy = false, .cluster_id = "c", .latency_ms = 7 }),
            R"({"healthy":false,"clusterId":"c","latencyMs":7,"missingBrokers":[],"offlinePartitions":0,"underReplicatedPartitions":0})" },
        { compact(HealthCheckResponse { .healthy = false, .cluster_id = "c", .latency_ms = 7, .missing_brokers = { 2 }, .offline_partitions = 1, .under_replicated_partitions = 5 }),
            R"({"healthy":false,"clusterId":"c","latencyMs":7,"missingBrokers":[2],"offlinePartitions":1,"underReplicatedPartitions":5})" },
        { compact(StartConsumingResponse { .consumer_id = "x" }), R"({"success":true,"consumerId":"x"})" },
        { compact(PublishMessageResponse { .partition = 1, .offset = -1 }), R"({"success":true,"partition":1,"offset":-1})" },
        { compact(PublishMessageResponse { .success = false, .error = "e" }),
            R"({"success":false,"partition":0,"offset":0,"error":"e"})" },
    };
    for (auto const& [written, expected] : cases)
        EXPECT_EQ(written, expected);
}

TEST(json_document, a_key_given_twice_in_one_object_is_an_error_that_names_its_place)
{
    ReadCase const cases[] = {
        { R"({"clusters": [], "clusters": []})", "duplicate key `clusters` at line 1" },
        { "{\"clusters\": [\n  {\"authConfig\": {\"type\": \"None\",\n    \"type\": \"Sasl\"}}]}", "duplicate key `type` at line 3" },
        { R"({"type": "None", "\u0074ype": "Sasl"})", "duplicate key `type`" },
        { R"({"a": {"b": 1, "b": 2}})", "duplicate key `b`" },
        { R"({"a": 1, "b": 2)", "line 1, column" },
        { "", "line 1, column" },
        { "{} {}", "line 1, column" },
    };
    for (auto const& c : cases) {
        // The shared helper does not fit here: it parses with Json::parse, which accepts repeated
        // keys and throws on broken text.
        auto document = JsonDocument::parse(c.json);
        ASSERT_FALSE(document.has_value()) << c.json;
        EXPECT_NE(document.error().message.find(c.error_contains), std::string::npos)
            << c.json << "\n  error: " << document.error().message;
        // The JSON library's own exception prefix must not show through in the message.
        EXPECT_EQ(document.error().message.find("json.exception"), std::string::npos) << document.error().message;
    }
}

TEST(json_document, same_key_in_different_objects_reads_and_keeps_every_value)
{
    // The key `type` occurs three times but in three separate objects, so the duplicate check has
    // to be kept per object and not per document.
    auto text = "{\"a\": {\"type\": 1},\n \"b\": [{\"type\": 2}, {\"type\": 3}], \"c\": null, \"d\": 1.5, \"e\": -2}";
    auto document = JsonDocument::parse(text);
    ASSERT_TRUE(document.has_value()) << document.error().message;
    // Equality with a plain parse shows that recording positions changes no value.
    EXPECT_EQ(document->root(), Json::parse(text));
    EXPECT_EQ(document->position_text(""), "line 1, column 1");
    // Lines and columns count from 1. On the second line the opening brace of the second array
    // element is the 21st character, after the leading space, the key and the first element.
    EXPECT_EQ(document->position_text("/b/1"), "line 2, column 21");
    // A pointer without an entry of its own falls back to its container.
    EXPECT_EQ(document->position_text("/b/7"), document->position_text("/b"));
}

TEST(times, rfc3339_texts_use_the_numeric_offset_and_as_few_fraction_digits_as_hold_the_value)
{
    using std::chrono::system_clock;
    auto epoch = system_clock::time_point {};
    // The fraction has zero, three, six or nine digits, so 120 ms is written .120 and not .12, and
    // 1500 microseconds as .001500. The first of the two long second counts is the last second of
    // a leap day.
    std::pair<system_clock::time_point, char const*> const cases[] = {
        { epoch, "1970-01-01T00:00:00+00:00" },
        { epoch + 1ms, "1970-01-01T00:00:00.001+00:00" },
        { epoch + 120ms, "1970-01-01T00:00:00.120+00:00" },
        { epoch + 1500us, "1970-01-01T00:00:00.001500+00:00" },
        { epoch + 1ns, "1970-01-01T00:00:00.000000001+00:00" },
        { epoch + 123456789ns, "1970-01-01T00:00:00.123456789+00:00" },
        { epoch + std::chrono::seconds(1709251199) + 999ms, "2024-02-29T23:59:59.999+00:00" },
        { epoch + std::chrono::seconds(4102444800), "2100-01-01T00:00:00+00:00" },
    };
    for (auto const& [instant, text] : cases)
        EXPECT_EQ(format_rfc3339_utc(instant), text);
    // The current time cannot be compared with a fixed text, so only the offset at its end is
    // checked.
    EXPECT_TRUE(rfc3339_utc_now().ends_with("+00:00"));
}

TEST(identifiers, new_ids_are_distinct_lower_case_version_4_uuids)
{
    // The 4 that opens the third group is the version, and 8, 9, a or b at the start of the fourth
    // marks the variant. regex_match has to match the whole text, so the pattern needs no anchors.
    std::regex const uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        auto id = random_uuid_v4();
        EXPECT_TRUE(std::regex_match(id, uuid)) << id;
        seen.insert(id);
    }
    // The set drops repeats, so it reaches 100 only if each of the 100 ids was different.
    EXPECT_EQ(seen.size(), 100u);
}
