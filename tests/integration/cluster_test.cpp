// Brokers, topic details and health on the three-node test cluster, with one
// node killed and started again.

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "broker_env.h"
#include "cluster_env.h"

using nlohmann::json;
using ovrel::test::Answer;
using ovrel::test::InProcessBackend;
using ovrel::test::unique_name;

namespace {

// Calls until the answer satisfies the check or the time is up; the last answer.
Answer call_until(InProcessBackend& backend, std::string_view command, json const& args,
    std::function<bool(Answer const&)> const& done, std::chrono::seconds limit = std::chrono::seconds(60))
{
    // The limit decides whether another call may start. A call already running is not cut short,
    // so the whole wait can last longer than the limit.
    auto deadline = std::chrono::steady_clock::now() + limit;
    auto answer = backend.call(command, args);
    // The first call is made before the loop, so there is at least one answer even with a limit of
    // zero. When the time runs out the last answer is returned although it does not satisfy the
    // check, so callers have to test it again.
    while (!done(answer) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        answer = backend.call(command, args);
    }
    return answer;
}

}

// Asks the broker list and the cluster information ten times and holds all twenty answers to the
// same racks and the same controller. Repeating matters: a controller picked at random from the
// live brokers could look right in a single answer.
TEST(ClusterBrokers, every_view_names_the_racks_and_one_controller)
{
    OVREL_REQUIRE_CLUSTER(env);
    InProcessBackend backend;
    // Found without its namespace through the backend argument, which lives in ovrel::test.
    auto id = connect_cluster(backend, env);
    json args { { "clusterId", id } };

    // The optional tells "no answer seen yet" from a controller id that is null, which is a valid
    // answer here.
    std::optional<json> controller;
    for (int round = 0; round < 10; ++round) {
        auto listed = backend.call("kafka_list_brokers", args);
        auto info = backend.call("kafka_get_cluster_info", args);
        ASSERT_TRUE(listed.resolved) << listed;
        ASSERT_TRUE(info.resolved) << info;
        // Both views carry the same broker fields, so one set of checks runs over the two bodies.
        for (auto const* answer : { &listed.body, &info.body }) {
            ASSERT_EQ((*answer)["brokers"].size(), 3u) << answer->dump();
            // Keyed by broker id. With the size check above, finding ids 1, 2 and 3 in the map
            // also proves that no broker is listed twice.
            std::map<int, json> racks;
            int marked = 0;
            for (auto const& broker : (*answer)["brokers"]) {
                racks[broker["id"].get<int>()] = broker["rack"];
                marked += broker["isController"].get<bool>() ? 1 : 0;
                if (broker["isController"].get<bool>()) {
                    EXPECT_EQ(broker["id"], (*answer)["controllerId"]);
                }
            }
            EXPECT_EQ(racks, (std::map<int, json> { { 1, "rack-a" }, { 2, "rack-b" }, { 3, "rack-c" } }));
            // Three KRaft voters: the brokers do not say which one leads, so no
            // broker is named, the same in every answer and every view.
            EXPECT_EQ(marked, (*answer)["controllerId"].is_null() ? 0 : 1);
            // The first answer sets the value and each later one, from either view, has to repeat
            // it.
            if (!controller)
                controller = (*answer)["controllerId"];
            EXPECT_EQ((*answer)["controllerId"], *controller);
        }
    }
    // Being equal everywhere is not enough: on this cluster the one acceptable value is null.
    EXPECT_TRUE(controller->is_null()) << "a KRaft broker's controller id is a random live broker";
    // Connecting names the same controller as the views, not the broker the metadata came from.
    auto connected = backend.call("kafka_connect", args);
    ASSERT_TRUE(connected.resolved) << connected;
    EXPECT_EQ(connected.body["controllerId"], *controller) << connected;
}

// Fills a topic whose partitions each live on one node, kills node 3, and follows the answers
// through three states: just after the kill, after the cluster has noticed it, and after the node
// is back. The rule throughout is that an offset which cannot be read is null and never a wrong
// number.
TEST(ClusterOutage, a_killed_broker_leaves_unknown_watermarks_offline_partitions_and_an_unhealthy_check)
{
    OVREL_REQUIRE_CLUSTER(env);
    InProcessBackend backend;
    auto id = connect_cluster(backend, env);
    json args { { "clusterId", id } };

    // One replica per partition, spread over the nodes, so node 3 alone holds some.
    auto topic = unique_name("outage");
    ASSERT_TRUE(backend
                    .call("kafka_create_topic",
                        { { "clusterId", id }, { "topicName", topic }, { "numPartitions", 6 }, { "replicationFactor", 1 } })
                    .resolved);
    // And one on every node, which loses a replica with the node.
    auto replicated = unique_name("replicated");
    ASSERT_TRUE(backend
                    .call("kafka_create_topic",
                        { { "clusterId", id }, { "topicName", replicated }, { "numPartitions", 1 }, { "replicationFactor", 3 } })
                    .resolved);
    auto details_args = json { { "clusterId", id }, { "topicName", topic } };
    // Publishing waits until all six partitions have a leader and a readable end offset. A new
    // topic can be listed before that is so.
    auto ready = call_until(backend, "kafka_get_topic_details", details_args, [](Answer const& a) {
        if (!a.resolved || a.body["partitions"].size() != 6)
            return false;
        for (auto const& p : a.body["partitions"])
            if (p["leader"].get<int>() < 0 || p["latestOffset"].is_null())
                return false;
        return true;
    });
    ASSERT_TRUE(ready.resolved) << ready;
    std::map<int, int> sent;
    for (int partition = 0; partition < 6; ++partition) {
        // Partition p gets p + 1 messages, from 1 in partition 0 to 6 in partition 5. As the
        // counts differ, an answer that mixes up two partitions is noticed.
        for (int i = 0; i <= partition; ++i) {
            auto published = backend.call("kafka_publish_message",
                { { "clusterId", id }, { "request", { { "topicName", topic }, { "partition", partition }, { "value", "v" }, { "headers", json::array() } } } });
            ASSERT_TRUE(published.resolved) << published;
            ++sent[partition];
        }
    }
    auto before = backend.call("kafka_get_topic_details", details_args);
    ASSERT_TRUE(before.resolved) << before;
    // The placement is read from the answer instead of assumed, because the cluster chooses which
    // node gets which partition.
    std::set<int> on_node3;
    for (auto const& p : before.body["partitions"]) {
        // The number of messages is the distance between the two offsets.
        EXPECT_EQ(p["latestOffset"].get<int>() - p["earliestOffset"].get<int>(), sent[p["partitionId"].get<int>()]);
        if (p["leader"] == 3)
            on_node3.insert(p["partitionId"].get<int>());
    }
    // With no partition on node 3 the checks after the kill would pass without testing anything.
    ASSERT_FALSE(on_node3.empty()) << before.body.dump();
    EXPECT_EQ(before.body["offlinePartitions"], 0);
    EXPECT_FALSE(before.body.contains("messagesComplete"));
    // Starts from a cluster with no replica missing, so that the under-replicated partitions found
    // later come from this kill and not from an earlier outage.
    auto health = call_until(backend, "kafka_health_check", args,
        [](Answer const& a) { return a.resolved && a.body["underReplicatedPartitions"] == 0; });
    ASSERT_TRUE(health.resolved) << health;
    EXPECT_EQ(health.body["healthy"], true) << health;

    ovrel::test::NodeOutage outage(env, 3);
    ASSERT_TRUE(outage.down());

    // Right after the kill, and after the cluster fenced the node, the
    // partitions of node 3 have no readable watermarks; the others keep theirs.
    // In the first moments a slow machine may not read some of the others
    // either: unknown then, never a wrong count.
    auto others_known = [&](Answer const& details) {
        // True when each partition that was not on node 3 has an end offset. Those on node 3 are
        // passed over, since they are expected to have none.
        return std::ranges::all_of(details.body["partitions"], [&](json const& p) {
            return on_node3.contains(p["partitionId"].get<int>()) || p["latestOffset"].is_number();
        });
    };
    // The partitions of node 3 must be unknown in both modes. For the others, settled demands
    // exact offsets, while unsettled accepts an unknown end offset but still checks a known one:
    // partition 4 may be null or hold 5 messages, but not 4.
    auto check_details = [&](Answer const& details, bool settled) {
        ASSERT_TRUE(details.resolved) << details;
        for (auto const& p : details.body["partitions"]) {
            auto partition = p["partitionId"].get<int>();
            if (on_node3.contains(partition)) {
                EXPECT_TRUE(p["earliestOffset"].is_null()) << p.dump();
                EXPECT_TRUE(p["latestOffset"].is_null()) << p.dump();
            } else if (settled || p["latestOffset"].is_number()) {
                ASSERT_TRUE(p["latestOffset"].is_number() && p["earliestOffset"].is_number()) << p.dump();
                EXPECT_EQ(p["latestOffset"].get<int>() - p["earliestOffset"].get<int>(), sent[partition]) << p.dump();
            }
        }
        // Holds even before the cluster has noticed the loss, because the offsets of node 3's
        // partitions are already unreadable.
        EXPECT_EQ(details.body["messagesComplete"], false) << details;
    };
    // Asked once, without waiting, to catch the time in which the metadata may still name the dead
    // node as leader.
    check_details(backend.call("kafka_get_topic_details", details_args), false);

    // Waits for two separate things: the cluster has taken the leader away from every partition of
    // node 3, and the other partitions can all be read. Only then does the strict form of the
    // check apply.
    auto fenced = call_until(backend, "kafka_get_topic_details", details_args,
        [&](Answer const& a) { return a.resolved && a.body["offlinePartitions"] == on_node3.size() && others_known(a); });
    check_details(fenced, true);
    // Repeated because the wait above may have ended on its time limit.
    EXPECT_EQ(fenced.body["offlinePartitions"], on_node3.size()) << fenced;
    for (auto const& p : fenced.body["partitions"]) {
        if (on_node3.contains(p["partitionId"].get<int>())) {
            // The only replica is on the dead node, so no other node can take over and the
            // partition has no leader.
            EXPECT_EQ(p["leader"], -1) << p.dump();
        }
    }

    // The health check and the dashboard name the node this connection saw before.
    health = call_until(backend, "kafka_health_check", args,
        [](Answer const& a) { return a.resolved && a.body["missingBrokers"] == json { 3 }; });
    ASSERT_TRUE(health.resolved) << health;
    EXPECT_EQ(health.body["healthy"], false) << health;
    // The braces build an array, so the expected value is [3] and not the number 3.
    EXPECT_EQ(health.body["missingBrokers"], json { 3 }) << health;
    // At least, not exactly: the check covers the whole cluster, where other topics may have
    // offline partitions too.
    EXPECT_GE(health.body["offlinePartitions"].get<int>(), static_cast<int>(on_node3.size())) << health;
    EXPECT_GT(health.body["underReplicatedPartitions"].get<int>(), 0) << "three-way replicated topics lost a replica";
    auto info = backend.call("kafka_get_cluster_info", args);
    ASSERT_TRUE(info.resolved) << info;
    EXPECT_EQ(info.body["missingBrokers"], json { 3 });
    // The dead node leaves the list of brokers and is named in missingBrokers instead.
    EXPECT_EQ(info.body["brokers"].size(), 2u);
    EXPECT_GE(info.body["offlinePartitions"].get<int>(), static_cast<int>(on_node3.size()));

    // Back again: the node is no longer missing and its partitions are read.
    ASSERT_TRUE(outage.end());
    // Two conditions, because a node can be listed again before its partitions have a leader
    // again.
    health = call_until(backend, "kafka_health_check", args,
        [](Answer const& a) { return a.resolved && a.body["missingBrokers"].empty() && a.body["offlinePartitions"] == 0; });
    EXPECT_TRUE(health.body["missingBrokers"].empty()) << health;
    EXPECT_EQ(health.body["offlinePartitions"], 0) << health;
    // The field disappears when the offsets of every partition can be read, which may come later
    // than the return of the leaders.
    auto after = call_until(backend, "kafka_get_topic_details", details_args,
        [](Answer const& a) { return a.resolved && !a.body.contains("messagesComplete"); });
    EXPECT_FALSE(after.body.contains("messagesComplete")) << after;
    EXPECT_EQ(after.body["offlinePartitions"], 0);
    backend.call("kafka_delete_topic", details_args);
    backend.call("kafka_delete_topic", { { "clusterId", id }, { "topicName", replicated } });
}
