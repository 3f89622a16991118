/*
 * Covers how cluster health, the controller and configuration errors are derived from what Kafka
 * reports. FakeTopic imitates librdkafka's metadata structures so the counting code runs without a
 * broker. ClusterMemory is fed successive listings and reports what has vanished since, while the
 * remaining tests pass watermarks, configuration entries and error codes straight to the functions
 * that interpret them.
 */
#include <gtest/gtest.h>

#include "brokers.h"
#include "topics.h"

using ovrel::connection::ClusterMemory;
using ovrel::connection::ControllerFacts;
using Entry = ovrel::topics::DescribedConfigEntry;

namespace {

// One topic's partitions as (leader, replica count, in-sync count), shaped
// like librdkafka's metadata answer.
struct FakeTopic {
    // Backs the replica and in-sync lists of all partitions, so a shape may ask for at most three
    // of either. Only the counts differ between partitions.
    std::vector<std::int32_t> ids { 1, 2, 3 };
    std::vector<rd_kafka_metadata_partition_t> partitions;
    rd_kafka_metadata_topic_t topic {};
    // Points at topic, which in turn points into partitions. A copied FakeTopic would still refer
    // to the original's members, so use it in place.
    rd_kafka_metadata_t metadata {};

    FakeTopic(char const* name, std::vector<std::tuple<int, int, int>> const& shapes)
    {
        for (auto [leader, replicas, in_sync] : shapes) {
            rd_kafka_metadata_partition_t partition {};
            // Taken before the push, so ids run 0, 1, 2 in the order of the shapes.
            partition.id = static_cast<std::int32_t>(partitions.size());
            partition.leader = leader;
            partition.replicas = ids.data();
            partition.replica_cnt = replicas;
            partition.isrs = ids.data();
            partition.isr_cnt = in_sync;
            partitions.push_back(partition);
        }
        topic.topic = const_cast<char*>(name);
        // Set only after the loop, because push_back may move the vector's storage and leave an
        // earlier pointer dangling.
        topic.partitions = partitions.data();
        topic.partition_cnt = static_cast<int>(partitions.size());
        metadata.topics = &topic;
        metadata.topic_cnt = 1;
    }
};

}

TEST(cluster_health, offline_partitions_have_no_leader_and_under_replicated_ones_miss_in_sync_replicas)
{
    // Partitions 1 and 3 have leader -1, which makes two offline. Partitions 1 (0 of 3) and 2 (2
    // of 3) lack in-sync replicas, which makes two under-replicated. Partition 1 counts in both,
    // and partition 3 only as offline, since its one replica is in sync.
    FakeTopic fake("orders", { { 1, 3, 3 }, { -1, 3, 0 }, { 2, 3, 2 }, { -1, 1, 1 } });
    auto health = ovrel::brokers::count_partition_health(fake.metadata);
    EXPECT_EQ(health.total, 4u);
    EXPECT_EQ(health.offline, 2u);
    EXPECT_EQ(health.under_replicated, 2u);

    // The per-topic path has to reach the same numbers as the cluster-wide count above.
    auto details = ovrel::topics::topic_from_metadata("orders", fake.topic);
    EXPECT_EQ(details.partition_count, 4);
    EXPECT_EQ(details.offline_partitions, 2);
    EXPECT_EQ(details.under_replicated_partitions, 2);
    EXPECT_EQ(details.partitions[1].leader, -1);
}

TEST(cluster_health, a_broker_seen_earlier_and_absent_now_is_missing_until_it_returns)
{
    ClusterMemory memory;
    EXPECT_EQ(memory.note_brokers({ 1, 2, 3 }), std::vector<std::int32_t> {});
    EXPECT_EQ(memory.note_brokers({ 2, 1 }), std::vector<std::int32_t> { 3 });
    // The result covers everything seen so far, not just the previous call: 3 was already absent
    // before and is still reported beside 1. Ids come back in ascending order.
    EXPECT_EQ(memory.note_brokers({ 2 }), (std::vector<std::int32_t> { 1, 3 }));
    // A new broker joins the seen ones; the returned one is no longer missing.
    EXPECT_EQ(memory.note_brokers({ 1, 2, 3, 4 }), std::vector<std::int32_t> {});
    EXPECT_EQ(memory.note_brokers({ 1, 2, 3 }), std::vector<std::int32_t> { 4 });
}

TEST(cluster_health, a_group_listed_earlier_and_absent_now_is_missing_until_forgotten_or_listed_again)
{
    using Ids = std::vector<std::string>;
    ClusterMemory memory;
    EXPECT_EQ(memory.note_groups({ "orders", "audit", "billing" }), Ids {});
    // Names come back sorted, so "audit" precedes "orders" although it was listed after it.
    EXPECT_EQ(memory.note_groups({ "billing" }), (Ids { "audit", "orders" }));
    // Forgetting drops the name from the memory, so its absence is no longer reported, while
    // "orders" stays missing.
    memory.forget_group("audit");
    EXPECT_EQ(memory.note_groups({ "billing" }), Ids { "orders" });
    EXPECT_EQ(memory.note_groups({ "orders", "billing" }), Ids {});
}

TEST(cluster_health, unknown_watermarks_stay_null_and_make_the_message_count_partial)
{
    FakeTopic fake("orders", { { 1, 1, 1 }, { -1, 1, 0 }, { 2, 1, 1 } });
    auto details = ovrel::topics::topic_from_metadata("orders", fake.topic);
    // Partition 0 has both offsets, partition 2 only the earliest and partition 1 neither. A
    // missing offset must stay null, because 0 is a real offset, as partition 2 shows.
    ovrel::topics::fill_watermarks(details, { .earliest = { { 0, 4 }, { 2, 0 } }, .latest = { { 0, 10 } }, .leader_moving = {} });
    EXPECT_EQ(details.partitions[0].earliest_offset, 4);
    EXPECT_EQ(details.partitions[0].latest_offset, 10);
    EXPECT_EQ(details.partitions[1].earliest_offset, std::nullopt);
    EXPECT_EQ(details.partitions[1].latest_offset, std::nullopt);
    EXPECT_EQ(details.partitions[2].earliest_offset, 0);
    EXPECT_EQ(details.partitions[2].latest_offset, std::nullopt);
    EXPECT_EQ(details.messages_complete, false);

    // Fills the same details again, so this also shows that the false flag from the first call is
    // cleared.
    ovrel::topics::fill_watermarks(details,
        { .earliest = { { 0, 0 }, { 1, 0 }, { 2, 0 } }, .latest = { { 0, 1 }, { 1, 2 }, { 2, 3 } }, .leader_moving = {} });
    EXPECT_EQ(details.messages_complete, std::nullopt) << "complete counts carry no flag";
}

TEST(cluster_controller, only_what_the_configuration_shows_names_a_controller)
{
    auto const config = RD_KAFKA_CONFIG_SOURCE_STATIC_BROKER_CONFIG;
    struct Case {
        std::vector<Entry> entries;
        // Controller id as the cluster reported it, with -1 for none.
        std::int32_t reported;
        std::optional<std::int32_t> expected;
    };
    std::vector<Case> const cases {
        // Nothing known: no claim.
        { {}, 2, std::nullopt },
        { { { "process.roles", "", config }, { "zookeeper.connect", std::nullopt, config } }, 2, std::nullopt },
        // ZooKeeper: the reported controller is the controller.
        { { { "process.roles", "", config }, { "zookeeper.connect", "zk:2181", config } }, 2, 2 },
        { { { "zookeeper.connect", "zk:2181", config } }, -1, std::nullopt },
        // KRaft: the reported broker is random; a sole voter leads the quorum.
        { { { "process.roles", "broker,controller", config }, { "controller.quorum.voters", "1@h:9093,2@h:9094,3@h:9095", config } }, 2, std::nullopt },
        { { { "process.roles", "broker", config } }, 2, std::nullopt },
        { { { "process.roles", "broker,controller", config }, { "controller.quorum.voters", "7@127.0.0.1:9093", config } }, 2, 7 },
        { { { "process.roles", "broker", config }, { "controller.quorum.voters", "x@h:1", config } }, 2, std::nullopt },
        { { { "process.roles", "broker", config }, { "controller.quorum.voters", "@h:1", config } }, 2, std::nullopt },
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto facts = ovrel::brokers::read_controller_facts(cases[i].entries);
        EXPECT_EQ(ovrel::brokers::known_controller(facts, cases[i].reported), cases[i].expected) << "case " << i;
    }
}

TEST(topic_config_errors, refusals_missing_topics_and_other_failures_get_their_own_kinds)
{
    using ovrel::ErrorCode;
    struct Case {
        rd_kafka_resp_err_t code;
        ErrorCode kind;
        std::string message;
    };
    // Only the unknown topic gets a text built from the topic's name. The others keep the given
    // prefix followed by Kafka's reason, and codes without a kind of their own fall back to
    // ConfigError.
    std::vector<Case> const cases {
        { RD_KAFKA_RESP_ERR_TOPIC_AUTHORIZATION_FAILED, ErrorCode::AuthError, "Failed to get config: reason" },
        { RD_KAFKA_RESP_ERR_CLUSTER_AUTHORIZATION_FAILED, ErrorCode::AuthError, "Failed to get config: reason" },
        { RD_KAFKA_RESP_ERR_UNKNOWN_TOPIC_OR_PART, ErrorCode::NotFound, "Topic not found: orders" },
        { RD_KAFKA_RESP_ERR__FAIL, ErrorCode::ConfigError, "Failed to get config: reason" },
        { RD_KAFKA_RESP_ERR__TIMED_OUT, ErrorCode::ConfigError, "Failed to get config: reason" },
    };
    for (auto const& c : cases) {
        auto error = ovrel::topics::config_failure_error({ .code = c.code, .text = "reason" }, "Failed to get config: ", "orders");
        EXPECT_EQ(error.code(), c.kind) << c.message;
        EXPECT_EQ(error.message(), c.message);
    }
}
