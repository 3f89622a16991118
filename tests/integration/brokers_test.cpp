// The broker list, the cluster counts and the broker configuration on the real test broker.

#include "broker_env.h"

using nlohmann::json;
using ovrel::test::broker_env;
using ovrel::test::InProcessBackend;
using ovrel::test::unique_name;

TEST(broker_commands, the_one_broker_is_listed_as_the_answering_broker)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    auto cluster_id = backend.connect_plaintext_cluster();
    auto listed = backend.call("kafka_list_brokers", { { "clusterId", cluster_id } });
    ASSERT_TRUE(listed.resolved) << listed;
    auto const& server = broker_env().plaintext;
    auto port = std::stoi(server.substr(server.rfind(':') + 1));
    // Keys in their order, rack written as null.
    EXPECT_EQ(listed.text,
        R"({"brokers":[{"id":1,"host":"127.0.0.1","port":)" + std::to_string(port)
            + R"(,"rack":null,"isController":true}],"controllerId":1,"missingBrokers":[]})");
    // Copied with auto, since log_events() returns a temporary vector that is gone after this
    // line.
    auto event = backend.log_events().back();
    EXPECT_EQ(event["message"], "list_brokers completed");
    EXPECT_EQ(event["clusterId"], cluster_id);
    EXPECT_EQ(event["details"], "1 brokers");
}

TEST(broker_commands, the_cluster_counts_cover_every_topic_of_one_metadata_answer)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    auto cluster_id = backend.connect_plaintext_cluster();
    auto topic = unique_name("counted");
    ASSERT_TRUE(backend.call("kafka_create_topic",
                          { { "clusterId", cluster_id }, { "topicName", topic }, { "numPartitions", 4 },
                              { "replicationFactor", 1 } })
                    .resolved);

    // Topics may come and go while other suites run; retry until one listing
    // and one count agree, and the new topic is in them.
    json info;
    // Kept beside info because keys_in_order() needs the answer's original text, which the parsed
    // body no longer has.
    ovrel::test::Answer last_count;
    std::uint64_t listed_topics = 0;
    std::uint64_t listed_partitions = 0;
    bool agreed = false;
    // At most 50 rounds with 100 ms between them, so about 5 s of waiting besides the calls
    // themselves.
    for (int attempt = 0; attempt < 50 && !agreed; ++attempt) {
        // Listing and counting are two separate calls; a topic created between them makes the
        // numbers differ, and that round is repeated.
        auto listed = backend.call("kafka_list_topics", { { "clusterId", cluster_id } });
        auto counted = backend.call("kafka_get_cluster_info", { { "clusterId", cluster_id } });
        ASSERT_TRUE(listed.resolved) << listed;
        ASSERT_TRUE(counted.resolved) << counted;
        info = counted.body;
        last_count = counted;
        listed_topics = listed.body["topics"].size();
        // Starts again each round, or the sum would carry over the partitions of the rounds
        // before.
        listed_partitions = 0;
        bool has_topic = false;
        for (auto const& t : listed.body["topics"]) {
            listed_partitions += t["partitionCount"].get<std::uint64_t>();
            has_topic = has_topic || t["name"] == topic;
        }
        // With topics of 4, 1 and 1 partitions listed, the count must say 3 topics and 6
        // partitions. Requiring the new topic rules out two answers that agree only because both
        // are stale.
        agreed = has_topic && info["topicCount"] == listed_topics && info["totalPartitions"] == listed_partitions;
        if (!agreed)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(agreed) << info.dump();
    EXPECT_EQ(last_count.keys_in_order(), (std::vector<std::string> { "clusterId", "controllerId", "brokers", "topicCount", "totalPartitions", "underReplicatedPartitions", "missingBrokers", "offlinePartitions" }));
    // Kafka's own id, not the saved cluster's; the controller is the test
    // broker's node.
    ASSERT_FALSE(broker_env().kafka_cluster_id.empty()) << "env.sh names no OVREL_KAFKA_CLUSTER_ID";
    EXPECT_EQ(info["clusterId"], broker_env().kafka_cluster_id);
    EXPECT_EQ(info["controllerId"], 1);
    // Fatal, so that the next line does not index an empty array.
    ASSERT_EQ(info["brokers"].size(), 1u);
    EXPECT_EQ(info["brokers"][0]["isController"], true);
    // A lower bound only: the new topic brings 4 partitions, and other topics may add more.
    EXPECT_GE(info["totalPartitions"].get<std::uint64_t>(), 4u);
    EXPECT_EQ(info["underReplicatedPartitions"], 0) << "one broker keeps every replica in sync";
    // Each round lists first and counts second, so the latest log event belongs to the count held
    // in info.
    auto event = backend.log_events().back();
    EXPECT_EQ(event["message"], "get_cluster_info completed");
    EXPECT_EQ(event["details"], "1 brokers, " + std::to_string(info["topicCount"].get<std::uint64_t>()) + " topics");
    // Clean-up, so its answer is not checked.
    backend.call("kafka_delete_topic", { { "clusterId", cluster_id }, { "topicName", topic } });
}

TEST(broker_commands, broker_configuration_and_protocol_version_follow_the_broker)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    auto cluster_id = backend.connect_plaintext_cluster();

    auto config = backend.call("kafka_get_broker_config", { { "clusterId", cluster_id }, { "brokerId", 1 } });
    ASSERT_TRUE(config.resolved) << config;
    // Both flags are needed because the loop checks nothing if the list is empty.
    bool has_node_id = false;
    bool has_default = false;
    for (auto const& entry : config.body["configs"]) {
        // Values are text even where the setting is a number, so node.id is compared with "1"
        // below.
        EXPECT_TRUE(entry["value"].is_string()) << entry.dump();
        if (entry["name"] == "node.id") {
            has_node_id = true;
            EXPECT_EQ(entry["value"], "1");
            EXPECT_EQ(entry["isDefault"], false);
        }
        // Together with node.id, which must not be a default, this shows that isDefault takes both
        // values and is not a constant.
        has_default = has_default || entry["isDefault"] == true;
    }
    EXPECT_TRUE(has_node_id);
    EXPECT_TRUE(has_default);
    auto config_event = backend.log_events().back();
    EXPECT_EQ(config_event["message"], "get_broker_config completed");
    EXPECT_EQ(config_event["details"], "broker_id=1");

    auto version = backend.call("kafka_get_broker_version", { { "clusterId", cluster_id }, { "brokerId", 1 } });
    ASSERT_TRUE(version.resolved) << version;
    EXPECT_EQ(version.body["brokerId"], 1);
    // Must come before the lookups below: operator[] on a non-const JSON object inserts null for
    // an absent key, and the null check for Kafka 4 would then pass without the key.
    ASSERT_TRUE(version.body.contains("version"));
    if (broker_env().major_version() >= 4) {
        // Kafka 4 has no inter-broker protocol setting any more.
        EXPECT_TRUE(version.body["version"].is_null()) << version;
    } else {
        ASSERT_TRUE(version.body["version"].is_string()) << version;
        // Compares major and minor only: broker version "3.9.1" is cut to "3.9", which a protocol
        // version such as "3.9-IV0" starts with.
        EXPECT_TRUE(version.body["version"].get<std::string>().starts_with(broker_env().version.substr(0, 3))) << version;
    }
    // Read after the second call, so the latest event is now that of the version command.
    auto version_event = backend.log_events().back();
    EXPECT_EQ(version_event["message"], "get_broker_version completed");
    EXPECT_EQ(version_event["details"], "broker_id=1");
}
