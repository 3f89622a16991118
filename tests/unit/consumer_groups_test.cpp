#include <gtest/gtest.h>

#include "consumer_groups.h"

using ovrel::OrderedJson;

namespace {

// A metadata answer built in memory, shaped like librdkafka's.
struct FakeMetadata {
    std::vector<rd_kafka_metadata_broker_t> brokers;
    std::vector<std::vector<std::int32_t>> replica_lists;
    std::vector<std::vector<rd_kafka_metadata_partition_t>> partition_lists;
    std::vector<rd_kafka_metadata_topic_t> topics;
    rd_kafka_metadata_t metadata {};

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
        partition_lists.emplace_back();
        for (auto [replicas, in_sync] : partitions) {
            replica_lists.emplace_back();
            for (int i = 0; i < std::max(replicas, in_sync); ++i)
                replica_lists.back().push_back(i + 1);
            rd_kafka_metadata_partition_t partition {};
            partition.id = static_cast<std::int32_t>(partition_lists.back().size());
            partition.replica_cnt = replicas;
            partition.isr_cnt = in_sync;
            partition_lists.back().push_back(partition);
        }
        rd_kafka_metadata_topic_t topic {};
        topic.topic = const_cast<char*>(name);
        topics.push_back(topic);
    }

    rd_kafka_metadata_t const& finish(std::int32_t answering_broker)
    {
        replica_lists.reserve(replica_lists.size());
        std::size_t list = 0;
        for (std::size_t t = 0; t < topics.size(); ++t) {
            for (auto& partition : partition_lists[t]) {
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
    EXPECT_EQ(list.controller_id, 3);
    ASSERT_EQ(list.brokers.size(), 3u);
    for (auto const& broker : list.brokers) {
        EXPECT_EQ(broker.is_controller, broker.id == 3) << broker.id;
        EXPECT_EQ(broker.rack, std::nullopt);
    }
    EXPECT_EQ(ovrel::to_ipc_body(list),
        R"({"brokers":[{"id":1,"host":"kafka-1","port":9092,"rack":null,"isController":false},)"
        R"({"id":2,"host":"kafka-2","port":9093,"rack":null,"isController":false},)"
        R"({"id":3,"host":"kafka-3","port":9094,"rack":null,"isController":true}],"controllerId":3})");
}

TEST(broker_records, cluster_counts_take_every_topic_and_count_partitions_short_of_in_sync_replicas)
{
    FakeMetadata fake;
    fake.add_broker(1, "kafka-1", 9092);
    fake.add_topic("orders", { { 3, 3 }, { 3, 2 }, { 3, 1 } });
    fake.add_topic("__consumer_offsets", { { 1, 1 }, { 2, 3 } });
    fake.add_topic("empty", {});
    auto info = ovrel::consumer_groups::cluster_info_from_metadata(
        fake.finish(1), { .kafka_cluster_id = "q1Sh-9_FTwmJ6z2MGRjVsA", .controller_id = 1 });
    EXPECT_EQ(info.cluster_id, "q1Sh-9_FTwmJ6z2MGRjVsA");
    EXPECT_EQ(info.controller_id, 1);
    EXPECT_EQ(info.topic_count, 3u);
    EXPECT_EQ(info.total_partitions, 5u);
    // More in-sync replicas than replicas, or as many, does not count.
    EXPECT_EQ(info.under_replicated_partitions, 2u);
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
    std::string metadata = "\x01\x02";
    rd_kafka_group_member_info member {};
    member.member_id = const_cast<char*>("m-1");
    member.client_id = const_cast<char*>("client \"quoted\"");
    member.client_host = const_cast<char*>("/127.0.0.1");
    member.member_assignment = metadata.data();
    member.member_assignment_size = static_cast<int>(metadata.size());
    rd_kafka_group_info group {};
    group.group = const_cast<char*>("gr\xc3\xbcppe");
    group.state = const_cast<char*>("Stable");
    group.members = &member;
    group.member_cnt = 1;

    auto row = ovrel::consumer_groups::convert_group(group, 7);
    EXPECT_EQ(ovrel::to_ipc_body(ovrel::ListConsumerGroupsResponse { { row } }),
        "{\"groups\":[{\"groupId\":\"gr\xc3\xbcppe\",\"state\":\"Stable\",\"memberCount\":1,\"totalLag\":7}]}");

    ovrel::ConsumerGroupDetails details;
    details.group_id = row.group_id;
    details.state = row.state;
    details.protocol_type = "consumer";
    details.protocol = "range";
    details.coordinator_id = 1;
    details.members.push_back(ovrel::consumer_groups::convert_group_member(member, { { "orders", { 0, 2 } } }));
    details.offsets.push_back(ovrel::consumer_groups::offset_with_lag({ "orders", 2, 3 }, 8));
    details.subscribed_topics = ovrel::consumer_groups::subscribed_topics(details.members);
    details.total_lag = ovrel::consumer_groups::total_lag(details.offsets);
    EXPECT_EQ(ovrel::to_ipc_body(details),
        "{\"groupId\":\"gr\xc3\xbcppe\",\"state\":\"Stable\",\"protocolType\":\"consumer\",\"protocol\":\"range\","
        "\"coordinatorId\":1,\"members\":[{\"memberId\":\"m-1\",\"clientId\":\"client \\\"quoted\\\"\","
        "\"clientHost\":\"/127.0.0.1\",\"assignments\":[{\"topic\":\"orders\",\"partitions\":[0,2]}]}],"
        "\"offsets\":[{\"topic\":\"orders\",\"partition\":2,\"committedOffset\":3,\"logEndOffset\":8,\"lag\":5}],"
        "\"subscribedTopics\":[\"orders\"],\"totalLag\":5}");

    rd_kafka_group_info lonely {};
    lonely.group = const_cast<char*>("empty");
    lonely.state = const_cast<char*>("Empty");
    EXPECT_EQ(ovrel::consumer_groups::convert_group(lonely, 0).member_count, 0u);
}

TEST(consumer_group_records, lag_is_the_log_end_past_the_committed_offset_and_the_total_sums_it)
{
    struct Case {
        std::int64_t committed;
        std::int64_t log_end;
        std::int64_t lag;
    };
    std::vector<Case> cases {
        { 3, 8, 5 },
        { 8, 8, 0 },
        { 0, 0, 0 },
        // A log truncated below the commit.
        { 10, 4, 0 },
    };
    std::vector<ovrel::ConsumerGroupOffset> offsets;
    for (auto const& c : cases) {
        auto offset = ovrel::consumer_groups::offset_with_lag({ "t", 0, c.committed }, c.log_end);
        EXPECT_EQ(offset.committed_offset, c.committed);
        EXPECT_EQ(offset.log_end_offset, c.log_end);
        EXPECT_EQ(offset.lag, c.lag) << c.committed << " of " << c.log_end;
        offsets.push_back(offset);
    }
    EXPECT_EQ(ovrel::consumer_groups::total_lag(offsets), 5);
    EXPECT_EQ(ovrel::consumer_groups::total_lag({}), 0);
}

TEST(consumer_group_records, assignments_are_grouped_by_topic_and_the_subscription_is_their_topics)
{
    std::unique_ptr<rd_kafka_topic_partition_list_t, decltype(&rd_kafka_topic_partition_list_destroy)> partitions(
        rd_kafka_topic_partition_list_new(4), rd_kafka_topic_partition_list_destroy);
    rd_kafka_topic_partition_list_add(partitions.get(), "payments", 2);
    rd_kafka_topic_partition_list_add(partitions.get(), "orders", 1);
    rd_kafka_topic_partition_list_add(partitions.get(), "payments", 0);
    auto assignments = ovrel::consumer_groups::assignments_by_topic(partitions.get());
    ASSERT_EQ(assignments.size(), 2u);
    EXPECT_EQ(assignments[0].topic, "orders");
    EXPECT_EQ(assignments[0].partitions, std::vector<std::int32_t> { 1 });
    EXPECT_EQ(assignments[1].topic, "payments");
    EXPECT_EQ(assignments[1].partitions, (std::vector<std::int32_t> { 0, 2 }));
    EXPECT_TRUE(ovrel::consumer_groups::assignments_by_topic(nullptr).empty());

    std::vector<ovrel::ConsumerGroupMember> members(2);
    members[0].assignments = assignments;
    members[1].assignments = { { "audit", { 0 } }, { "orders", { 0 } } };
    EXPECT_EQ(ovrel::consumer_groups::subscribed_topics(members),
        (std::vector<std::string> { "audit", "orders", "payments" }));
}

TEST(consumer_group_records, the_schema_only_records_write_their_keys_in_order)
{
    EXPECT_EQ(ovrel::to_ipc_body(ovrel::TopicPartitionAssignment { "t", { 0, 2 } }), R"({"topic":"t","partitions":[0,2]})");
    EXPECT_EQ(ovrel::to_ipc_body(ovrel::ConsumerGroupOffset { "t", 1, 5, 9, 4 }),
        R"({"topic":"t","partition":1,"committedOffset":5,"logEndOffset":9,"lag":4})");
}
