// Publishing through a connected cluster's producer, read back with a plain
// librdkafka consumer.

#include "streaming_support.h"

#include <set>

using namespace ovrel::streaming_test;
using nlohmann::json;
using ovrel::test::InProcessBackend;

namespace {

// An absent key or value differs here from an empty one. The headers are a list of pairs, not a
// map, because Kafka keeps their order and allows a name twice.
struct StoredMessage {
    std::int32_t partition { 0 };
    std::optional<std::string> key;
    std::optional<std::string> value;
    std::vector<std::pair<std::string, std::optional<std::string>>> headers;
};

// Reads the one message at the partition and offset.
StoredMessage read_back(std::string const& topic, std::int32_t partition, std::int64_t offset)
{
    // A librdkafka consumer needs a group id even though it is handed its partition below. A
    // unique one shares no state with other readers.
    auto consumer = make_client(RD_KAFKA_CONSUMER, { { "group.id", unique_name("read-back") } });
    auto* assignment = rd_kafka_topic_partition_list_new(1);
    // The add call returns the new list entry, so its offset can be set in place. Without that,
    // reading would not start at the wanted message.
    rd_kafka_topic_partition_list_add(assignment, topic.c_str(), partition)->offset = offset;
    rd_kafka_assign(consumer.get(), assignment);
    rd_kafka_topic_partition_list_destroy(assignment);
    StoredMessage stored;
    auto deadline = Clock::now() + 20s;
    // If nothing arrives in 20 s the loop ends and a default StoredMessage is returned. The tests
    // notice through their checks on the value or the headers.
    while (Clock::now() < deadline) {
        rd_kafka_message_t* message = rd_kafka_consumer_poll(consumer.get(), 200);
        if (!message)
            continue;
        // A poll can also yield an error event, or a message at another offset. Both are destroyed
        // below and the polling goes on.
        bool found = !message->err && message->offset == offset;
        if (found) {
            stored.partition = message->partition;
            // Only a null pointer means no key. An empty key has a pointer and length 0, and
            // copying by length keeps NUL bytes inside the text.
            if (message->key)
                stored.key = std::string(static_cast<char const*>(message->key), message->key_len);
            if (message->payload)
                stored.value = std::string(static_cast<char const*>(message->payload), message->len);
            // The header list belongs to the message and is not freed here. Names and values must
            // be copied out before the message is destroyed.
            rd_kafka_headers_t* headers = nullptr;
            if (rd_kafka_message_headers(message, &headers) == RD_KAFKA_RESP_ERR_NO_ERROR) {
                char const* name;
                void const* value;
                std::size_t size;
                // The call returns an error once i passes the last header, which ends the loop. A
                // null value becomes nullopt, an empty one an empty string.
                for (std::size_t i = 0; rd_kafka_header_get_all(headers, i, &name, &value, &size) == RD_KAFKA_RESP_ERR_NO_ERROR; ++i)
                    stored.headers.emplace_back(name, value ? std::optional<std::string>(std::string(static_cast<char const*>(value), size)) : std::nullopt);
            }
        }
        rd_kafka_message_destroy(message);
        if (found)
            break;
    }
    rd_kafka_consumer_close(consumer.get());
    return stored;
}

// Each test gets a fresh topic of three partitions, numbered 0 to 2. The first message in any of
// them therefore has offset 0, which some tests rely on.
class PublishTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OVREL_REQUIRE_BROKER();
        cluster = backend.connect_plaintext_cluster();
        topic = unique_name("publish-test");
        admin.create(topic, 3);
    }

    ovrel::test::Answer publish(json request)
    {
        return backend.call("kafka_publish_message", { { "clusterId", cluster }, { "request", std::move(request) } });
    }

    // Needs a logged event to exist already, since back() must not be called on an empty list. The
    // tests publish first.
    json last_log() { return backend.log_events().back(); }

    TopicAdmin admin;
    InProcessBackend backend;
    std::string cluster;
    std::string topic;
};

}

TEST_F(PublishTest, a_message_with_key_partition_and_headers_is_stored_as_given)
{
    // The name "trace" appears twice with another header on either side of "encoded" and "empty",
    // so merging, sorting or dropping headers would show.
    auto answer = publish({ { "topicName", topic }, { "partition", 1 }, { "key", "order-7" }, { "value", "{\"total\": 3}" },
        { "headers", json::array({ { { "key", "trace" }, { "value", "abc" } }, { { "key", "encoded" }, { "value", "AAEC" } },
                         { { "key", "empty" }, { "value", "" } }, { { "key", "trace" }, { "value", "second" } } }) } });
    ASSERT_TRUE(answer.resolved) << answer;
    // Comparing the JSON bodies ignores key order, so the order of the fields is checked apart
    // from their values.
    EXPECT_EQ(answer.keys_in_order(), (std::vector<std::string> { "success", "partition", "offset" }));
    EXPECT_EQ(answer.body, json({ { "success", true }, { "partition", 1 }, { "offset", 0 } }));

    auto stored = read_back(topic, 1, 0);
    EXPECT_EQ(stored.key, "order-7");
    EXPECT_EQ(stored.value, "{\"total\": 3}");
    // Header values go out as their text, never decoded, empty ones present.
    std::vector<std::pair<std::string, std::optional<std::string>>> headers {
        { "trace", "abc" }, { "encoded", "AAEC" }, { "empty", "" }, { "trace", "second" }
    };
    EXPECT_EQ(stored.headers, headers);

    auto log = last_log();
    EXPECT_EQ(log["level"], "info");
    EXPECT_EQ(log["message"], "publish_message completed");
    EXPECT_EQ(log["clusterId"], cluster);
    EXPECT_EQ(log["details"], "topic=" + topic + " partition=1");
}

TEST_F(PublishTest, header_values_typed_in_any_script_reach_the_broker_as_their_utf8_bytes)
{
    // The request as the page posts it: raw UTF-8, and the same characters as JSON escapes.
    auto request = json::parse(R"({"topicName":")" + topic + R"(","partition":0,"value":"v","headers":[
        {"key":"trace","value":"abc"},
        {"key":"price","value":"5 €"},
        {"key":"mood","value":"😀"},
        {"key":"escaped","value":"\u20ac \ud83d\ude00"},
        {"key":"mixed","value":"naïve Ωμέγα 東京"},
        {"key":"Base64-looking","value":"YWJj"}]})");
    // Publishes a copy, because the request's own headers are compared with what the consumer
    // shows at the end of the test.
    auto answer = publish(request);
    ASSERT_TRUE(answer.resolved) << answer;

    auto stored = read_back(topic, 0, answer.body["offset"].get<std::int64_t>());
    std::vector<std::pair<std::string, std::optional<std::string>>> headers {
        { "trace", "abc" },
        { "price", "5 \xe2\x82\xac" },
        { "mood", "\xf0\x9f\x98\x80" },
        { "escaped", "\xe2\x82\xac \xf0\x9f\x98\x80" },
        { "mixed", "na\xc3\xafve \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xe6\x9d\xb1\xe4\xba\xac" },
        { "Base64-looking", "YWJj" },
    };
    EXPECT_EQ(stored.headers, headers);

    // The topic browser's consumer hands the view each header as the text it was typed as.
    auto started = backend.call("kafka_start_consuming", { { "clusterId", cluster }, { "topicName", topic }, { "startFrom", { { "type", "beginning" } } } });
    ASSERT_TRUE(started.resolved) << started;
    json shown;
    // Batches arrive some time after the start command is answered, so the events are read again
    // every 100 ms. On a timeout shown stays null, which cannot equal the header array.
    for (auto deadline = Clock::now() + 20s; shown.is_null() && Clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
        for (auto const& batch : backend.events_named("kafka-messages-batch")) {
            if (!batch["messages"].empty())
                shown = batch["messages"][0]["headers"];
        }
    }
    EXPECT_EQ(shown, request["headers"]);
}

TEST_F(PublishTest, without_key_or_partition_the_partitioner_chooses_and_the_log_names_its_choice)
{
    auto answer = publish({ { "topicName", topic }, { "value", "no key" }, { "headers", json::array() } });
    ASSERT_TRUE(answer.resolved) << answer;
    // Any of the three partitions is a valid choice, so the test checks the range and then uses
    // the reported number to find the message and to build the expected log line.
    auto partition = answer.body["partition"].get<std::int32_t>();
    EXPECT_GE(partition, 0);
    EXPECT_LT(partition, 3);
    auto stored = read_back(topic, partition, answer.body["offset"].get<std::int64_t>());
    EXPECT_EQ(stored.key, std::nullopt);
    EXPECT_EQ(stored.value, "no key");
    EXPECT_TRUE(stored.headers.empty());
    EXPECT_EQ(last_log()["details"], "topic=" + topic + " partition=" + std::to_string(partition));
}

TEST_F(PublishTest, empty_texts_are_present_and_empty_so_an_empty_value_is_no_tombstone)
{
    auto answer = publish({ { "topicName", topic }, { "partition", 2 }, { "key", "" }, { "value", "" }, { "headers", json::array() } });
    ASSERT_TRUE(answer.resolved) << answer;
    auto stored = read_back(topic, 2, answer.body["offset"].get<std::int64_t>());
    // Comparing with "" fails for nullopt too, so a key or value stored as null would be caught.
    // In Kafka a null value is the tombstone.
    EXPECT_EQ(stored.key, "");
    EXPECT_EQ(stored.value, "");
}

TEST_F(PublishTest, a_partition_the_topic_lacks_fails_as_a_topic_error_and_is_logged)
{
    // The topic has partitions 0 to 2, so 7 cannot exist. The "Local:" prefix marks an error
    // raised inside librdkafka, not one sent by a broker.
    auto answer = publish({ { "topicName", topic }, { "partition", 7 }, { "value", "lost" }, { "headers", json::array() } });
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.code(), "TOPIC_ERROR");
    EXPECT_EQ(answer.message(), "Failed to send message: Local: Unknown partition");
    auto log = last_log();
    EXPECT_EQ(log["level"], "error");
    EXPECT_EQ(log["message"], "publish_message failed");
    EXPECT_EQ(log["details"], answer.message());
}

TEST_F(PublishTest, read_only_and_unconnected_clusters_are_refused_unlogged)
{
    auto read_only = backend.save_plaintext_cluster(true);
    auto request = json { { "topicName", topic }, { "value", "v" }, { "headers", json::array() } };
    // The log is itself made of events, so an unchanged count shows that the refusal sent none.
    auto events_before = backend.event_count();

    auto refused = backend.call("kafka_publish_message", { { "clusterId", read_only }, { "request", request } });
    EXPECT_EQ(refused.body, json({ { "code", "READ_ONLY" }, { "message", "Cluster is in read-only mode: " + read_only } }));
    EXPECT_EQ(backend.event_count(), events_before);

    // Connected or not, the read-only mark comes first.
    ASSERT_TRUE(backend.call("kafka_connect", { { "clusterId", read_only } }).resolved);
    // Counted again because connecting may send events of its own, which must not be blamed on the
    // refused publish.
    events_before = backend.event_count();
    refused = backend.call("kafka_publish_message", { { "clusterId", read_only }, { "request", request } });
    EXPECT_EQ(refused.code(), "READ_ONLY");
    EXPECT_EQ(backend.event_count(), events_before);

    auto unconnected = backend.save_plaintext_cluster(false);
    events_before = backend.event_count();
    refused = backend.call("kafka_publish_message", { { "clusterId", unconnected }, { "request", request } });
    EXPECT_EQ(refused.body, json({ { "code", "NOT_CONNECTED" }, { "message", "Cluster not connected: " + unconnected } }));
    EXPECT_EQ(backend.event_count(), events_before);
}

TEST_F(PublishTest, concurrent_publishes_each_get_their_own_report)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread assigns its own element and the vector never
    // reallocates under them.
    std::vector<ovrel::test::Answer> answers(8);
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            answers[i] = publish({ { "topicName", topic }, { "partition", 0 }, { "value", "m" + std::to_string(i) }, { "headers", json::array() } });
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<std::int64_t> offsets;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(answers[i].resolved) << answers[i];
        auto offset = answers[i].body["offset"].get<std::int64_t>();
        offsets.insert(offset);
        // Reading back at the reported offset catches swapped reports: if m2 and m5 got each
        // other's answer, the text found would be the wrong one.
        EXPECT_EQ(read_back(topic, 0, offset).value, "m" + std::to_string(i));
    }
    EXPECT_EQ(offsets.size(), 8u);
}

TEST_F(PublishTest, key_value_and_header_values_holding_nul_are_stored_whole)
{
    // The explicit length 3 keeps the NUL and the b. Built from the literal alone, the string
    // would end after a.
    std::string const with_nul("a\0b", 3);
    auto answer = publish({ { "topicName", topic }, { "partition", 0 }, { "key", with_nul }, { "value", with_nul },
        { "headers", json::array({ { { "key", "h" }, { "value", with_nul } } }) } });
    ASSERT_TRUE(answer.resolved) << answer;
    auto stored = read_back(topic, 0, 0);
    EXPECT_EQ(stored.key, with_nul);
    EXPECT_EQ(stored.value, with_nul);
    EXPECT_EQ(stored.headers, (std::vector<std::pair<std::string, std::optional<std::string>>> { { "h", with_nul } }));
}
