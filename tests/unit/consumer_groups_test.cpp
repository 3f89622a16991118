/*
 * Checks how broker and consumer group records are built, at two levels. Most tests pass plain
 * values or in-memory metadata to the conversion functions in ovrel::consumer_groups and compare
 * the records they return, often as the exact text from to_ipc_body, which also fixes key order
 * and the use of null. The group_offsets tests instead run read_group_offsets against librdkafka's
 * mock cluster: they commit offsets through a real consumer, queue errors or delays for the coming
 * requests, then read through a separate client. Errors must be queued before the read they are
 * meant for, and the clients must be gone before the mock cluster is.
 */
#include <gtest/gtest.h>

#include <librdkafka/rdkafka.h>
#include <librdkafka/rdkafka_mock.h>

#include "consumer_groups.h"
#include "kafka_handles.h"

using ovrel::OrderedJson;

namespace {

// A metadata answer built in memory, shaped like librdkafka's.
struct FakeMetadata {
    // The C structs in metadata point into these vectors instead of owning anything, so a
    // FakeMetadata must outlive each use of what finish returns, and nothing may be added after
    // finish, as growth could move the storage.
    std::vector<rd_kafka_metadata_broker_t> brokers;
    // One list of broker ids per partition, across all topics, in the order the partitions were
    // added. finish relies on that order.
    std::vector<std::vector<std::int32_t>> replica_lists;
    // One entry per topic, at the same index as in topics.
    std::vector<std::vector<rd_kafka_metadata_partition_t>> partition_lists;
    std::vector<rd_kafka_metadata_topic_t> topics;
    rd_kafka_metadata_t metadata {};

    // Stores the host pointer without copying the text, so the string must outlive the metadata;
    // the tests pass literals. The cast is there because the C struct's field is a plain char*.
    void add_broker(std::int32_t id, char const* host, int port)
    {
        rd_kafka_metadata_broker_t broker {};
        broker.id = id;
        broker.host = const_cast<char*>(host);
        broker.port = port;
        brokers.push_back(broker);
    }

    // Each partition as (replica count, in-sync count).
    void add_topic(char const* name, std::vector<std::pair<int, int>> partitions)
    {
        // Added even when the topic has no partitions, otherwise partition_lists[t] would no
        // longer match topics[t] for the topics after it.
        partition_lists.emplace_back();
        for (auto [replicas, in_sync] : partitions) {
            replica_lists.emplace_back();
            // One list serves as both replicas and in-sync replicas, so it is as long as the
            // larger count. For { 2, 3 } it holds 1, 2, 3: the replicas cover the first two ids
            // and the in-sync replicas all three, and neither count runs past the end.
            for (int i = 0; i < std::max(replicas, in_sync); ++i)
                replica_lists.back().push_back(i + 1);
            rd_kafka_metadata_partition_t partition {};
            // The size before the push is the next free id, so partitions are numbered 0, 1, 2 in
            // the order given.
            partition.id = static_cast<std::int32_t>(partition_lists.back().size());
            partition.replica_cnt = replicas;
            partition.isr_cnt = in_sync;
            partition_lists.back().push_back(partition);
        }
        // The partition pointer and count stay zero here; finish sets them once the lists have
        // stopped growing.
        rd_kafka_metadata_topic_t topic {};
        topic.topic = const_cast<char*>(name);
        topics.push_back(topic);
    }

    // Ties the vectors together into the C layout. The pointers are taken this late because an
    // earlier push_back could have moved the storage they point to. The reference returned is to a
    // member, so it lives as long as this object.
    rd_kafka_metadata_t const& finish(std::int32_t answering_broker)
    {
        replica_lists.reserve(replica_lists.size());
        // Runs on across topics and is not reset for each one: after a topic with three
        // partitions, the first partition of the next topic takes list 3.
        std::size_t list = 0;
        for (std::size_t t = 0; t < topics.size(); ++t) {
            for (auto& partition : partition_lists[t]) {
                // Both pointers go to the same list; replica_cnt and isr_cnt, set in add_topic,
                // decide how much of it each one covers.
                partition.replicas = replica_lists[list].data();
                partition.isrs = replica_lists[list].data();
                ++list;
            }
            topics[t].partitions = partition_lists[t].data();
            topics[t].partition_cnt = static_cast<int>(partition_lists[t].size());
        }
        metadata.brokers = brokers.data();
        metadata.broker_cnt = static_cast<int>(brokers.size());
        metadata.topics = topics.data();
        metadata.topic_cnt = static_cast<int>(topics.size());
        // The broker that answered the request, which need not be the controller.
        metadata.orig_broker_id = answering_broker;
        return metadata;
    }
};

}

TEST(broker_records, only_the_controller_is_marked_and_no_broker_has_a_rack)
{
    FakeMetadata fake;
    fake.add_broker(1, "kafka-1", 9092);
    fake.add_broker(2, "kafka-2", 9093);
    fake.add_broker(3, "kafka-3", 9094);
    // Broker 2 answered; broker 3 is the controller.
    auto list = ovrel::consumer_groups::broker_list_from_metadata(fake.finish(2), 3);
    // The id comes from the second argument, not from the answering broker: 3 is expected although
    // broker 2 answered.
    EXPECT_EQ(list.controller_id, 3);
    ASSERT_EQ(list.brokers.size(), 3u);
    for (auto const& broker : list.brokers) {
        EXPECT_EQ(broker.is_controller, broker.id == 3) << broker.id;
        EXPECT_EQ(broker.rack, std::nullopt);
    }
    // Comparing the whole text also fixes that an absent rack is written as null and that an empty
    // missingBrokers is written as [], so neither key is dropped.
    EXPECT_EQ(ovrel::to_ipc_body(list),
        R"({"brokers":[{"id":1,"host":"kafka-1","port":9092,"rack":null,"isController":false},)"
        R"({"id":2,"host":"kafka-2","port":9093,"rack":null,"isController":false},)"
        R"({"id":3,"host":"kafka-3","port":9094,"rack":null,"isController":true}],"controllerId":3,"missingBrokers":[]})");
}

TEST(broker_records, cluster_counts_take_every_topic_and_count_partitions_short_of_in_sync_replicas)
{
    FakeMetadata fake;
    fake.add_broker(1, "kafka-1", 9092);
    // Of the three partitions, 3 of 3 is fully in sync, while 2 of 3 and 1 of 3 fall short. These
    // two are the whole under-replicated count expected below.
    fake.add_topic("orders", { { 3, 3 }, { 3, 2 }, { 3, 1 } });
    // Kafka's internal offsets topic is counted like the others. Its pairs, 1 of 1 and 3 in sync
    // for 2 replicas, must not add to the under-replicated count.
    fake.add_topic("__consumer_offsets", { { 1, 1 }, { 2, 3 } });
    fake.add_topic("empty", {});
    auto info = ovrel::consumer_groups::cluster_info_from_metadata(
        fake.finish(1), { .kafka_cluster_id = "q1Sh-9_FTwmJ6z2MGRjVsA", .controller_id = 1 });
    EXPECT_EQ(info.cluster_id, "q1Sh-9_FTwmJ6z2MGRjVsA");
    EXPECT_EQ(info.controller_id, 1);
    // The topic without partitions still counts as a topic, which gives 3, while the partitions
    // add up to 3 + 2 + 0 = 5.
    EXPECT_EQ(info.topic_count, 3u);
    EXPECT_EQ(info.total_partitions, 5u);
    // More in-sync replicas than replicas, or as many, does not count.
    EXPECT_EQ(info.under_replicated_partitions, 2u);
    // Stops the test on a wrong size, because the next line indexes the first broker.
    ASSERT_EQ(info.brokers.size(), 1u);
    EXPECT_TRUE(info.brokers[0].is_controller);
}

TEST(broker_records, the_protocol_version_is_the_first_entry_of_its_exact_name)
{
    using Entry = ovrel::topics::DescribedConfigEntry;
    struct Case {
        std::vector<Entry> entries;
        std::optional<std::string> expected;
    };
    // Covers no entries, another name, a name that differs in case, and duplicates. In the fourth
    // case the first match has no value and the second holds 3.9-IV0, yet nothing is expected: the
    // search ends at the first matching name, not at the first value. In the last case 3.9-IV0
    // wins over 3.8-IV0 by position.
    std::vector<Case> cases {
        { {}, std::nullopt },
        { { { "log.dirs", "/d", RD_KAFKA_CONFIG_SOURCE_STATIC_BROKER_CONFIG } }, std::nullopt },
        { { { "Inter.Broker.Protocol.Version", "3.9", RD_KAFKA_CONFIG_SOURCE_DEFAULT_CONFIG } }, std::nullopt },
        { { { "inter.broker.protocol.version", std::nullopt, RD_KAFKA_CONFIG_SOURCE_DEFAULT_CONFIG },
              { "inter.broker.protocol.version", "3.9-IV0", RD_KAFKA_CONFIG_SOURCE_DEFAULT_CONFIG } },
            std::nullopt },
        { { { "a", "1", RD_KAFKA_CONFIG_SOURCE_DEFAULT_CONFIG },
              { "inter.broker.protocol.version", "3.9-IV0", RD_KAFKA_CONFIG_SOURCE_DEFAULT_CONFIG },
              { "inter.broker.protocol.version", "3.8-IV0", RD_KAFKA_CONFIG_SOURCE_DEFAULT_CONFIG } },
            "3.9-IV0" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(ovrel::consumer_groups::find_protocol_version(c.entries), c.expected);
}

TEST(consumer_group_records, a_group_and_its_members_are_written_with_every_key)
{
    // The two escaped bytes are one UTF-8 letter. The p that follows is not a hex digit, so it
    // ends the escape.
    ovrel::consumer_groups::GroupListing group { "gr\xc3\xbcppe", "Stable", false };
    // The lag total of 7 is marked complete, and for a complete total no lagComplete key is
    // written.
    auto row = ovrel::consumer_groups::convert_group(group, 1, { 7, true });
    EXPECT_EQ(ovrel::to_ipc_body(ovrel::ListConsumerGroupsResponse { { row } }),
        "{\"groups\":[{\"groupId\":\"gr\xc3\xbcppe\",\"state\":\"Stable\",\"memberCount\":1,\"totalLag\":7}]}");
    // A listing some broker did not answer says so after the groups.
    EXPECT_EQ(ovrel::to_ipc_body(ovrel::ListConsumerGroupsResponse { { row }, false }),
        "{\"groups\":[{\"groupId\":\"gr\xc3\xbcppe\",\"state\":\"Stable\",\"memberCount\":1,\"totalLag\":7}],"
        "\"groupsComplete\":false}");

    // Filled through the same conversion functions that the other tests check singly, so this
    // shows that their results fit together in one record.
    ovrel::ConsumerGroupDetails details;
    details.group_id = row.group_id;
    details.state = row.state;
    details.protocol_type = "consumer";
    details.protocol = "range";
    details.coordinator_id = 1;
    // The quotes in the client id must come out escaped in the JSON.
    details.members.push_back(ovrel::consumer_groups::convert_group_member(
        { "m-1", "client \"quoted\"", "/127.0.0.1", { { "orders", { 0, 2 } } } }));
    // Committed offset 3 against log end 8 gives a lag of 5. As this is the one partition,
    // totalLag is 5 as well.
    details.offsets.push_back(ovrel::consumer_groups::offset_with_lag({ "orders", 2, 3 }, 8));
    details.subscribed_topics = ovrel::consumer_groups::subscribed_topics(details.members);
    details.total_lag = ovrel::consumer_groups::total_lag(details.offsets).total;
    EXPECT_EQ(ovrel::to_ipc_body(details),
        "{\"groupId\":\"gr\xc3\xbcppe\",\"state\":\"Stable\",\"protocolType\":\"consumer\",\"protocol\":\"range\","
        "\"coordinatorId\":1,\"members\":[{\"memberId\":\"m-1\",\"clientId\":\"client \\\"quoted\\\"\","
        "\"clientHost\":\"/127.0.0.1\",\"assignments\":[{\"topic\":\"orders\",\"partitions\":[0,2]}]}],"
        "\"offsets\":[{\"topic\":\"orders\",\"partition\":2,\"committedOffset\":3,\"logEndOffset\":8,\"lag\":5}],"
        "\"subscribedTopics\":[\"orders\"],\"totalLag\":5}");

    // An empty group has a known count of 0, which must not turn into the null that stands for an
    // unknown count.
    EXPECT_EQ(ovrel::consumer_groups::convert_group({ "empty", "Empty", false }, 0, { 0, true }).member_count, 0u);
}

TEST(consumer_group_records, unknown_numbers_are_null_and_a_partial_total_says_so_right_after_it)
{
    using ovrel::consumer_groups::convert_group;
    ovrel::consumer_groups::GroupListing group { "g", "Stable", false };
    struct Case {
        std::optional<std::uint64_t> members;
        ovrel::consumer_groups::LagTotal lag;
        char const* json;
    };
    // Null and 0 mean different things here. A partial total of 12 is written with lagComplete
    // false after it, an unknown total is null with the same mark, and a complete total of 0 is
    // written as 0 with no mark. An unknown member count is null and has no effect on the lag
    // keys.
    std::vector<Case> cases {
        { 2, { 12, false }, R"({"groupId":"g","state":"Stable","memberCount":2,"totalLag":12,"lagComplete":false})" },
        { 2, ovrel::consumer_groups::unknown_lag,
            R"({"groupId":"g","state":"Stable","memberCount":2,"totalLag":null,"lagComplete":false})" },
        { std::nullopt, { 0, true }, R"({"groupId":"g","state":"Stable","memberCount":null,"totalLag":0})" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(ovrel::to_ipc_body(convert_group(group, c.members, c.lag)), c.json);

    // Fields left at their defaults are still written, as empty strings, 0 or [], so a reader of
    // the JSON finds the keys even in a bare record.
    ovrel::ConsumerGroupDetails details;
    details.offsets.push_back(ovrel::consumer_groups::offset_with_lag({ "t", 0, 4 }, std::nullopt));
    details.total_lag = std::nullopt;
    details.lag_complete = false;
    EXPECT_EQ(ovrel::to_ipc_body(details),
        R"({"groupId":"","state":"","protocolType":"","protocol":"","coordinatorId":0,"members":[],)"
        R"("offsets":[{"topic":"t","partition":0,"committedOffset":4,"logEndOffset":null,"lag":null}],)"
        R"("subscribedTopics":[],"totalLag":null,"lagComplete":false})");
}

TEST(consumer_group_records, a_listed_group_takes_the_state_and_member_count_of_a_description_of_its_protocol)
{
    using ovrel::consumer_groups::DescribedCount;
    using ovrel::consumer_groups::GroupListing;
    struct Case {
        GroupListing listing;
        // Empty when there is no description to go with the listing. The state then comes from the
        // listing and the member count is unknown.
        std::optional<DescribedCount> description;
        char const* state;
        std::optional<std::uint64_t> members;
    };
    // A description is set aside in one mismatch alone: the listing has the consumer group
    // protocol and the description is classic. Its Dead state and count of 0 would be misleading,
    // so Stable and an unknown count are expected. The opposite mismatch, in the last case, is
    // accepted.
    std::vector<Case> cases {
        { { "classic", "Stable", false }, DescribedCount { "PreparingRebalance", 3, false }, "PreparingRebalance", 3 },
        { { "classic", "Stable", false }, std::nullopt, "Stable", std::nullopt },
        { { "next", "Stable", true }, DescribedCount { "Reconciling", 2, true }, "Reconciling", 2 },
        { { "next", "Empty", true }, DescribedCount { "Empty", 0, true }, "Empty", 0 },
        // A classic description of a group on the consumer group protocol.
        { { "next", "Stable", true }, DescribedCount { "Dead", 0, false }, "Stable", std::nullopt },
        { { "next", "Stable", true }, std::nullopt, "Stable", std::nullopt },
        // A classic group that moved to the consumer group protocol after the listing.
        { { "moved", "Stable", false }, DescribedCount { "Stable", 1, true }, "Stable", 1 },
    };
    for (auto const& c : cases) {
        // Each case gets the same complete lag of 4, which must come through whether or not the
        // description was used.
        auto row = ovrel::consumer_groups::listed_group(c.listing, c.description, { 4, true });
        EXPECT_EQ(row.group_id, c.listing.group_id);
        EXPECT_EQ(row.state, c.state) << c.listing.group_id;
        EXPECT_EQ(row.member_count, c.members) << c.listing.group_id << " " << c.state;
        EXPECT_EQ(row.total_lag, 4);
    }
}

TEST(consumer_group_records, lag_is_the_log_end_past_the_committed_offset_and_the_total_sums_it)
{
    struct Case {
        std::int64_t committed;
        std::optional<std::int64_t> log_end;
        std::optional<std::int64_t> lag;
    };
    // Lag is log end minus committed offset, but not below zero: 8 - 3 gives 5, while 4 - 10 would
    // be -6 and is expected as 0. The unknown case has to stay last, because pop_back below
    // removes it.
    std::vector<Case> cases {
        { 3, 8, 5 },
        { 8, 8, 0 },
        { 0, 0, 0 },
        // A log truncated below the commit.
        { 10, 4, 0 },
        // A leader that did not answer: unknown, never 0.
        { 6, std::nullopt, std::nullopt },
    };
    std::vector<ovrel::ConsumerGroupOffset> offsets;
    for (auto const& c : cases) {
        auto offset = ovrel::consumer_groups::offset_with_lag({ "t", 0, c.committed }, c.log_end);
        EXPECT_EQ(offset.committed_offset, c.committed);
        EXPECT_EQ(offset.log_end_offset, c.log_end);
        EXPECT_EQ(offset.lag, c.lag) << c.committed;
        // Kept for the totals below. The lags gathered are 5, 0, 0, 0 and one unknown.
        offsets.push_back(offset);
    }
    // The unknown lag adds nothing to the sum but makes it partial: the total is 5 and complete is
    // false.
    auto partial = ovrel::consumer_groups::total_lag(offsets);
    EXPECT_EQ(partial.total, 5);
    EXPECT_FALSE(partial.complete);
    // Drops the offset whose log end is unknown. The sum stays 5 and is now complete.
    offsets.pop_back();
    auto complete = ovrel::consumer_groups::total_lag(offsets);
    EXPECT_EQ(complete.total, 5);
    EXPECT_TRUE(complete.complete);
    // With no offsets there is nothing unknown, so the total is a complete 0.
    auto none = ovrel::consumer_groups::total_lag({});
    EXPECT_EQ(none.total, 0);
    EXPECT_TRUE(none.complete);
    // When no lag at all is known the total is absent instead of 0, since a partial 0 would read
    // as no lag.
    auto unknown = ovrel::consumer_groups::total_lag({ ovrel::consumer_groups::offset_with_lag({ "t", 1, 2 }, std::nullopt) });
    EXPECT_EQ(unknown.total, std::nullopt);
    EXPECT_FALSE(unknown.complete);
}

TEST(consumer_group_records, a_refusal_and_a_missing_group_are_told_apart_from_a_transient_failure)
{
    using ovrel::consumer_groups::DescribeFailure;
    // A refusal for a topic counts the same as one for the group. The names with a double
    // underscore are librdkafka's local errors, not broker answers; of these, an invalid argument
    // is treated as a missing group, while transport errors and time-outs are transient.
    std::vector<std::pair<rd_kafka_resp_err_t, DescribeFailure>> cases {
        { RD_KAFKA_RESP_ERR_GROUP_AUTHORIZATION_FAILED, DescribeFailure::Refused },
        { RD_KAFKA_RESP_ERR_TOPIC_AUTHORIZATION_FAILED, DescribeFailure::Refused },
        { RD_KAFKA_RESP_ERR_GROUP_ID_NOT_FOUND, DescribeFailure::NotFound },
        { RD_KAFKA_RESP_ERR__INVALID_ARG, DescribeFailure::NotFound },
        { RD_KAFKA_RESP_ERR_NOT_COORDINATOR, DescribeFailure::Other },
        { RD_KAFKA_RESP_ERR_COORDINATOR_NOT_AVAILABLE, DescribeFailure::Other },
        { RD_KAFKA_RESP_ERR__TRANSPORT, DescribeFailure::Other },
        { RD_KAFKA_RESP_ERR__TIMED_OUT, DescribeFailure::Other },
    };
    for (auto const& [error, kind] : cases)
        EXPECT_EQ(ovrel::consumer_groups::describe_failure_kind(error), kind) << rd_kafka_err2name(error);
}

TEST(consumer_group_records, assignments_are_grouped_by_topic_and_the_subscription_is_their_topics)
{
    // The C list needs its own destroy function. Holding it in a unique_ptr frees it even when an
    // ASSERT leaves the test early.
    std::unique_ptr<rd_kafka_topic_partition_list_t, decltype(&rd_kafka_topic_partition_list_destroy)> partitions(
        rd_kafka_topic_partition_list_new(4), rd_kafka_topic_partition_list_destroy);
    // Added out of order on purpose: the result must have orders before payments, and partitions
    // 0, 2 for payments although 2 was added first.
    rd_kafka_topic_partition_list_add(partitions.get(), "payments", 2);
    rd_kafka_topic_partition_list_add(partitions.get(), "orders", 1);
    rd_kafka_topic_partition_list_add(partitions.get(), "payments", 0);
    auto assignments = ovrel::consumer_groups::assignments_by_topic(partitions.get());
    ASSERT_EQ(assignments.size(), 2u);
    EXPECT_EQ(assignments[0].topic, "orders");
    EXPECT_EQ(assignments[0].partitions, std::vector<std::int32_t> { 1 });
    EXPECT_EQ(assignments[1].topic, "payments");
    EXPECT_EQ(assignments[1].partitions, (std::vector<std::int32_t> { 0, 2 }));
    // A null list means no assignment and gives an empty result.
    EXPECT_TRUE(ovrel::consumer_groups::assignments_by_topic(nullptr).empty());

    std::vector<ovrel::ConsumerGroupMember> members(2);
    members[0].assignments = assignments;
    // Both members now have orders, yet it must appear once in the subscription, which is sorted
    // by name across the members.
    members[1].assignments = { { "audit", { 0 } }, { "orders", { 0 } } };
    EXPECT_EQ(ovrel::consumer_groups::subscribed_topics(members),
        (std::vector<std::string> { "audit", "orders", "payments" }));
}

TEST(consumer_group_records, the_schema_only_records_write_their_keys_in_order)
{
    // These records are filled by position, so changing the order of their fields would change
    // what the values mean here.
    EXPECT_EQ(ovrel::to_ipc_body(ovrel::TopicPartitionAssignment { "t", { 0, 2 } }), R"({"topic":"t","partitions":[0,2]})");
    EXPECT_EQ(ovrel::to_ipc_body(ovrel::ConsumerGroupOffset { "t", 1, 5, 9, 4 }),
        R"({"topic":"t","partition":1,"committedOffset":5,"logEndOffset":9,"lag":4})");
}

namespace {

// librdkafka's in-process mock cluster of three brokers, owned by a client of
// its own, with clients of the given kind against it.
class MockCluster {
public:
    MockCluster()
    {
        // The test.mock.num.brokers setting makes librdkafka start the mock cluster inside this
        // client. The cluster belongs to the client and goes away with it.
        m_owner = make({ { "test.mock.num.brokers", "3" } }, RD_KAFKA_PRODUCER);
        m_cluster = rd_kafka_handle_mock_cluster(m_owner.get());
    }

    rd_kafka_mock_cluster_t* get() const { return m_cluster; }

    // The returned client talks to brokers that live inside m_owner, so destroy it before this
    // object. Declaring it after the MockCluster in a test is enough, as locals are destroyed in
    // reverse order.
    ovrel::KafkaHandle<rd_kafka_t, rd_kafka_destroy> client(rd_kafka_type_t type,
        std::vector<std::pair<std::string, std::string>> settings = {})
    {
        // Added after the caller's settings, so the mock cluster's address is applied last and
        // replaces any the caller gave.
        settings.emplace_back("bootstrap.servers", rd_kafka_mock_cluster_bootstraps(m_cluster));
        return make(settings, type);
    }

    // Stores offsets for a group through a short-lived consumer that neither subscribes nor polls.
    // The topics should be created first, as the tests do.
    void commit(char const* group, std::vector<std::tuple<char const*, std::int32_t, std::int64_t>> const& offsets)
    {
        auto consumer = client(RD_KAFKA_CONSUMER, { { "group.id", group }, { "enable.auto.commit", "false" } });
        ovrel::PartitionList list(rd_kafka_topic_partition_list_new(static_cast<int>(offsets.size())));
        // The add call returns the new element inside the list, so its offset is set in place.
        for (auto const& [topic, partition, offset] : offsets)
            rd_kafka_topic_partition_list_add(list.get(), topic, partition)->offset = offset;
        // The last argument, 0, makes the commit synchronous, so the offsets are stored when this
        // helper returns. ASSERT leaves just this helper; the calling test goes on with the
        // failure recorded.
        ASSERT_EQ(rd_kafka_commit(consumer.get(), list.get(), 0), RD_KAFKA_RESP_ERR_NO_ERROR);
        rd_kafka_consumer_close(consumer.get());
    }

private:
    // Static, so the constructor can use it to create m_owner. The checks inside are EXPECT
    // because ASSERT needs a function that returns void.
    static ovrel::KafkaHandle<rd_kafka_t, rd_kafka_destroy> make(
        std::vector<std::pair<std::string, std::string>> const& settings, rd_kafka_type_t type)
    {
        char error[512];
        ovrel::KafkaConf conf(rd_kafka_conf_new());
        rd_kafka_conf_set(conf.get(), "log_level", "0", error, sizeof error);
        for (auto const& [name, value] : settings)
            EXPECT_EQ(rd_kafka_conf_set(conf.get(), name.c_str(), value.c_str(), error, sizeof error), RD_KAFKA_CONF_OK)
                << error;
        rd_kafka_t* client = rd_kafka_new(type, conf.get(), error, sizeof error);
        EXPECT_NE(client, nullptr) << error;
        // The configuration passes to the client only if creation succeeds. After a failure conf
        // still owns it and frees it.
        if (client)
            conf.release(); // rd_kafka_new took the configuration.
        return ovrel::KafkaHandle<rd_kafka_t, rd_kafka_destroy>(client);
    }

    ovrel::KafkaHandle<rd_kafka_t, rd_kafka_destroy> m_owner;
    // Borrowed from m_owner and valid for as long as that client exists.
    rd_kafka_mock_cluster_t* m_cluster { nullptr };
};

// The API key of OffsetFetch, which ListConsumerGroupOffsets sends.
constexpr std::int16_t offset_fetch_api = 9;

}

TEST(group_offsets, a_stale_coordinator_is_looked_up_again_and_never_ends_the_process)
{
    MockCluster cluster;
    rd_kafka_mock_topic_create(cluster.get(), "orders", 1, 1);
    cluster.commit("billing", { { "orders", 0, 2 } });
    // A producer is enough for admin requests and needs no group.id.
    auto admin = cluster.client(RD_KAFKA_PRODUCER);
    ovrel::admin_request::RequestWindow window { .in_flight = 4, .timeout = std::chrono::seconds(5), .attempts = 3 };

    // Two stale answers, then the coordinator answers.
    rd_kafka_mock_push_request_errors(cluster.get(), offset_fetch_api, 2, RD_KAFKA_RESP_ERR_NOT_COORDINATOR,
        RD_KAFKA_RESP_ERR_NOT_COORDINATOR);
    // (The mock cluster answers no committed offsets to a fetch of all of them.)
    auto read = ovrel::consumer_groups::read_group_offsets(admin.get(), { "billing" }, window);
    // One result is expected for the one group asked for; the size is checked before indexing.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0]) << read[0].error().text;

    // Stale past the attempts: that group fails, as a transient failure.
    rd_kafka_mock_push_request_errors(cluster.get(), offset_fetch_api, 3, RD_KAFKA_RESP_ERR_NOT_COORDINATOR,
        RD_KAFKA_RESP_ERR_NOT_COORDINATOR, RD_KAFKA_RESP_ERR_NOT_COORDINATOR);
    auto stale = ovrel::consumer_groups::read_group_offsets(admin.get(), { "billing" }, window);
    // The three queued errors use up all three attempts, whereas the two above left one for the
    // real answer.
    ASSERT_FALSE(stale[0]);
    EXPECT_EQ(stale[0].error().kind, ovrel::consumer_groups::DescribeFailure::Other);
    EXPECT_NE(stale[0].error().text.find("coordinator"), std::string::npos) << stale[0].error().text;
}

TEST(group_offsets, a_group_whose_coordinator_is_slow_times_out_alone)
{
    MockCluster cluster;
    rd_kafka_mock_topic_create(cluster.get(), "orders", 1, 1);
    // The groups get coordinators on different brokers, so the delay put on broker 1 cannot hold
    // back the answer for the quick group.
    rd_kafka_mock_coordinator_set(cluster.get(), "group", "slow", 1);
    rd_kafka_mock_coordinator_set(cluster.get(), "group", "quick", 2);
    // Both commits come before the delay is queued, so they are not slowed by it.
    cluster.commit("slow", { { "orders", 0, 1 } });
    cluster.commit("quick", { { "orders", 0, 3 } });
    auto admin = cluster.client(RD_KAFKA_PRODUCER);

    // The slow group's coordinator answers after 2.5 s, past its own time-out
    // (and holds back the broker's later answers on that connection as long).
    rd_kafka_mock_broker_push_request_error_rtts(cluster.get(), 1, offset_fetch_api, 1, RD_KAFKA_RESP_ERR_NO_ERROR, 2500);
    // The time-out of 1500 ms is shorter than the 2500 ms delay, and a single attempt leaves no
    // second try that could succeed.
    ovrel::admin_request::RequestWindow window { .in_flight = 1, .timeout = std::chrono::milliseconds(1500), .attempts = 1 };
    auto read = ovrel::consumer_groups::read_group_offsets(admin.get(), { "slow", "quick" }, window);
    // Results come in the order the groups were asked for: 0 is slow and 1 is quick.
    ASSERT_EQ(read.size(), 2u);
    ASSERT_FALSE(read[0]);
    EXPECT_EQ(read[0].error().kind, ovrel::consumer_groups::DescribeFailure::Other);
    EXPECT_NE(read[0].error().text.find("Timed out"), std::string::npos) << read[0].error().text;
    EXPECT_TRUE(read[1]) << read[1].error().text;
}
