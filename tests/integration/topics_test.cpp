// Listing, describing, configuring, creating and deleting topics on the real test broker.

#include <chrono>
#include <future>
#include <thread>

#include "broker_env.h"

using nlohmann::json;
using ovrel::test::broker_env;
using ovrel::test::InProcessBackend;
using ovrel::test::unique_name;

namespace {

// Linear scan that returns the first entry whose key field equals name, or a null json when there
// is none, so callers test is_null(). Every entry has to carry the key, because looking up an
// absent key in a const json is undefined. A null items value is walked as an empty list.
json find_named(json const& items, std::string const& key, std::string const& name)
{
    for (auto const& item : items) {
        if (item[key] == name)
            return item;
    }
    return json();
}

// Topic creation is visible in metadata shortly after CreateTopics answers.
json wait_for_listed_topic(InProcessBackend& backend, std::string const& cluster_id, std::string const& topic,
    bool expect_present)
{
    // A steady clock keeps the ten-second limit independent of changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    json found;
    while (std::chrono::steady_clock::now() < deadline) {
        auto listed = backend.call("kafka_list_topics", { { "clusterId", cluster_id } });
        // The fatal ASSERT macros need a function returning void, so a failed listing is recorded
        // here and polling goes on.
        EXPECT_TRUE(listed.resolved) << listed;
        found = find_named(listed.body["topics"], "name", topic);
        // Ends the wait in either direction. With expect_present true, a found entry gives false
        // != true and returns; a null one gives true != true and polls again. With expect_present
        // false, the null result is what returns.
        if (found.is_null() != expect_present)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Reached only on timeout, with the last lookup in hand: null when the topic never appeared,
    // the entry when it never went away. The wait itself reports no failure for this, so callers
    // have to check the result.
    return found;
}

}

// Follows one topic through its whole life. The steps are ordered: later ones compare against the
// three partitions and two settings given at creation, and the topic is gone at the end.
TEST(topic_commands, a_topic_is_created_listed_described_configured_and_deleted)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    auto cluster_id = backend.connect_plaintext_cluster();
    auto topic = unique_name("orders");

    auto created = backend.call("kafka_create_topic",
        { { "clusterId", cluster_id }, { "topicName", topic }, { "numPartitions", 3 }, { "replicationFactor", 1 },
            { "configs", { { "retention.ms", "86400000" }, { "cleanup.policy", "compact" } } } });
    ASSERT_TRUE(created.resolved) << created;
    EXPECT_EQ(created.body, json({ { "success", true } }));
    // back() is the newest event, so it has to be read before the next backend call. After the
    // wait below, it would be the event of a listing instead.
    auto event = backend.log_events().back();
    EXPECT_EQ(event["message"], "create_topic completed");
    EXPECT_EQ(event["clusterId"], cluster_id);
    EXPECT_EQ(event["details"], topic + " (partitions=3, rf=1)");

    // Polls until the topic shows up, then compares the whole entry, so an additional or absent
    // field fails as much as a wrong value.
    auto listed = wait_for_listed_topic(backend, cluster_id, topic, true);
    ASSERT_FALSE(listed.is_null());
    EXPECT_EQ(listed, json({ { "name", topic }, { "partitionCount", 3 }, { "replicationFactor", 1 }, { "isInternal", false } }));
    // However many polls were needed, the newest event belongs to the last listing. Only the
    // ending of its details is compared, since the count depends on what else the broker holds.
    auto list_event = backend.log_events().back();
    EXPECT_EQ(list_event["message"], "list_topics completed");
    EXPECT_TRUE(list_event["details"].get<std::string>().ends_with(" topics"));

    auto details = backend.call("kafka_get_topic_details", { { "clusterId", cluster_id }, { "topicName", topic } });
    ASSERT_TRUE(details.resolved) << details;
    EXPECT_EQ(details.body["name"], topic);
    EXPECT_EQ(details.body["partitionCount"], 3);
    EXPECT_EQ(details.body["replicationFactor"], 1);
    EXPECT_EQ(details.body["isInternal"], false);
    EXPECT_EQ(details.body["config"]["retention.ms"], "86400000");
    EXPECT_EQ(details.body["config"]["cleanup.policy"], "compact");
    // The size is asserted first because the loop below indexes partitions 0 to 2.
    ASSERT_EQ(details.body["partitions"].size(), 3u);
    // Partitions must come in id order, entry i holding partition i. With a replication factor of
    // 1, broker 1 is leader, sole replica and sole in-sync replica. json({ 1 }) builds a
    // one-element array, whereas the braced string-first pairs elsewhere build objects.
    for (int i = 0; i < 3; ++i) {
        auto const& partition = details.body["partitions"][i];
        EXPECT_EQ(partition["partitionId"], i);
        EXPECT_EQ(partition["leader"], 1);
        EXPECT_EQ(partition["replicas"], json({ 1 }));
        EXPECT_EQ(partition["isr"], json({ 1 }));
        // Nothing has been produced yet, so the earliest offset and the next one to be written are
        // both 0.
        EXPECT_EQ(partition["earliestOffset"], 0);
        EXPECT_EQ(partition["latestOffset"], 0);
    }
    // nlohmann::json sorts object keys, so comparing bodies cannot show the order in which fields
    // were sent. This check pins that order separately.
    EXPECT_EQ(details.keys_in_order(), (std::vector<std::string> { "name", "partitionCount", "replicationFactor", "isInternal", "config", "partitions", "offlinePartitions", "underReplicatedPartitions" }));
    EXPECT_EQ(backend.log_events().back()["details"], topic);

    auto config = backend.call("kafka_get_topic_config", { { "clusterId", cluster_id }, { "topicName", topic } });
    ASSERT_TRUE(config.resolved) << config;
    auto retention = find_named(config.body["configs"], "name", "retention.ms");
    // A value passed at creation is reported as not default, in contrast to segment.bytes, which
    // the creation call left out.
    EXPECT_EQ(retention, json({ { "name", "retention.ms" }, { "value", "86400000" }, { "isDefault", false } }));
    auto segment_bytes = find_named(config.body["configs"], "name", "segment.bytes");
    // Indexing a null json that is not const would quietly turn it into an object, so presence is
    // settled first.
    ASSERT_FALSE(segment_bytes.is_null());
    EXPECT_EQ(segment_bytes["isDefault"], true) << "a setting nobody set comes from the defaults";
    EXPECT_EQ(backend.log_events().back()["message"], "get_topic_config completed");
    EXPECT_EQ(backend.log_events().back()["details"], topic);

    // Changing one setting leaves the other settings of the topic as they were.
    auto updated = backend.call("kafka_update_topic_config",
        { { "clusterId", cluster_id }, { "topicName", topic }, { "configKey", "max.message.bytes" },
            { "configValue", "200000" } });
    ASSERT_TRUE(updated.resolved) << updated;
    EXPECT_EQ(updated.body, json({ { "success", true } }));
    EXPECT_EQ(backend.log_events().back()["details"], topic + ": max.message.bytes=200000");
    auto after = backend.call("kafka_get_topic_details", { { "clusterId", cluster_id }, { "topicName", topic } });
    ASSERT_TRUE(after.resolved) << after;
    EXPECT_EQ(after.body["config"]["max.message.bytes"], "200000");
    // Sending the new key as the topic's complete configuration would put these two back to their
    // defaults; reading them again catches that.
    EXPECT_EQ(after.body["config"]["retention.ms"], "86400000");
    EXPECT_EQ(after.body["config"]["cleanup.policy"], "compact");

    // An unknown setting name has to be refused. Only the prefix of the message is fixed, while
    // the log event must carry exactly the text the caller received.
    auto refused = backend.call("kafka_update_topic_config",
        { { "clusterId", cluster_id }, { "topicName", topic }, { "configKey", "no.such.setting" },
            { "configValue", "1" } });
    EXPECT_EQ(refused.code(), "CONFIG_ERROR");
    EXPECT_TRUE(refused.message().starts_with("Failed to update config: ")) << refused;
    EXPECT_EQ(backend.log_events().back()["message"], "update_topic_config failed");
    EXPECT_EQ(backend.log_events().back()["details"], refused.message());

    auto deleted = backend.call("kafka_delete_topic", { { "clusterId", cluster_id }, { "topicName", topic } });
    ASSERT_TRUE(deleted.resolved) << deleted;
    // The deletion's event is checked before the wait, whose listings log events of their own.
    EXPECT_EQ(backend.log_events().back()["message"], "delete_topic completed");
    EXPECT_EQ(backend.log_events().back()["details"], topic);
    // Deletion may take a moment to reach the metadata, so the lookup of the missing topic comes
    // only after the listing has dropped it.
    EXPECT_TRUE(wait_for_listed_topic(backend, cluster_id, topic, false).is_null());
    auto gone = backend.call("kafka_get_topic_details", { { "clusterId", cluster_id }, { "topicName", topic } });
    EXPECT_EQ(gone.body, json({ { "code", "TOPIC_ERROR" }, { "message", "Topic not found: " + topic } }));
}

TEST(topic_commands, creating_an_existing_topic_or_deleting_a_missing_one_is_a_reported_topic_error)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    auto cluster_id = backend.connect_plaintext_cluster();
    auto topic = unique_name("twice");
    // The arguments are kept in a variable because the first case below sends them again
    // unchanged. The explicit null configs must be accepted like a creation without settings.
    json create = { { "clusterId", cluster_id }, { "topicName", topic }, { "numPartitions", 1 }, { "replicationFactor", 1 },
        { "configs", nullptr } };
    ASSERT_TRUE(backend.call("kafka_create_topic", create).resolved);

    // One refused call: the command and its arguments, the operation name expected in the log, and
    // the fixed start of the error message.
    struct Case {
        char const* command;
        json args;
        char const* operation;
        char const* prefix;
    };
    // The first case depends on the creation above having succeeded. The second uses a fresh name
    // that was never created, and the third asks for zero partitions.
    std::vector<Case> cases {
        { "kafka_create_topic", create, "create_topic", "Failed to create topic: " },
        { "kafka_delete_topic", { { "clusterId", cluster_id }, { "topicName", unique_name("never-created") } },
            "delete_topic", "Failed to delete topic: " },
        { "kafka_create_topic",
            { { "clusterId", cluster_id }, { "topicName", unique_name("no-partitions") }, { "numPartitions", 0 },
                { "replicationFactor", 1 } },
            "create_topic", "Failed to create topic: " },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.args.dump());
        auto answer = backend.call(c.command, c.args);
        // Leaves the whole test at the first call that unexpectedly succeeds, since the code and
        // message checks below only make sense for a failure.
        ASSERT_FALSE(answer.resolved);
        EXPECT_EQ(answer.code(), "TOPIC_ERROR");
        EXPECT_TRUE(answer.message().starts_with(c.prefix)) << answer;
        EXPECT_GT(answer.message().size(), std::string(c.prefix).size()) << "the library's text follows the prefix";
        auto event = backend.log_events().back();
        EXPECT_EQ(event["level"], "error");
        EXPECT_EQ(event["message"], std::string(c.operation) + " failed");
        // The log and the caller must be given the same text, prefix included.
        EXPECT_EQ(event["details"], answer.message());
    }
    // Besides tidying up, this shows that the refused second creation left the first topic in
    // place.
    EXPECT_TRUE(backend.call("kafka_delete_topic", { { "clusterId", cluster_id }, { "topicName", topic } }).resolved);
}

TEST(topic_commands, watermarks_follow_the_messages_produced_through_the_connection)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    auto cluster_id = backend.connect_plaintext_cluster();
    auto topic = unique_name("watermarks");
    ASSERT_TRUE(backend.call("kafka_create_topic",
                          { { "clusterId", cluster_id }, { "topicName", topic }, { "numPartitions", 2 },
                              { "replicationFactor", 1 } })
                    .resolved);
    // Producing starts only once the topic is visible, so that partition 1 is known by then.
    ASSERT_FALSE(wait_for_listed_topic(backend, cluster_id, topic, true).is_null());

    auto producer = backend.connections().get_producer(cluster_id);
    ASSERT_TRUE(producer.has_value());
    std::vector<std::future<ovrel::DeliveryReport>> reports;
    for (int i = 0; i < 5; ++i) {
        // The promise travels as the message's opaque pointer and is fulfilled through the
        // delivery report. Its future is taken before producing, because after a successful
        // enqueue the promise is no longer this test's to touch.
        auto* promise = new ovrel::DeliveryPromise;
        reports.push_back(promise->get_future());
        std::string value = "message " + std::to_string(i);
        // Naming partition 1 leaves partition 0 empty for the comparison at the end.
        // RD_KAFKA_MSG_F_COPY makes librdkafka copy the payload, which is needed because value is
        // destroyed at the end of each iteration.
        auto error = rd_kafka_producev(producer->get(), RD_KAFKA_V_TOPIC(topic.c_str()), RD_KAFKA_V_PARTITION(1),
            RD_KAFKA_V_VALUE(value.data(), value.size()), RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY),
            RD_KAFKA_V_OPAQUE(promise), RD_KAFKA_V_END);
        // A message that was not enqueued gets no delivery report, so the promise is freed here,
        // and before the assertion, which would leave the test.
        if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
            delete promise;
        ASSERT_EQ(error, RD_KAFKA_RESP_ERR_NO_ERROR) << rd_kafka_err2str(error);
    }
    for (std::size_t i = 0; i < reports.size(); ++i) {
        // A bounded wait turns a lost report into a failure, where get() alone would block
        // forever.
        ASSERT_EQ(reports[i].wait_for(std::chrono::seconds(10)), std::future_status::ready);
        auto report = reports[i].get();
        EXPECT_EQ(report.error, RD_KAFKA_RESP_ERR_NO_ERROR) << rd_kafka_err2str(report.error);
        EXPECT_EQ(report.partition, 1);
        // All five messages go to one new partition in order, so message i lands at offset i.
        EXPECT_EQ(report.offset, static_cast<std::int64_t>(i));
    }

    auto details = backend.call("kafka_get_topic_details", { { "clusterId", cluster_id }, { "topicName", topic } });
    ASSERT_TRUE(details.resolved) << details;
    ASSERT_EQ(details.body["partitions"].size(), 2u);
    EXPECT_EQ(details.body["partitions"][0]["earliestOffset"], 0);
    EXPECT_EQ(details.body["partitions"][0]["latestOffset"], 0);
    EXPECT_EQ(details.body["partitions"][1]["earliestOffset"], 0);
    // The latest offset is the next one to be written: five messages occupy 0 to 4, giving 5.
    // Partition 0 stays at 0.
    EXPECT_EQ(details.body["partitions"][1]["latestOffset"], 5);
    backend.call("kafka_delete_topic", { { "clusterId", cluster_id }, { "topicName", topic } });
}

TEST(topic_commands, a_topic_the_cluster_does_not_have_is_not_found_for_its_settings_and_its_details)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    auto cluster_id = backend.connect_plaintext_cluster();
    auto missing = unique_name("missing");

    // Not an empty configuration logged as a success.
    auto events_before = backend.log_events().size();
    auto config = backend.call("kafka_get_topic_config", { { "clusterId", cluster_id }, { "topicName", missing } });
    ASSERT_FALSE(config.resolved) << config;
    // The settings command answers NOT_FOUND where the details command below answers TOPIC_ERROR,
    // with the same message text.
    EXPECT_EQ(config.body, json({ { "code", "NOT_FOUND" }, { "message", "Topic not found: " + missing } }));
    // Looks through every event added since events_before, not just the newest, so a success entry
    // followed by another event is still noticed.
    for (auto i = events_before; i < backend.log_events().size(); ++i)
        EXPECT_NE(backend.log_events()[i]["message"], "get_topic_config completed");

    // The metadata answer still names the requested topic, with an error of
    // its own and no partitions: that is a missing topic, not an empty one.
    auto details = backend.call("kafka_get_topic_details", { { "clusterId", cluster_id }, { "topicName", missing } });
    ASSERT_FALSE(details.resolved) << details;
    EXPECT_EQ(details.body, json({ { "code", "TOPIC_ERROR" }, { "message", "Topic not found: " + missing } }));
    EXPECT_EQ(backend.log_events().back()["message"], "get_topic_details failed");
    EXPECT_EQ(backend.log_events().back()["details"], "Topic not found: " + missing);
    // A Kafka metadata request can itself create the topic it names where auto-creation is
    // allowed, hence the look at the listing afterwards.
    auto listed = backend.call("kafka_list_topics", { { "clusterId", cluster_id } });
    EXPECT_TRUE(find_named(listed.body["topics"], "name", missing).is_null()) << "describing created nothing";
}

TEST(topic_commands, the_listing_marks_kafka_s_own_topics_as_internal)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    auto cluster_id = backend.connect_plaintext_cluster();
    auto listed = backend.call("kafka_list_topics", { { "clusterId", cluster_id } });
    ASSERT_TRUE(listed.resolved) << listed;
    // The count can be compared exactly here because it is taken from the same listing that logged
    // it.
    ASSERT_EQ(backend.log_events().back()["details"], std::to_string(listed.body["topics"].size()) + " topics");
    // The equality works both ways: a name such as __consumer_offsets must be marked internal, and
    // a name without the two underscores must not be.
    for (auto const& topic : listed.body["topics"])
        EXPECT_EQ(topic["isInternal"], topic["name"].get<std::string>().starts_with("__")) << topic.dump();
}
