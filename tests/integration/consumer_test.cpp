// Consumers against the real broker: start positions, partitions, batches,
// the buffer limit, control, the end of a consumer, and message conversion
// of what librdkafka really delivers.

#include "streaming_support.h"

#include "acl_env.h"

#include <fstream>
#include <regex>
#include <set>

#include <librdkafka/rdkafka_mock.h>

#include "message_conversion.h"
#include "time_text.h"

using namespace ovrel::streaming_test;
using nlohmann::json;

namespace {

// Both the fixture's connect and start_args use this id, so a consumer started with plain
// start_args belongs to the cluster that SetUp connected.
constexpr char const* cluster = "stream-cluster";

// Googletest builds a new fixture for each test, so the backend's event log starts without events
// from other tests. Checks that count all log events, such as the one expecting exactly one entry
// after a start, rely on that.
class ConsumerTest : public ::testing::Test {
protected:
    // Googletest constructs the fixture's members before it calls SetUp, so admin, producer and
    // backend already exist when the broker requirement is checked.
    void SetUp() override
    {
        OVREL_REQUIRE_BROKER();
        backend.connect(cluster);
    }

    // The unique name gives each call a topic without older messages. The tests depend on that
    // when they expect offsets to begin at 0.
    std::string new_topic(int partitions = 1)
    {
        auto name = unique_name("consumer-test");
        admin.create(name, partitions);
        return name;
    }

    // Without a second argument the consumer reads from the beginning. The result leaves out
    // partitions, groupId and bufferLimit; tests that need one of them set it on the returned
    // object.
    json start_args(std::string const& topic, json start_from = from_beginning())
    {
        return { { "clusterId", cluster }, { "topicName", topic }, { "startFrom", std::move(start_from) } };
    }

    // Offsets come back in the order of delivery and are not sorted, so comparing them with
    // range() finds gaps, repeats and wrong order at once. The partition filter is needed because
    // Kafka keeps order within a partition, not across partitions.
    std::vector<std::int64_t> offsets_of(std::string const& consumer_id, std::int32_t partition)
    {
        std::vector<std::int64_t> offsets;
        for (auto const& message : backend.events->messages(consumer_id)) {
            if (message["partition"] == partition)
                offsets.push_back(message["offset"].get<std::int64_t>());
        }
        return offsets;
    }

    // The end is exclusive: range(3, 5) gives 3 and 4, and a from that is not below to gives an
    // empty list.
    static std::vector<std::int64_t> range(std::int64_t from, std::int64_t to)
    {
        std::vector<std::int64_t> out;
        for (auto i = from; i < to; ++i)
            out.push_back(i);
        return out;
    }

    // Compares event counts from before and after the pause instead of asking for none, so it also
    // works on a consumer that has already delivered. Events from before the call go unnoticed,
    // which is why some tests check for an empty list as well. The calling test is held up for the
    // whole period.
    void expect_quiet(std::string const& consumer_id, std::chrono::milliseconds period)
    {
        auto before = backend.events->named("kafka-messages-batch", consumer_id).size();
        auto full_before = backend.events->named("kafka-consumer-buffer-full", consumer_id).size();
        std::this_thread::sleep_for(period);
        EXPECT_EQ(backend.events->named("kafka-messages-batch", consumer_id).size(), before);
        EXPECT_EQ(backend.events->named("kafka-consumer-buffer-full", consumer_id).size(), full_before);
    }

    // Members are destroyed in reverse order of declaration, so the backend goes first, while the
    // producer and the admin client still exist.
    TopicAdmin admin;
    TestProducer producer;
    StreamingBackend backend;
};

// A client that only hosts a mock cluster.
Client make_mock_host()
{
    char error[512];
    rd_kafka_conf_t* conf = rd_kafka_conf_new();
    // Level 0 is the most severe syslog level, which keeps ordinary librdkafka log lines of this
    // client out of the test output.
    rd_kafka_conf_set(conf, "log_level", "0", error, sizeof error);
    // On success rd_kafka_new takes ownership of conf, so conf must not be destroyed here.
    return Client(rd_kafka_new(RD_KAFKA_PRODUCER, conf, error, sizeof error));
}

// Kafka record timestamps are milliseconds since the Unix epoch, so this value can be used
// directly as a base for timestamp_ms.
std::int64_t now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}

// All records go to a topic with one partition in the order of the list, so the index of a case is
// also the offset of its message. A new case can be added anywhere in the list as long as that
// order is kept.
TEST_F(ConsumerTest, delivered_messages_are_converted_as_the_record_writer_shows_them)
{
    auto topic = new_topic();
    // 10238 letters plus the three bytes of one character make 10241 bytes. A cut at 10240 would
    // keep two of those three bytes, so the expected value drops the whole character and ends
    // after 10238 letters.
    std::string three_byte_cut = std::string(10238, 'a') + "\xe2\x82\xac";
    // Bytes of 0xff are never valid UTF-8, so the value is shown as base64. 9000 bytes become
    // 12000 base64 characters, and both the cut at 10240 and valueOriginalSize count those
    // characters, not the raw bytes.
    std::string binary(9000, '\xff');
    // The factor is the average Gregorian year of 365.2425 days in milliseconds. 10,000 years are
    // 25 full cycles of 400 years, so the sum lands exactly on 1 January 11970, a five-digit year
    // that is written with a plus sign.
    constexpr std::int64_t ten_thousand_years_ms = 10'000LL * 31'556'952'000LL;
    struct Case {
        char const* name;
        TestRecord record;
        json expected; // the fields that must match, beside topic, partition and offset
    };
    // A record without a value is a tombstone, while one with an empty value is not, although both
    // show an empty text. The binary key is built with an explicit length because its first byte
    // is zero and would otherwise end the literal; its bytes 00 ff give AP8= in base64. A
    // timestamp of 1500 ms shows a fraction, one of 1000 ms shows none.
    std::vector<Case> cases = {
        { "json value with a key and headers",
            { .key = "user-1", .value = R"({"id":1,"tags":["a"]})", .headers = { { "trace", "abc" }, { "empty", std::nullopt } }, .timestamp_ms = 1500 },
            { { "timestamp", "1970-01-01T00:00:01.500+00:00" }, { "timestampType", "CREATE_TIME" }, { "key", "user-1" },
                { "keyFormat", "text" }, { "value", R"({"id":1,"tags":["a"]})" }, { "valueFormat", "json" },
                { "headers", json::array({ { { "key", "trace" }, { "value", "abc" } }, { { "key", "empty" }, { "value", "" } } }) } } },
        { "tombstone", { .key = "gone", .timestamp_ms = 1000 },
            { { "timestamp", "1970-01-01T00:00:01+00:00" }, { "key", "gone" }, { "value", "" }, { "valueFormat", "text" }, { "isTombstone", true } } },
        { "empty value is no tombstone", { .key = "k", .value = "", .timestamp_ms = 1000 },
            { { "value", "" }, { "valueFormat", "text" } } },
        { "no key", { .value = "plain text", .timestamp_ms = 1000 },
            { { "keyFormat", "text" }, { "value", "plain text" }, { "valueFormat", "text" } } },
        { "binary key and header value", { .key = std::string("\x00\xff", 2), .value = "v", .headers = { { "bin", std::string("\xfe\xff") } }, .timestamp_ms = 1000 },
            { { "key", "AP8=" }, { "keyFormat", "binary" }, { "headers", json::array({ { { "key", "bin" }, { "value", "/v8=" } } }) } } },
        { "three-byte character across the cut", { .value = three_byte_cut, .timestamp_ms = 1000 },
            { { "value", std::string(10238, 'a') }, { "valueTruncated", true }, { "valueOriginalSize", 10241 }, { "valueFormat", "text" } } },
        { "9,000 binary bytes", { .value = binary, .timestamp_ms = 1000 },
            { { "value", ovrel::consumer::base64_encode(binary).substr(0, 10240) }, { "valueTruncated", true },
                { "valueOriginalSize", 12000 }, { "valueFormat", "binary" } } },
        { "10,000 years ahead", { .value = "future", .timestamp_ms = ten_thousand_years_ms },
            { { "timestamp", "+11970-01-01T00:00:00+00:00" } } },
    };
    // Sending in list order is what ties cases[i] to offset i in the checks below.
    for (auto const& c : cases)
        producer.produce(topic, c.record);
    producer.flush();

    auto id = backend.start(start_args(topic));
    ASSERT_TRUE(backend.events->wait_for_messages(id, cases.size()));
    auto messages = backend.events->messages(id);
    // The exact count is asserted before the loop because the loop indexes messages with the index
    // of the case.
    ASSERT_EQ(messages.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto const& message = messages[i];
        EXPECT_EQ(message["topic"], topic) << cases[i].name;
        EXPECT_EQ(message["partition"], 0) << cases[i].name;
        EXPECT_EQ(message["offset"], i) << cases[i].name;
        // Only the fields listed for a case are compared, so a case names just what it is about.
        for (auto const& [field, value] : cases[i].expected.items())
            EXPECT_EQ(message[field], value) << cases[i].name << ": " << field;
        // Only a cut value carries the two cut fields, only a tombstone the mark.
        EXPECT_EQ(message.contains("valueTruncated"), cases[i].expected.contains("valueTruncated")) << cases[i].name;
        // Presence is compared, not value: an ordinary message that carried isTombstone as false
        // would fail here too.
        EXPECT_EQ(message.contains("isTombstone"), cases[i].expected.contains("isTombstone")) << cases[i].name;
        // A record without a key must leave the field out altogether; an empty text or a null in
        // its place would fail.
        EXPECT_EQ(message.contains("key"), cases[i].record.key.has_value()) << cases[i].name;
    }
}

// The messages are produced before the consumer starts, so it finds a full backlog. A batch holds
// at most 100 messages, so 250 split into two full batches and a rest of 50.
TEST_F(ConsumerTest, two_hundred_fifty_waiting_messages_arrive_in_batches_of_100_100_and_50)
{
    auto topic = new_topic();
    producer.produce_many(topic, 250);
    auto id = backend.start(start_args(topic));
    ASSERT_TRUE(backend.events->wait_for_messages(id, 250));
    EXPECT_EQ(backend.events->batch_sizes(id), (std::vector<std::size_t> { 100, 100, 50 }));
    EXPECT_EQ(offsets_of(id, 0), range(0, 250));
    expect_quiet(id, 300ms);
}

TEST_F(ConsumerTest, a_quiet_topic_sends_no_events)
{
    auto topic = new_topic();
    auto id = backend.start(start_args(topic));
    expect_quiet(id, 400ms);
    // expect_quiet compares only with counts taken when it was called. This line also rules out a
    // batch sent between the start and that call.
    EXPECT_TRUE(backend.events->named("kafka-messages-batch", id).empty());
}

// The 2500 messages are let through in three portions: 1000 up to the first pause, 1000 after the
// first resume, and 500 after the second, which stay below the limit.
TEST_F(ConsumerTest, the_buffer_limit_pauses_after_its_count_until_a_resume_lets_another_limit_through)
{
    auto topic = new_topic();
    producer.produce_many(topic, 2500);
    auto args = start_args(topic);
    args["bufferLimit"] = 1000;
    auto id = backend.start(args);

    ASSERT_TRUE(backend.events->wait_for_events("kafka-consumer-buffer-full", id, 1));
    // Parentheses matter here: they build ten elements of 100, the ten full batches that make up
    // 1000 messages. Braces would build a list of the two numbers 10 and 100.
    EXPECT_EQ(backend.events->batch_sizes(id), std::vector<std::size_t>(10, 100));
    auto full = backend.events->named("kafka-consumer-buffer-full", id);
    ASSERT_EQ(full.size(), 1u);
    // The whole payload is compared, so an additional or renamed field fails as well as a wrong
    // number.
    EXPECT_EQ(full[0].payload, json::parse(R"({"consumerId":")" + id + R"(","messageCount":1000,"bufferLimit":1000})"));
    // The buffer-full event follows the tenth batch at once.
    auto all = backend.events->events();
    EXPECT_EQ(all.back().name, "kafka-consumer-buffer-full");
    expect_quiet(id, 400ms);

    backend.run_ok("kafka_resume_consuming", { { "clusterId", cluster }, { "consumerId", id } });
    ASSERT_TRUE(backend.events->wait_for_events("kafka-consumer-buffer-full", id, 2));
    full = backend.events->named("kafka-consumer-buffer-full", id);
    // The count starts again with each resume: the second event reports 1000, not the 2000
    // delivered in total.
    EXPECT_EQ(full[1].payload["messageCount"], 1000);
    EXPECT_EQ(offsets_of(id, 0), range(0, 2000));
    expect_quiet(id, 300ms);

    backend.run_ok("kafka_resume_consuming", { { "clusterId", cluster }, { "consumerId", id } });
    ASSERT_TRUE(backend.events->wait_for_messages(id, 2500));
    EXPECT_EQ(offsets_of(id, 0), range(0, 2500));
    // The last 500 messages do not reach the limit, so no third event may follow.
    EXPECT_EQ(backend.events->named("kafka-consumer-buffer-full", id).size(), 2u);
}

// A limit of 0 does not mean unlimited, nor does it block everything. One message gets through,
// reported with messageCount 1, and the other 19 stay back.
TEST_F(ConsumerTest, a_buffer_limit_of_zero_pauses_after_the_first_message)
{
    auto topic = new_topic();
    producer.produce_many(topic, 20);
    auto args = start_args(topic);
    args["bufferLimit"] = 0;
    auto id = backend.start(args);
    ASSERT_TRUE(backend.events->wait_for_events("kafka-consumer-buffer-full", id, 1));
    // Braces give a list holding the number 1, a single batch of one message. Parentheses would
    // give one element with the value 0.
    EXPECT_EQ(backend.events->batch_sizes(id), std::vector<std::size_t> { 1 });
    EXPECT_EQ(backend.events->named("kafka-consumer-buffer-full", id)[0].payload,
        json::parse(R"({"consumerId":")" + id + R"(","messageCount":1,"bufferLimit":0})"));
    expect_quiet(id, 300ms);
}

TEST_F(ConsumerTest, pausing_holds_messages_back_until_the_resume)
{
    auto topic = new_topic();
    auto id = backend.start(start_args(topic));
    backend.run_ok("kafka_pause_consuming", { { "clusterId", cluster }, { "consumerId", id } });
    // Gives the pause time to take hold before there is anything to read. Without this wait,
    // messages could still slip through and make the quiet check fail now and then.
    std::this_thread::sleep_for(150ms);
    producer.produce_many(topic, 30);
    expect_quiet(id, 400ms);
    backend.run_ok("kafka_resume_consuming", { { "clusterId", cluster }, { "consumerId", id } });
    ASSERT_TRUE(backend.events->wait_for_messages(id, 30));
    // Starting at offset 0 shows that messages produced during the pause are kept for the resume
    // and not skipped.
    EXPECT_EQ(offsets_of(id, 0), range(0, 30));
}

// The stop request arrives while 200 of the 250 messages have been sent and 50 are still gathered.
// Those 50 must be delivered before the consumer ends, and nothing after that.
TEST_F(ConsumerTest, stop_sends_the_gathered_messages_and_then_nothing)
{
    auto topic = new_topic();
    producer.produce_many(topic, 250);
    auto id = backend.start(start_args(topic));
    // Two batches mean 200 delivered messages, which leaves a rest too small to fill a third
    // batch.
    ASSERT_TRUE(backend.events->wait_for_events("kafka-messages-batch", id, 2));
    // The last 50 wait in the batch for the next tick.
    std::this_thread::sleep_for(20ms);
    auto started = Clock::now();
    backend.run_ok("kafka_stop_consuming", { { "clusterId", cluster }, { "consumerId", id } });
    auto waited = Clock::now() - started;
    // The stop answers after a wait of its own, not immediately. The lower bound checks that wait
    // and the upper bound that the stop does not hang.
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 1s);
    // The task must have ended before the offsets are read, or the last 50 messages could still be
    // on their way.
    ASSERT_TRUE(backend.wait_until_tasks_end());
    EXPECT_FALSE(backend.is_registered(id));
    EXPECT_EQ(offsets_of(id, 0), range(0, 250));
    // With new messages in the topic, the quiet period proves that the consumer has stopped
    // reading and not just run out of data.
    producer.produce_many(topic, 10);
    expect_quiet(id, 300ms);
    // Once gone, a stop succeeds without effect and pause or resume are refused.
    backend.run_ok("kafka_stop_consuming", { { "clusterId", cluster }, { "consumerId", id } });
    // run is used here in place of run_ok because a refusal is the expected result; its error text
    // arrives as JSON.
    auto refused = backend.run("kafka_pause_consuming", { { "clusterId", cluster }, { "consumerId", id } });
    EXPECT_FALSE(refused.resolved);
    EXPECT_EQ(json::parse(refused.json)["message"], "Consumer " + id + " not found");
}

// The id of a consumer alone is not enough to stop it: the cluster in the request must be the one
// it belongs to. The error speaks of ownership although no cluster called other was ever connected
// here.
TEST_F(ConsumerTest, stop_for_another_cluster_is_refused_and_the_consumer_goes_on)
{
    auto topic = new_topic();
    auto id = backend.start(start_args(topic));
    auto answer = backend.run("kafka_stop_consuming", { { "clusterId", "other" }, { "consumerId", id } });
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(json::parse(answer.json),
        json({ { "code", "CONSUMER_ERROR" }, { "message", "Consumer " + id + " does not belong to cluster other" } }));
    // Produced after the refusal, so their delivery shows that the refused stop had no effect on
    // the running consumer.
    producer.produce_many(topic, 5);
    ASSERT_TRUE(backend.events->wait_for_messages(id, 5));
    EXPECT_TRUE(backend.is_registered(id));
}

// Each of the three partitions holds 4 messages, so a consumer of partitions 2 and 0 must deliver
// exactly 8 and none from partition 1.
TEST_F(ConsumerTest, partitions_are_assigned_as_listed)
{
    auto topic = new_topic(3);
    for (std::int32_t partition = 0; partition < 3; ++partition) {
        for (int i = 0; i < 4; ++i)
            producer.produce(topic, { .value = "p" + std::to_string(partition), .partition = partition });
    }
    producer.flush();

    auto args = start_args(topic);
    args["partitions"] = { 2, 0 };
    auto id = backend.start(args);
    ASSERT_TRUE(backend.events->wait_for_messages(id, 8));
    // The wait above ends as soon as 8 messages are there. This pause gives surplus messages, such
    // as ones from partition 1, time to appear before the count is checked.
    std::this_thread::sleep_for(300ms);
    // A set is used because the order in which messages of different partitions arrive is not
    // fixed.
    std::set<std::int32_t> partitions;
    for (auto const& message : backend.events->messages(id))
        partitions.insert(message["partition"].get<std::int32_t>());
    EXPECT_EQ(partitions, (std::set<std::int32_t> { 0, 2 }));
    EXPECT_EQ(backend.events->messages(id).size(), 8u);

    args["partitions"] = { 5 };
    EXPECT_EQ(backend.start_error(args),
        json({ { "code", "CONSUMER_ERROR" }, { "message", "Partition 5 does not exist in topic '" + topic + "'. Available: [0, 1, 2]" } }));

    // An empty list means no partitions, as opposed to a list that is left out, which means all of
    // them. The start succeeds and the consumer is registered, yet it sends nothing although the
    // topic holds 12 messages.
    args["partitions"] = json::array();
    auto idle = backend.start(args);
    EXPECT_TRUE(backend.is_registered(idle));
    expect_quiet(idle, 400ms);
    EXPECT_TRUE(backend.events->named("kafka-messages-batch", idle).empty());
}

// The start offset applies to partition 1 alone, which yields offsets 3 and 4. Partition 0 yields
// all five of its messages, so 7 are expected in total.
TEST_F(ConsumerTest, an_offset_start_reads_one_partition_from_there_and_the_others_from_the_earliest)
{
    auto topic = new_topic(2);
    for (std::int32_t partition = 0; partition < 2; ++partition) {
        for (int i = 0; i < 5; ++i)
            producer.produce(topic, { .value = "v", .partition = partition });
    }
    producer.flush();
    auto id = backend.start(start_args(topic, { { "type", "offset" }, { "partition", 1 }, { "offset", 3 } }));
    ASSERT_TRUE(backend.events->wait_for_messages(id, 7));
    EXPECT_EQ(offsets_of(id, 1), range(3, 5));
    EXPECT_EQ(offsets_of(id, 0), range(0, 5));
}

// Partition 1 exists in the topic but is not among the listed partitions, so the request
// contradicts itself. The start fails with librdkafka's own error text instead of ignoring the
// offset.
TEST_F(ConsumerTest, an_offset_start_on_an_unassigned_partition_is_refused)
{
    auto topic = new_topic(2);
    auto args = start_args(topic, { { "type", "offset" }, { "partition", 1 }, { "offset", 0 } });
    args["partitions"] = { 0 };
    EXPECT_EQ(backend.start_error(args),
        json({ { "code", "CONSUMER_ERROR" }, { "message", "Failed to set offset: Local: Unknown partition" } }));
    // The registry's mutex guards the map of consumers, so it is held while the map is read. A
    // failed start must not leave an entry there.
    std::lock_guard lock(backend.context.consumers.registry->mutex);
    EXPECT_TRUE(backend.context.consumers.registry->manager.consumers.empty());
}

// The three messages lie one second apart, at base, base + 1000 and base + 2000. A start at base +
// 1500 falls between the last two, so reading begins at offset 2.
TEST_F(ConsumerTest, a_timestamp_start_reads_from_the_first_message_at_or_after_that_time)
{
    auto topic = new_topic();
    std::int64_t base = now_ms() - 600'000;
    for (int i = 0; i < 3; ++i)
        producer.produce(topic, { .value = "t" + std::to_string(i), .timestamp_ms = base + i * 1000 });
    producer.flush();

    auto middle = ovrel::format_rfc3339_milliseconds(base + 1500);
    auto id = backend.start(start_args(topic, { { "type", "timestamp" }, { "timestamp", middle } }));
    ASSERT_TRUE(backend.events->wait_for_messages(id, 1));
    // Time for messages from before the timestamp to show up, should the start position be too
    // early.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(offsets_of(id, 0), std::vector<std::int64_t> { 2 });
}

// No message is at or after the requested time, so there is no offset to look up. The consumer
// must then wait at the end: offsets 0 to 2 are skipped and the next new message, offset 3, is the
// first one delivered.
TEST_F(ConsumerTest, a_timestamp_after_the_newest_message_starts_at_the_end)
{
    auto topic = new_topic();
    producer.produce_many(topic, 3);
    // An hour ahead, written with an offset: it is converted to UTC first.
    auto later = ovrel::format_rfc3339_milliseconds(now_ms() + 3'600'000);
    later.replace(later.size() - 6, 6, "+00:00");
    auto id = backend.start(start_args(topic, { { "type", "timestamp" }, { "timestamp", later } }));
    // Besides checking that the old messages are skipped, this lets the consumer settle at the end
    // before the new message is produced.
    expect_quiet(id, 400ms);
    producer.produce(topic, { .value = "new" });
    producer.flush();
    ASSERT_TRUE(backend.events->wait_for_messages(id, 1));
    EXPECT_EQ(offsets_of(id, 0), std::vector<std::int64_t> { 3 });
}

TEST_F(ConsumerTest, an_unreadable_timestamp_is_refused_with_its_text)
{
    auto topic = new_topic();
    auto error = backend.start_error(start_args(topic, { { "type", "timestamp" }, { "timestamp", "yesterday" } }));
    EXPECT_EQ(error["code"], "CONSUMER_ERROR");
    // rfind with position 0 can match only at the very start, so this is a prefix check. The
    // reason after the colon is left open.
    EXPECT_EQ(error["message"].get<std::string>().rfind("Invalid timestamp 'yesterday': ", 0), 0u) << error;
}

// Every consumer here starts partition 0 at an explicit offset and leaves partition 1 to its
// group. The first offset read from partition 1 therefore shows which group name was really used.
TEST_F(ConsumerTest, a_blank_group_id_means_a_group_of_the_consumers_own_and_spaces_elsewhere_are_kept)
{
    auto topic = new_topic(2);
    for (std::int32_t partition = 0; partition < 2; ++partition) {
        for (int i = 0; i < 5; ++i)
            producer.produce(topic, { .value = "v", .partition = partition });
    }
    producer.flush();
    // Committed offsets for partition 1 under a group name and the same name
    // with trailing spaces. (librdkafka drops leading spaces of every text
    // setting, so only trailing ones can be told apart.)
    std::string group = unique_name("group");
    std::string padded_group = group + "  ";
    // The plain name gets offset 2 and the padded one offset 4, so the two groups can be told
    // apart by where reading begins.
    for (auto const& [name, offset] : std::vector<std::pair<std::string, int>> { { group, 2 }, { padded_group, 4 } }) {
        auto committer = make_client(RD_KAFKA_CONSUMER, { { "group.id", name } });
        auto* offsets = rd_kafka_topic_partition_list_new(1);
        // The call returns the entry it has added, which allows the offset to be set in the same
        // statement. The list belongs to the test and is destroyed below.
        rd_kafka_topic_partition_list_add(offsets, topic.c_str(), 1)->offset = offset;
        // The last argument, 0, makes the commit synchronous, so the offset is stored before a
        // consumer that depends on it is started.
        EXPECT_EQ(rd_kafka_commit(committer.get(), offsets, 0), RD_KAFKA_RESP_ERR_NO_ERROR) << name;
        rd_kafka_topic_partition_list_destroy(offsets);
        rd_kafka_consumer_close(committer.get());
    }
    // Partition 1 has no explicit start, so it begins at the group's committed
    // offset, or at the earliest for a group without one.
    auto args = start_args(topic, { { "type", "offset" }, { "partition", 0 }, { "offset", 5 } });
    // Offset 5 is the end of partition 0, whose messages have offsets 0 to 4, so this partition
    // delivers nothing. All messages counted below come from partition 1.
    args["groupId"] = "   ";
    auto blank = backend.start(args);
    args["groupId"] = padded_group;
    auto padded = backend.start(args);
    args["groupId"] = group;
    auto plain = backend.start(args);
    // A JSON null must act like the blank name above: a group of its own without committed
    // offsets.
    args["groupId"] = nullptr;
    auto absent = backend.start(args);
    // The counts follow from the start in partition 1: 5 messages from the earliest offset for the
    // blank and the absent name, 1 from offset 4 for the padded name, and 3 from offset 2 for the
    // plain one.
    ASSERT_TRUE(backend.events->wait_for_messages(blank, 5));
    ASSERT_TRUE(backend.events->wait_for_messages(padded, 1));
    ASSERT_TRUE(backend.events->wait_for_messages(plain, 3));
    ASSERT_TRUE(backend.events->wait_for_messages(absent, 5));
    // Lets messages beyond the expected counts arrive, so that the exact comparisons below would
    // notice them.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(offsets_of(blank, 1), range(0, 5));
    EXPECT_EQ(offsets_of(padded, 1), range(4, 5));
    EXPECT_EQ(offsets_of(plain, 1), range(2, 5));
    EXPECT_EQ(offsets_of(absent, 1), range(0, 5));
}

// The first case has two faults, an unknown cluster and a bad topic name, and must report the
// cluster. This fixes the order of the checks: connection first, then the form of the name, then
// whether the topic exists.
TEST_F(ConsumerTest, start_failures_name_the_failing_step)
{
    auto topic = new_topic();
    struct Case {
        json args;
        json error;
    };
    // Positions in the error text count from zero, so the space in "bad name" is at position 3.
    Case const cases[] = {
        { { { "clusterId", "nowhere" }, { "topicName", "bad name" }, { "startFrom", from_beginning() } },
            { { "code", "NOT_CONNECTED" }, { "message", "Cluster not connected: nowhere" } } },
        { { { "clusterId", cluster }, { "topicName", "bad name" }, { "startFrom", from_beginning() } },
            { { "code", "CONSUMER_ERROR" }, { "message", "Topic name contains invalid character ' ' at position 3. Only alphanumeric characters, '.', '_', and '-' are allowed." } } },
        { { { "clusterId", cluster }, { "topicName", topic + "-missing" }, { "startFrom", from_beginning() } },
            { { "code", "CONSUMER_ERROR" }, { "message", "Topic '" + topic + "-missing': topic does not exist" } } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(backend.start_error(c.args), c.error) << c.args;
    // Failed starts register nothing and report nothing.
    std::lock_guard lock(backend.context.consumers.registry->mutex);
    EXPECT_TRUE(backend.context.consumers.registry->manager.consumers.empty());
    EXPECT_TRUE(backend.events->named("kafka-backend-log").empty());
}

TEST_F(ConsumerTest, a_start_is_reported_and_answers_with_a_fresh_lower_case_uuid)
{
    auto topic = new_topic();
    auto answer = backend.run_ok("kafka_start_consuming", start_args(topic));
    // Exactly two fields are allowed in the answer, success and consumerId.
    ASSERT_EQ(answer.size(), 2u) << answer;
    EXPECT_EQ(answer["success"], true);
    auto id = answer["consumerId"].get<std::string>();
    // The fixed 4 is the version digit of a random UUID, and the class 89ab is its variant digit.
    // Upper-case digits do not match.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << id;
    auto logs = backend.events->named("kafka-backend-log");
    // One entry in total also means that the connect in SetUp wrote nothing to this log.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].payload["message"], "start_consuming completed");
    EXPECT_EQ(logs[0].payload["clusterId"], cluster);
    EXPECT_EQ(logs[0].payload["details"], "topic=" + topic);
}

// Two consumers share the disconnected cluster and a third reads the same topic through another
// one. The messages are produced only after the disconnect, so anything the first two deliver
// would come from a consumer that should have ended.
TEST_F(ConsumerTest, disconnecting_a_cluster_stops_only_its_consumers)
{
    backend.connect("other-cluster");
    auto topic = new_topic();
    auto first = backend.start(start_args(topic));
    auto second = backend.start(start_args(topic));
    auto other_args = start_args(topic);
    other_args["clusterId"] = "other-cluster";
    auto other = backend.start(other_args);

    backend.run_ok("kafka_disconnect", { { "clusterId", cluster } });
    // Checked without waiting: the entries must be gone from the registry by the time the
    // disconnect answers.
    EXPECT_FALSE(backend.is_registered(first));
    EXPECT_FALSE(backend.is_registered(second));
    EXPECT_TRUE(backend.is_registered(other));
    producer.produce_many(topic, 5);
    ASSERT_TRUE(backend.events->wait_for_messages(other, 5));
    // The third consumer already has its messages. This leaves time for a late delivery by one of
    // the other two.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(backend.events->messages(first).empty());
    EXPECT_TRUE(backend.events->messages(second).empty());

    backend.run_ok("kafka_disconnect", { { "clusterId", "other-cluster" } });
    EXPECT_FALSE(backend.is_registered(other));
    EXPECT_TRUE(backend.wait_until_tasks_end());
}

// Removing the entry is by itself enough to end a consumer: its task has to notice that it is no
// longer registered, without any stop command.
TEST_F(ConsumerTest, a_consumer_whose_entry_is_removed_without_a_stop_request_ends)
{
    auto topic = new_topic();
    auto id = backend.start(start_args(topic));
    {
        // The lock is limited to this block and released before the wait below, since a task that
        // needs the registry could not go on while it is held.
        std::lock_guard lock(backend.context.consumers.registry->mutex);
        backend.context.consumers.registry->manager.consumers.erase(id);
    }
    EXPECT_TRUE(backend.wait_until_tasks_end());
    producer.produce_many(topic, 5);
    expect_quiet(id, 300ms);
}

// The error is raised inside a running consumer, after its 10 messages have arrived, so the test
// covers a failure in the middle of consuming and not one at the start.
TEST_F(ConsumerTest, a_fatal_error_ends_the_consumer_and_is_reported_once)
{
    auto topic = new_topic();
    producer.produce_many(topic, 10);
    auto id = backend.start(start_args(topic));
    ASSERT_TRUE(backend.events->wait_for_messages(id, 10));
    {
        std::lock_guard lock(backend.context.consumers.registry->mutex);
        // A reference, not a copy, so the test takes no share in the entry. It is valid only while
        // the lock is held and the entry is registered.
        auto& entry = backend.context.consumers.registry->manager.consumers.at(id);
        // Makes librdkafka put this client into its fatal state, from which a client cannot
        // recover. The text given here must turn up in the details of the report.
        rd_kafka_test_fatal_error(entry.consumer.get(), RD_KAFKA_RESP_ERR_OUT_OF_ORDER_SEQUENCE_NUMBER, "made up for the test");
    }
    ASSERT_TRUE(backend.wait_until_tasks_end());
    EXPECT_FALSE(backend.is_registered(id));
    std::vector<json> consume_logs;
    // The log also holds the entry for the completed start, so the events are filtered by message
    // before they are counted.
    for (auto const& event : backend.events->named("kafka-backend-log")) {
        if (event.payload["message"] == "consume failed")
            consume_logs.push_back(event.payload);
    }
    ASSERT_EQ(consume_logs.size(), 1u);
    EXPECT_EQ(consume_logs[0]["level"], "error");
    EXPECT_EQ(consume_logs[0]["clusterId"], cluster);
    EXPECT_NE(consume_logs[0]["details"].get<std::string>().find("made up for the test"), std::string::npos) << consume_logs[0];
    // An ended consumer is no longer registered, so a resume must be refused and cannot bring it
    // back.
    auto paused = backend.run("kafka_resume_consuming", { { "clusterId", cluster }, { "consumerId", id } });
    EXPECT_FALSE(paused.resolved);
}

namespace {

// On Linux /proc/self/task has one directory for each thread of the process, so threads that
// librdkafka creates are counted too.
std::size_t thread_count()
{
    std::size_t count = 0;
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

}

TEST_F(ConsumerTest, a_fatal_error_leaves_no_client_or_thread_behind)
{
    auto topic = new_topic();
    producer.produce_many(topic, 10);
    // The connection's and the test's own clients have their threads by now.
    auto const before = thread_count();
    auto id = backend.start(start_args(topic));
    ASSERT_TRUE(backend.events->wait_for_messages(id, 10));
    // Proves that the consumer added threads. Without that, the equality at the end would hold
    // trivially and say nothing about the clean-up.
    EXPECT_GT(thread_count(), before);
    {
        std::lock_guard lock(backend.context.consumers.registry->mutex);
        auto& entry = backend.context.consumers.registry->manager.consumers.at(id);
        rd_kafka_test_fatal_error(entry.consumer.get(), RD_KAFKA_RESP_ERR_OUT_OF_ORDER_SEQUENCE_NUMBER, "made up for the test");
    }
    // The polling task ends only after the last handle to its client is gone.
    ASSERT_TRUE(backend.wait_until_tasks_end());
    EXPECT_FALSE(backend.is_registered(id));
    // Threads may need a moment to disappear after the task has ended, so the count is polled
    // every 50 ms for up to 10 seconds instead of being read once.
    auto deadline = Clock::now() + 10s;
    while (thread_count() > before && Clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(thread_count(), before);
}

// The test broker cannot be made to fail fetches, so this one case runs
// against librdkafka's built-in mock cluster, which can.
TEST(consumer_errors, a_failed_fetch_is_information_and_the_consumer_goes_on)
{
    OVREL_REQUIRE_BROKER();
    // The mock cluster lives inside this client, so host has to outlive it. That is why the
    // cluster is destroyed explicitly at the end, before host goes out of scope.
    auto host = make_mock_host();
    rd_kafka_mock_cluster_t* mock = rd_kafka_mock_cluster_new(host.get(), 1);
    ASSERT_NE(mock, nullptr);
    std::string servers = rd_kafka_mock_cluster_bootstraps(mock);
    ASSERT_EQ(rd_kafka_mock_topic_create(mock, "flaky", 1, 1), RD_KAFKA_RESP_ERR_NO_ERROR);
    {
        auto producer = make_client(RD_KAFKA_PRODUCER, { { "bootstrap.servers", servers } });
        for (int i = 0; i < 5; ++i) {
            std::string value = "v" + std::to_string(i);
            // RD_KAFKA_MSG_F_COPY is needed because producev returns before the message is sent,
            // while value is gone at the end of each round of the loop.
            ASSERT_EQ(rd_kafka_producev(producer.get(), RD_KAFKA_V_TOPIC("flaky"), RD_KAFKA_V_PARTITION(0),
                          RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY), RD_KAFKA_V_VALUE(value.data(), value.size()), RD_KAFKA_V_END),
                RD_KAFKA_RESP_ERR_NO_ERROR);
        }
    }
    // librdkafka hands each of these to the consumer as an error and fetches again.
    constexpr std::int16_t fetch_api_key = 1;
    // The errors are queued before the consumer exists, so they meet its first three fetches. The
    // requests after them are answered normally.
    rd_kafka_mock_push_request_errors(mock, fetch_api_key, 3, RD_KAFKA_RESP_ERR_INVALID_MSG,
        RD_KAFKA_RESP_ERR_INVALID_MSG, RD_KAFKA_RESP_ERR_INVALID_MSG);
    {
        // The block ends the backend before the mock cluster is destroyed, so its clients do not
        // outlive the broker they talk to.
        StreamingBackend backend;
        backend.connect("mock", { servers });
        auto id = backend.start({ { "clusterId", "mock" }, { "topicName", "flaky" }, { "startFrom", from_beginning() } });
        // All five messages must arrive in spite of the three failed fetches, which shows that the
        // consumer kept its position.
        ASSERT_TRUE(backend.events->wait_for_messages(id, 5));
        EXPECT_TRUE(backend.is_registered(id));
        for (auto const& event : backend.events->named("kafka-backend-log"))
            EXPECT_NE(event.payload["message"], "consume failed") << event.payload;
    }
    rd_kafka_mock_cluster_destroy(mock);
}

// Runs the separate driver program, with commands as JSON lines on its standard input and answers
// and events as JSON lines on its output. The input closes while the consumer is still running,
// and the program must then end with status 0.
TEST_F(ConsumerTest, the_headless_driver_streams_batches_and_ends_cleanly_while_a_consumer_runs)
{
    auto topic = new_topic();
    producer.produce_many(topic, 150);
    // Set as XDG_CONFIG_HOME below, so the cluster saved by the script goes to a temporary place
    // and not to the configuration of the user running the test.
    ovrel::test::TemporaryDirectory home;
    // The shell quoting holds as long as no value contains a single quote; JSON itself uses double
    // quotes.
    auto line = [](json const& request) { return "echo '" + request.dump() + "'"; };
    std::string servers = ovrel::test::broker_env().plaintext;
    // The sleeps space out the commands, since the script does not read the answers before sending
    // the next one. The last sleep keeps the input open for 1.5 seconds so that the batches can
    // arrive.
    std::string script = "(" + line({ { "id", 1 }, { "cmd", "kafka_save_cluster" }, { "args", { { "id", "h" }, { "name", "h" }, { "bootstrapServers", { servers } }, { "authMethod", "NONE" }, { "authConfig", { { "type", "None" } } } } } })
        + "; sleep 0.5; " + line({ { "id", 2 }, { "cmd", "kafka_connect" }, { "args", { { "clusterId", "h" } } } })
        + "; sleep 1; " + line({ { "id", 3 }, { "cmd", "kafka_start_consuming" }, { "args", { { "clusterId", "h" }, { "topicName", topic }, { "startFrom", from_beginning() } } } })
        + "; sleep 1.5) | XDG_CONFIG_HOME='" + home.path().string() + "' '" OVREL_HEADLESS_PATH "' > '" + (home.path() / "out.jsonl").string() + "'";
    // The exit status of a shell pipeline is that of its last command, here the driver.
    ASSERT_EQ(std::system(script.c_str()), 0);
    std::ifstream output(home.path() / "out.jsonl");
    std::size_t delivered = 0;
    bool started = false;
    for (std::string text; std::getline(output, text);) {
        // Every line of output has to be valid JSON: a stray log line would make parse throw and
        // fail the test.
        auto parsed = json::parse(text);
        // value() with a default copes with lines that lack the field, because events and command
        // answers have different shapes.
        if (parsed.value("event", "") == "kafka-messages-batch")
            delivered += parsed["payload"]["batchSize"].get<std::size_t>();
        // Id 3 is the start command, and its answer counts as a success when it has an ok field.
        if (parsed.value("id", 0) == 3)
            started = parsed.contains("ok");
    }
    EXPECT_TRUE(started);
    EXPECT_EQ(delivered, 150u);
}

namespace {

// The api_key selects the kind of request the mock cluster refuses, and error is the code it
// refuses with.
struct RefusalCase {
    char const* name;
    std::int16_t api_key;
    rd_kafka_resp_err_t error;
    json start_from;
    // Empty when the consumer must go on.
    std::string message_prefix;
};

}

// A refusal by the authorizer does not pass with retrying: the consumer ends
// at once and says why, unless it refuses something the consumer never uses.
TEST(consumer_errors, an_authorization_refusal_ends_the_consumer_unless_it_concerns_an_unused_group)
{
    OVREL_REQUIRE_BROKER();
    constexpr std::int16_t fetch_api_key = 1;
    constexpr std::int16_t find_coordinator_api_key = 10;
    // Only partition 0 gets a start position. The topic has two partitions, so partition 1 falls
    // back to the committed offset of the group.
    json const from_offset = { { "type", "offset" }, { "partition", 0 }, { "offset", 0 } };
    // The last two cases are refused in the same way and differ only in start_from. From the
    // beginning, no partition needs the group and the refusal must be ignored; from an offset,
    // partition 1 needs it and the consumer must end. The prefixes stop where a generated group
    // name or further detail begins.
    std::vector<RefusalCase> const cases {
        { "a refused fetch", fetch_api_key, RD_KAFKA_RESP_ERR_TOPIC_AUTHORIZATION_FAILED, from_beginning(),
            "Topic authorization failed: not allowed to read topic 'guarded' (" },
        { "a refused group that no partition starts from", find_coordinator_api_key,
            RD_KAFKA_RESP_ERR_GROUP_AUTHORIZATION_FAILED, from_beginning(), "" },
        // Partition 1 has no start of its own: it starts at the group's committed offset.
        { "a refused group that a partition starts from", find_coordinator_api_key,
            RD_KAFKA_RESP_ERR_GROUP_AUTHORIZATION_FAILED, from_offset,
            "Group authorization failed: not allowed to use consumer group 'ovrel-" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own mock cluster, so refusals that were not used up cannot reach the
        // next case.
        auto host = make_mock_host();
        rd_kafka_mock_cluster_t* mock = rd_kafka_mock_cluster_new(host.get(), 1);
        ASSERT_NE(mock, nullptr);
        std::string servers = rd_kafka_mock_cluster_bootstraps(mock);
        ASSERT_EQ(rd_kafka_mock_topic_create(mock, "guarded", 2, 1), RD_KAFKA_RESP_ERR_NO_ERROR);
        {
            auto producer = make_client(RD_KAFKA_PRODUCER, { { "bootstrap.servers", servers } });
            for (int i = 0; i < 10; ++i) {
                std::string value = "v" + std::to_string(i);
                // i % 2 spreads the ten messages evenly, five to each partition.
                ASSERT_EQ(rd_kafka_producev(producer.get(), RD_KAFKA_V_TOPIC("guarded"), RD_KAFKA_V_PARTITION(i % 2),
                              RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY), RD_KAFKA_V_VALUE(value.data(), value.size()),
                              RD_KAFKA_V_END),
                    RD_KAFKA_RESP_ERR_NO_ERROR);
            }
        }
        {
            StreamingBackend backend;
            backend.connect("mock", { servers });
            // An authorizer refuses every request, not only the first: a
            // single refusal may meet a look-up made before the consumer
            // knows whether it needs the group.
            std::vector<rd_kafka_resp_err_t> const refusals(50, c.error);
            // Queued after the connect and before the start, so that the new consumer's own
            // requests meet the refusals.
            rd_kafka_mock_push_request_errors_array(mock, c.api_key, refusals.size(), refusals.data());
            auto id = backend.start({ { "clusterId", "mock" }, { "topicName", "guarded" }, { "startFrom", c.start_from } });
            if (c.message_prefix.empty()) {
                // All ten messages means both partitions were read although the group was refused.
                ASSERT_TRUE(backend.events->wait_for_messages(id, 10));
                EXPECT_TRUE(backend.is_registered(id));
                EXPECT_TRUE(backend.events->named("kafka-consumer-error").empty());
                for (auto const& event : backend.events->named("kafka-backend-log"))
                    EXPECT_NE(event.payload["message"], "consume failed") << event.payload;
            } else {
                // Waiting for the end of the task first ensures that its final events are in the
                // log before the snapshot is taken.
                ASSERT_TRUE(backend.wait_until_tasks_end()) << "the consumer went on after the refusal";
                EXPECT_FALSE(backend.is_registered(id));
                // Both positions are taken from one snapshot, which is what makes comparing them a
                // check of the order of events.
                auto events = backend.events->events();
                std::vector<std::size_t> error_at, log_at;
                for (std::size_t i = 0; i < events.size(); ++i) {
                    if (events[i].name == "kafka-consumer-error")
                        error_at.push_back(i);
                    if (events[i].name == "kafka-backend-log" && events[i].payload["message"] == "consume failed")
                        log_at.push_back(i);
                }
                // These two are ASSERTs because the code below uses element 0 of each list.
                ASSERT_EQ(error_at.size(), 1u);
                ASSERT_EQ(log_at.size(), 1u);
                EXPECT_LT(error_at[0], log_at[0]) << "the tab hears of the end before the activity log";
                auto const& ended = events[error_at[0]].payload;
                EXPECT_EQ(ended["consumerId"], id);
                EXPECT_EQ(ended["error"]["code"], "AUTH_ERROR");
                auto message = ended["error"]["message"].get<std::string>();
                EXPECT_TRUE(message.starts_with(c.message_prefix)) << message;
                auto const& logged = events[log_at[0]].payload;
                EXPECT_EQ(logged["level"], "error");
                EXPECT_EQ(logged["clusterId"], "mock");
                // The error event and the log entry must carry the same text, so the user reads
                // one explanation in both places.
                EXPECT_EQ(logged["details"], message);
            }
        }
        rd_kafka_mock_cluster_destroy(mock);
    }
}

namespace {

// The backend connected to the broker with ACLs as the user, under the cluster id.
void connect_as(StreamingBackend& backend, std::string const& cluster_id, ovrel::test::AclEnv const& env,
    ovrel::test::AclUser const& user)
{
    // The cluster is described in code and handed directly to the connection registry, without a
    // connect command. The password travels as a separate argument, while the configuration holds
    // just the user name.
    ovrel::KafkaCluster definition;
    definition.id = cluster_id;
    definition.name = cluster_id;
    definition.bootstrap_servers = { env.sasl };
    definition.auth_method = ovrel::AuthMethod::SaslScram512;
    definition.auth_config = ovrel::AuthConfigSasl { .username = user.name };
    auto connected = backend.context.connections.connections->connect(cluster_id, definition, user.password, std::nullopt);
    ASSERT_TRUE(connected.has_value()) << connected.error();
}

// Collects the errors of all consumers of this backend, so a size of 1 also shows that no other
// consumer failed.
std::vector<json> consumer_errors_of(StreamingBackend const& backend)
{
    std::vector<json> errors;
    for (auto const& event : backend.events->named("kafka-consumer-error"))
        errors.push_back(event.payload);
    return errors;
}

}

// The right to describe the topic is enough for the start to succeed, so the refusal shows up only
// when the consumer fetches. It must then end by itself instead of retrying without a word.
TEST(AclConsumer, a_topic_the_user_may_describe_but_not_read_ends_the_consumer_at_once)
{
    // The macro introduces env under the name given here.
    OVREL_REQUIRE_ACL_BROKER(env);
    StreamingBackend backend;
    connect_as(backend, "viewer", env, env.viewer);
    auto started = Clock::now();
    auto id = backend.start({ { "clusterId", "viewer" }, { "topicName", "team-a.orders" }, { "startFrom", from_beginning() } });
    // The wait allows 10 seconds while the check below demands less than 5. An end that is merely
    // too slow is thus reported with its duration, and one that never comes with the message here.
    ASSERT_TRUE(backend.wait_until_tasks_end(10s)) << "the consumer waits on although every fetch is refused";
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    EXPECT_LT(elapsed, 5s);

    EXPECT_FALSE(backend.is_registered(id));
    EXPECT_TRUE(backend.events->named("kafka-messages-batch", id).empty());
    auto errors = consumer_errors_of(backend);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["consumerId"], id);
    EXPECT_EQ(errors[0]["error"]["code"], "AUTH_ERROR");
    auto message = errors[0]["error"]["message"].get<std::string>();
    EXPECT_TRUE(message.starts_with("Topic authorization failed: not allowed to read topic 'team-a.orders' (")) << message;
    std::vector<json> failures;
    for (auto const& event : backend.events->named("kafka-backend-log")) {
        if (event.payload["message"] == "consume failed")
            failures.push_back(event.payload);
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0]["details"], message);
    EXPECT_EQ(failures[0]["clusterId"], "viewer");
}

// Shows that the group matters only if a partition starts from its committed offset. The same
// generated group is harmless from the beginning, yet ends the consumer when the start is an
// offset on partition 0.
TEST(AclConsumer, a_reader_reads_its_topics_and_is_refused_what_it_may_not_use)
{
    OVREL_REQUIRE_ACL_BROKER(env);
    json const from_offset = { { "type", "offset" }, { "partition", 0 }, { "offset", 0 } };
    struct Case {
        char const* name;
        json start_from;
        // Without a value the groupId is left out of the request, and the consumer uses a
        // generated group whose name begins with ovrel-.
        std::optional<std::string> group_id;
        // Empty when the consumer must read on.
        std::string refusal_prefix;
    };
    std::vector<Case> const cases {
        { "from the beginning with a group of its own, which it may not use but never needs", from_beginning(),
            std::nullopt, "" },
        { "from an offset, the other partitions at the committed offsets of a group it may use", from_offset,
            "team-a.billing", "" },
        { "from an offset, the other partitions at the committed offsets of a group it may not use", from_offset,
            std::nullopt, "Group authorization failed: not allowed to use consumer group 'ovrel-" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A backend for each case keeps the errors of one case out of the counts of the next.
        StreamingBackend backend;
        connect_as(backend, "reader", env, env.reader);
        json args { { "clusterId", "reader" }, { "topicName", "team-a.orders" }, { "startFrom", c.start_from } };
        if (c.group_id)
            args["groupId"] = *c.group_id;
        auto id = backend.start(args);
        if (c.refusal_prefix.empty()) {
            ASSERT_TRUE(backend.events->wait_for_messages(id, 1));
            // A refusal would come with the group's first answers, long before this.
            std::this_thread::sleep_for(1s);
            EXPECT_TRUE(backend.is_registered(id));
            // The streamed part is evaluated only if the expectation fails, so element 0 is not
            // read from an empty list.
            EXPECT_TRUE(consumer_errors_of(backend).empty()) << consumer_errors_of(backend)[0];
        } else {
            ASSERT_TRUE(backend.wait_until_tasks_end(10s)) << "the consumer waits on for a group it may not use";
            auto errors = consumer_errors_of(backend);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0]["error"]["code"], "AUTH_ERROR");
            auto message = errors[0]["error"]["message"].get<std::string>();
            EXPECT_TRUE(message.starts_with(c.refusal_prefix)) << message;
        }
    }

    StreamingBackend backend;
    connect_as(backend, "reader", env, env.reader);
    // This topic is refused already at the start, so the error is the answer to the command and
    // not an event of a running consumer.
    auto refused = backend.start_error({ { "clusterId", "reader" }, { "topicName", "team-b.payments" }, { "startFrom", from_beginning() } });
    EXPECT_EQ(refused["code"], "AUTH_ERROR");
    EXPECT_EQ(refused["message"], "Topic 'team-b.payments': not authorized to access topic");
}
