// Consumer groups made by a real group consumer, listed and described on the test broker.

#include <chrono>
#include <map>
#include <thread>

#include "acl_env.h"
#include "broker_env.h"
#include "streaming_support.h"

using nlohmann::json;
using ovrel::test::broker_env;
using ovrel::test::InProcessBackend;
using ovrel::test::unique_name;

namespace {

// Scans in list order and returns a copy of the first match. Entries are read through a const
// reference, so each one must have a "groupId" key.
json find_group(json const& groups, std::string const& group_id)
{
    for (auto const& group : groups) {
        if (group["groupId"] == group_id)
            return group;
    }
    // A null value marks "not listed". Callers can still index it: a field of it reads as null,
    // which equals neither 0 nor "Empty", so a missing group fails an expectation instead of
    // passing by accident.
    return json();
}

// A member of the group through the classic group protocol: subscribed and
// polled until the group has assigned it its partitions.
class GroupMember {
public:
    // Builds the client and subscribes, but does not wait for the group; call wait_until_assigned
    // before relying on membership. Checks are EXPECT because gtest's ASSERT macros return from
    // the function and cannot be used in a constructor.
    GroupMember(std::string const& group_id, std::string const& topic, std::string const& client_id,
        std::vector<std::pair<std::string, std::string>> const& settings = {})
    {
        auto config = ovrel::connection::build_client_config({ broker_env().plaintext }, ovrel::AuthMethod::None,
            ovrel::AuthConfigNone {}, std::nullopt, std::nullopt, false);
        EXPECT_TRUE(config.has_value());
        ovrel::connection::set_property(config.value(), "group.id", group_id);
        ovrel::connection::set_property(config.value(), "client.id", client_id);
        // With automatic commits off, messages polled while waiting for the assignment cannot move
        // the group's offset. The lag figures in the tests then depend on explicit commit calls
        // alone.
        ovrel::connection::set_property(config.value(), "enable.auto.commit", "false");
        // Extra settings go in after the fixed ones and before the client is created, since they
        // must be part of the configuration it starts with. The second test uses this to pass
        // group.protocol=consumer.
        for (auto const& [name, value] : settings)
            ovrel::connection::set_property(config.value(), name, value);
        auto client = ovrel::connection::create_client(ovrel::ClientKind::Consumer, config.value());
        EXPECT_TRUE(client.has_value()) << client.error();
        m_client = std::move(client).value();
        // Redirects the main event queue to the consumer queue, so rd_kafka_consumer_poll alone
        // serves both messages and other client events.
        rd_kafka_poll_set_consumer(m_client.get());
        std::unique_ptr<rd_kafka_topic_partition_list_t, decltype(&rd_kafka_topic_partition_list_destroy)> topics(
            rd_kafka_topic_partition_list_new(1), rd_kafka_topic_partition_list_destroy);
        // A subscription names whole topics, so the partition is left unassigned; the group
        // protocol decides which partitions this member gets.
        rd_kafka_topic_partition_list_add(topics.get(), topic.c_str(), RD_KAFKA_PARTITION_UA);
        // Success here means the subscription was accepted locally. Joining the group happens in
        // the background and is completed by the polling in wait_until_assigned.
        EXPECT_EQ(rd_kafka_subscribe(m_client.get(), topics.get()), RD_KAFKA_RESP_ERR_NO_ERROR);
    }

    // Polls until the client holds at least one partition, or gives up after 30 seconds and
    // returns false. Polling is what lets the rebalance finish, so sleeping instead would not do;
    // each poll blocks for up to 100 ms, which keeps the loop from spinning.
    bool wait_until_assigned()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // A returned message may be a record or an error event. Both are discarded, and both
            // must be destroyed by the caller.
            if (auto* message = rd_kafka_consumer_poll(m_client.get(), 100))
                rd_kafka_message_destroy(message);
            // On success librdkafka allocates this list and hands it over, even when it is empty.
            // The count is therefore read first and the list destroyed before the result is acted
            // on.
            rd_kafka_topic_partition_list_t* assignment = nullptr;
            if (rd_kafka_assignment(m_client.get(), &assignment) == RD_KAFKA_RESP_ERR_NO_ERROR) {
                bool assigned = assignment->cnt > 0;
                rd_kafka_topic_partition_list_destroy(assignment);
                if (assigned)
                    return true;
            }
        }
        return false;
    }

    // A synchronous commit of one partition's offset.
    void commit(std::string const& topic, std::int32_t partition, std::int64_t offset)
    {
        std::unique_ptr<rd_kafka_topic_partition_list_t, decltype(&rd_kafka_topic_partition_list_destroy)> offsets(
            rd_kafka_topic_partition_list_new(1), rd_kafka_topic_partition_list_destroy);
        // The add call returns the new element, so its offset can be set in place. A committed
        // offset is the next one to read: 3 means that offsets 0, 1 and 2 are done.
        rd_kafka_topic_partition_list_add(offsets.get(), topic.c_str(), partition)->offset = offset;
        // The final 0 asks for a synchronous commit, so the broker has answered before the test
        // goes on to read the lag. A failed ASSERT leaves this method but does not stop the
        // calling test.
        ASSERT_EQ(rd_kafka_commit(m_client.get(), offsets.get(), 0), RD_KAFKA_RESP_ERR_NO_ERROR);
    }

    // Gives up the client handle, so the other methods must not be called afterwards.
    void leave() { m_client.reset(); }

private:
    ovrel::KafkaClient m_client;
};

}

TEST(consumer_group_commands, a_group_with_a_live_member_is_listed_and_described_with_its_lag)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    auto cluster_id = backend.connect_plaintext_cluster();
    auto topic = unique_name("grouped");
    ovrel::streaming_test::TopicAdmin admin;
    admin.create(topic, 2);
    ovrel::streaming_test::TestProducer producer;
    producer.produce_many(topic, 3, 0);

    // The broker can hold groups from other tests, so a unique id lets find_group pick out this
    // one.
    auto group_id = unique_name("group");
    auto client_id = unique_name("member");
    GroupMember member(group_id, topic, client_id);
    ASSERT_TRUE(member.wait_until_assigned()) << "the group never assigned the member";
    // Partition 0 read up to its end, partition 1 never committed; then five
    // more messages behind the commit.
    member.commit(topic, 0, 3);
    // Partition 0 held 3 messages and the commit is at 3, so its lag was 0. These five move the
    // end to 8, and 8 - 3 gives the lag of 5 expected below.
    producer.produce_many(topic, 5, 0);

    auto listed = backend.call("kafka_list_consumer_groups", { { "clusterId", cluster_id } });
    ASSERT_TRUE(listed.resolved) << listed;
    auto group = find_group(listed.body["groups"], group_id);
    // Comparing the dumps is stricter than comparing values: an extra field fails, and so does 5.0
    // in place of 5, which json equality would accept. A group that was not found dumps as "null".
    EXPECT_EQ(group.dump(),
        json({ { "groupId", group_id }, { "state", "Stable" }, { "memberCount", 1 }, { "totalLag", 5 } }).dump());
    // The newest event belongs to the latest backend call, so it has to be read before the next
    // call is made.
    auto list_event = backend.log_events().back();
    EXPECT_EQ(list_event["message"], "list_consumer_groups completed");
    // The count covers every group in the response, not just the one made here, so it is taken
    // from the response itself.
    EXPECT_EQ(list_event["details"], std::to_string(listed.body["groups"].size()) + " groups");

    auto details = backend.call("kafka_get_consumer_group_details", { { "clusterId", cluster_id }, { "groupId", group_id } });
    ASSERT_TRUE(details.resolved) << details;
    auto const& body = details.body;
    // Key order is checked separately because nlohmann::json sorts object keys and ignores their
    // order when comparing.
    EXPECT_EQ(details.keys_in_order(), (std::vector<std::string> { "groupId", "state", "protocolType", "protocol", "coordinatorId", "members", "offsets", "subscribedTopics", "totalLag" }));
    EXPECT_EQ(body["groupId"], group_id);
    EXPECT_EQ(body["state"], "Stable");
    EXPECT_EQ(body["protocolType"], "consumer");
    EXPECT_EQ(body["protocol"], "range");
    // The test broker's node id.
    EXPECT_EQ(body["coordinatorId"], 1);
    // Partition 1 has no row because nothing was committed for it, although it is assigned to the
    // member.
    EXPECT_EQ(body["offsets"],
        json::array({ { { "topic", topic }, { "partition", 0 }, { "committedOffset", 3 }, { "logEndOffset", 8 },
            { "lag", 5 } } }));
    EXPECT_EQ(body["subscribedTopics"], json::array({ topic }));
    EXPECT_EQ(body["totalLag"], 5);
    ASSERT_EQ(body["members"].size(), 1u);
    auto const& only = body["members"][0];
    // Under the classic protocol the broker forms the member id from the client id plus a unique
    // suffix, so just the prefix can be predicted.
    EXPECT_TRUE(only["memberId"].get<std::string>().starts_with(client_id)) << only.dump();
    EXPECT_EQ(only["clientId"], client_id);
    EXPECT_FALSE(only["clientHost"].get<std::string>().empty());
    // A sole member receives both partitions of the topic, whether or not they have commits.
    EXPECT_EQ(only["assignments"], json::array({ { { "topic", topic }, { "partitions", { 0, 1 } } } }));
    auto details_event = backend.log_events().back();
    EXPECT_EQ(details_event["message"], "get_consumer_group_details completed");
    EXPECT_EQ(details_event["details"], group_id);

    // Once the member has left, the group stays known without members and
    // keeps its committed offset and lag.
    member.leave();
    auto empty = backend.call("kafka_get_consumer_group_details", { { "clusterId", cluster_id }, { "groupId", group_id } });
    ASSERT_TRUE(empty.resolved) << empty;
    EXPECT_EQ(empty.body["members"], json::array());
    // The subscribed topics go away with the members, even though the topic still has a committed
    // offset in the group.
    EXPECT_EQ(empty.body["subscribedTopics"], json::array());
    EXPECT_EQ(empty.body["totalLag"], 5);
    auto relisted = backend.call("kafka_list_consumer_groups", { { "clusterId", cluster_id } });
    EXPECT_EQ(find_group(relisted.body["groups"], group_id)["memberCount"], 0);
    EXPECT_EQ(find_group(relisted.body["groups"], group_id)["totalLag"], 5);
    admin.remove(topic);
}

TEST(consumer_group_commands, a_group_on_the_consumer_group_protocol_has_its_real_state)
{
    OVREL_REQUIRE_BROKER();
    // Older brokers cannot serve group.protocol=consumer, so the test is skipped before any client
    // or topic is created.
    if (broker_env().major_version() < 4)
        GTEST_SKIP() << "the consumer group protocol is Kafka 4's";
    InProcessBackend backend;
    auto cluster_id = backend.connect_plaintext_cluster();
    auto topic = unique_name("protocol");
    ovrel::streaming_test::TopicAdmin admin;
    admin.create(topic, 2);
    auto group_id = unique_name("next-gen");
    auto client_id = unique_name("member");
    GroupMember member(group_id, topic, client_id, { { "group.protocol", "consumer" } });
    ASSERT_TRUE(member.wait_until_assigned()) << "the group never assigned the member";
    // The topic is empty, so committing 0 gives a lag of 0 - 0 = 0. The commit still matters: it
    // creates the offset row that is expected to outlive the member.
    member.commit(topic, 0, 0);

    auto listed = backend.call("kafka_list_consumer_groups", { { "clusterId", cluster_id } });
    ASSERT_TRUE(listed.resolved) << listed;
    auto group = find_group(listed.body["groups"], group_id);
    EXPECT_EQ(group.dump(),
        json({ { "groupId", group_id }, { "state", "Stable" }, { "memberCount", 1 }, { "totalLag", 0 } }).dump());
    auto details = backend.call("kafka_get_consumer_group_details", { { "clusterId", cluster_id }, { "groupId", group_id } });
    ASSERT_TRUE(details.resolved) << details;
    auto const& body = details.body;
    EXPECT_EQ(body["state"], "Stable") << details;
    // The type is "consumer" for both group protocols; it is the assignor name in the next check
    // that differs from the classic test.
    EXPECT_EQ(body["protocolType"], "consumer") << details;
    // The broker's assignor (group.consumer.assignors), not the client's.
    EXPECT_EQ(body["protocol"], "uniform") << details;
    EXPECT_EQ(body["coordinatorId"], 1) << details;
    EXPECT_EQ(body["totalLag"], 0) << details;
    EXPECT_EQ(body["subscribedTopics"], json::array({ topic })) << details;
    ASSERT_EQ(body["members"].size(), 1u) << details;
    auto const& only = body["members"][0];
    // The member id is the client's own (KIP-1082), not derived from its client id.
    EXPECT_FALSE(only["memberId"].get<std::string>().empty()) << only.dump();
    EXPECT_EQ(only["clientId"], client_id);
    EXPECT_FALSE(only["clientHost"].get<std::string>().empty()) << only.dump();
    EXPECT_EQ(only["assignments"], json::array({ { { "topic", topic }, { "partitions", { 0, 1 } } } }));

    // Once the member has left, the group is Empty with no members and keeps its commit.
    member.leave();
    auto empty = backend.call("kafka_get_consumer_group_details", { { "clusterId", cluster_id }, { "groupId", group_id } });
    ASSERT_TRUE(empty.resolved) << empty;
    EXPECT_EQ(empty.body["state"], "Empty") << empty;
    EXPECT_EQ(empty.body["members"], json::array()) << empty;
    // One row, for partition 0, the single partition committed above.
    EXPECT_EQ(empty.body["offsets"].size(), 1u) << empty;
    auto relisted = backend.call("kafka_list_consumer_groups", { { "clusterId", cluster_id } });
    ASSERT_TRUE(relisted.resolved) << relisted;
    auto left = find_group(relisted.body["groups"], group_id);
    EXPECT_EQ(left["state"], "Empty") << left;
    EXPECT_EQ(left["memberCount"], 0) << left;
    admin.remove(topic);
}

TEST(consumer_group_commands, details_of_a_group_no_broker_knows_is_not_found)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    auto cluster_id = backend.connect_plaintext_cluster();
    // Spaces, quotes and a UTF-8 encoded u-umlaut show that the id survives the trip into the
    // request and back into the error message unchanged.
    auto group_id = unique_name("nobody's \"gruppe\" \xc3\xbc");
    auto details = backend.call("kafka_get_consumer_group_details", { { "clusterId", cluster_id }, { "groupId", group_id } });
    ASSERT_FALSE(details.resolved);
    // An unknown group is reported under the general connection code, so the message text is what
    // tells it apart.
    EXPECT_EQ(details.code(), "CONNECTION_ERROR");
    EXPECT_EQ(details.message(), "Consumer group '" + group_id + "' not found");
    auto event = backend.log_events().back();
    EXPECT_EQ(event["message"], "get_consumer_group_details failed");
    EXPECT_EQ(event["details"], details.message());
}

namespace {

// A connection to the broker with ACLs as the user.
std::string connect_as(InProcessBackend& backend, ovrel::test::AclEnv const& env, ovrel::test::AclUser const& user)
{
    // The cluster is saved first because kafka_connect refers to it by id; the password is
    // supplied with the connect call.
    auto cluster_id = backend.save_cluster(ovrel::test::acl_cluster(env, user));
    auto connected = backend.call("kafka_connect", { { "clusterId", cluster_id }, { "password", user.password } });
    // This function returns a value, which rules out ASSERT. After a failed connect the id is
    // still returned, and the caller's next check has to stop the test.
    EXPECT_TRUE(connected.resolved) << connected;
    return cluster_id;
}

}

TEST(AclConsumerGroups, a_group_the_user_may_not_describe_is_refused_not_missing)
{
    OVREL_REQUIRE_ACL_BROKER(env);
    InProcessBackend backend;
    auto cluster_id = connect_as(backend, env, env.reader);
    auto refused = backend.call("kafka_get_consumer_group_details", { { "clusterId", cluster_id }, { "groupId", "team-b.audit" } });
    ASSERT_FALSE(refused.resolved) << refused;
    EXPECT_EQ(refused.code(), "AUTH_ERROR") << refused;
    // Matching a fragment leaves room for other text around the broker's authorization error.
    EXPECT_NE(refused.message().find("Group authorization failed"), std::string::npos) << refused;
    EXPECT_EQ(backend.log_events().back()["message"], "get_consumer_group_details failed");

    // The same connection is used again, so this also shows that the earlier refusal did not spoil
    // it for a permitted group.
    auto allowed = backend.call("kafka_get_consumer_group_details", { { "clusterId", cluster_id }, { "groupId", "team-a.billing" } });
    ASSERT_TRUE(allowed.resolved) << allowed;
    EXPECT_EQ(allowed.body["state"], "Empty");
    EXPECT_FALSE(allowed.body["offsets"].empty()) << allowed;
    EXPECT_TRUE(allowed.body["totalLag"].is_number()) << allowed;
}

TEST(AclConsumerGroups, each_user_lists_the_groups_it_may_describe_with_the_lag_the_super_user_sees)
{
    OVREL_REQUIRE_ACL_BROKER(env);
    InProcessBackend backend;
    // Connects as the given user through a newly saved cluster and returns that user's rows keyed
    // by group id. Indexing the map with an unknown id would insert a null row, so the checks
    // below test count first.
    auto lags = [&](ovrel::test::AclUser const& user) {
        auto cluster_id = connect_as(backend, env, user);
        auto listed = backend.call("kafka_list_consumer_groups", { { "clusterId", cluster_id } });
        EXPECT_TRUE(listed.resolved) << user.name << ": " << listed;
        std::map<std::string, json> rows;
        // When the body has no "groups" key, the empty default gives an empty map, and the count
        // checks then report what is missing.
        for (auto const& group : listed.body.value("groups", json::array()))
            rows[group["groupId"]] = group;
        return rows;
    };
    auto admin = lags(env.admin);
    ASSERT_EQ(admin.count("team-a.billing"), 1u);
    ASSERT_EQ(admin.count("team-b.audit"), 1u);
    ASSERT_EQ(admin.count("team-a.mixed"), 1u);
    // Makes sure the baseline lag is a real number; otherwise the viewer's row could match it with
    // both lags null.
    ASSERT_TRUE(admin["team-b.audit"]["totalLag"].is_number()) << admin["team-b.audit"];

    // The reader may describe only team-a groups; team-b's refusal fails nothing else.
    auto reader = lags(env.reader);
    EXPECT_EQ(reader.count("team-b.audit"), 0u);
    ASSERT_EQ(reader.count("team-a.billing"), 1u);
    // The whole row is compared, so state and member count must agree with the super user's view
    // as well as the lag.
    EXPECT_EQ(reader["team-a.billing"], admin["team-a.billing"]);
    // Presence alone is checked for the reader here, while the viewer's row for this group is
    // compared in full below.
    EXPECT_EQ(reader.count("team-a.mixed"), 1u);

    // The viewer may describe everything and read nothing: lag needs no Read.
    auto viewer = lags(env.viewer);
    for (auto const& name : { "team-a.billing", "team-b.audit", "team-a.mixed" }) {
        ASSERT_EQ(viewer.count(name), 1u) << name;
        EXPECT_EQ(viewer[name], admin[name]) << name;
    }
}
