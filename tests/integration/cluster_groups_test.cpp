// Consumer groups read in a loop while a group's coordinator moves and a node
// dies: the process lives, a group that exists is never "not found", and the
// groups answer again once their coordinators are up.

#include "cluster_env.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "streaming_support.h"

using nlohmann::json;
using ovrel::test::Answer;
using ovrel::test::InProcessBackend;
using ovrel::test::NodeOutage;
using ovrel::test::unique_name;

namespace {

using Client = ovrel::streaming_test::Client;

// Takes extra by value, so the bootstrap address is appended to a private copy and a caller's list
// stays as it was. The address goes in after the caller's own properties.
Client cluster_client(ovrel::test::ClusterEnv const& env, rd_kafka_type_t type,
    std::vector<std::pair<std::string, std::string>> extra = {})
{
    extra.emplace_back("bootstrap.servers", env.bootstrap);
    return ovrel::streaming_test::make_client(type, extra);
}

// Replication factor 3 puts a copy of each partition on all three nodes, so with one node down the
// partitions still have two replicas to lead them. The function returns void because the ASSERT
// macros need it, and a failed one leaves this helper, not the calling test.
void create_topic(ovrel::test::ClusterEnv const& env, std::string const& name, int partitions)
{
    auto admin = cluster_client(env, RD_KAFKA_PRODUCER);
    // The queue belongs to the client. Declared after it, it is destroyed first.
    ovrel::KafkaQueue queue(rd_kafka_queue_new(admin.get()));
    char error[512];
    rd_kafka_NewTopic_t* topic = rd_kafka_NewTopic_new(name.c_str(), partitions, 3, error, sizeof error);
    ASSERT_NE(topic, nullptr) << error;
    // The request is asynchronous: the library copies the topic specification, so it can be
    // destroyed right after the call, and the result arrives as an event on the queue.
    rd_kafka_CreateTopics(admin.get(), &topic, 1, nullptr, queue.get());
    rd_kafka_NewTopic_destroy(topic);
    ovrel::KafkaHandle<rd_kafka_event_t, rd_kafka_event_destroy> event(rd_kafka_queue_poll(queue.get(), 30'000));
    ASSERT_TRUE(event) << "no answer to CreateTopics";
    ASSERT_EQ(rd_kafka_event_error(event.get()), RD_KAFKA_RESP_ERR_NO_ERROR) << rd_kafka_event_error_string(event.get());
}

// One partition a node: partition p on node p + 1, no other replica.
void create_topic_one_partition_a_node(ovrel::test::ClusterEnv const& env, std::string const& name)
{
    auto admin = cluster_client(env, RD_KAFKA_PRODUCER);
    ovrel::KafkaQueue queue(rd_kafka_queue_new(admin.get()));
    char error[512];
    // The replication factor has to be -1 here, because an explicit replica assignment follows and
    // librdkafka refuses the two together.
    rd_kafka_NewTopic_t* topic = rd_kafka_NewTopic_new(name.c_str(), 3, -1, error, sizeof error);
    ASSERT_NE(topic, nullptr) << error;
    // The library wants the assignments in partition order, starting at 0. Node 1 gets partition
    // 0, node 2 partition 1 and node 3 partition 2, each as a replica list of length one.
    for (std::int32_t node = 1; node <= 3; ++node)
        ASSERT_EQ(rd_kafka_NewTopic_set_replica_assignment(topic, node - 1, &node, 1, error, sizeof error),
            RD_KAFKA_RESP_ERR_NO_ERROR)
            << error;
    rd_kafka_CreateTopics(admin.get(), &topic, 1, nullptr, queue.get());
    rd_kafka_NewTopic_destroy(topic);
    ovrel::KafkaHandle<rd_kafka_event_t, rd_kafka_event_destroy> event(rd_kafka_queue_poll(queue.get(), 30'000));
    ASSERT_TRUE(event) << "no answer to CreateTopics";
    ASSERT_EQ(rd_kafka_event_error(event.get()), RD_KAFKA_RESP_ERR_NO_ERROR) << rd_kafka_event_error_string(event.get());
}

// Sends to named partitions instead of letting the partitioner choose, so the end offsets of a new
// topic are known: 3 partitions with 4 messages each end at offset 4, twelve messages in all.
void produce(ovrel::test::ClusterEnv const& env, std::string const& topic, int partitions, int per_partition)
{
    auto producer = cluster_client(env, RD_KAFKA_PRODUCER);
    for (int p = 0; p < partitions; ++p) {
        for (int i = 0; i < per_partition; ++i) {
            // The value macro takes a pointer to non-const, hence the cast.
            ASSERT_EQ(rd_kafka_producev(producer.get(), RD_KAFKA_V_TOPIC(topic.c_str()), RD_KAFKA_V_PARTITION(p),
                          RD_KAFKA_V_VALUE(const_cast<char*>("v"), 1), RD_KAFKA_V_END),
                RD_KAFKA_RESP_ERR_NO_ERROR);
        }
    }
    // Producing only puts messages in the client's queue. The flush waits up to 30 s for them to
    // leave it; without it the client would be destroyed with messages still unsent.
    ASSERT_EQ(rd_kafka_flush(producer.get(), 30'000), RD_KAFKA_RESP_ERR_NO_ERROR);
}

// Commits the offset on every partition of the topic for the group, as a
// consumer that left.
void commit(ovrel::test::ClusterEnv const& env, std::string const& group, std::string const& topic, int partitions,
    std::int64_t offset)
{
    // The consumer never subscribes, so the group gets offsets but no members, which is why it is
    // later listed as Empty. Auto commit is off, so the explicit commit below is what sets the
    // offsets.
    auto consumer = cluster_client(env, RD_KAFKA_CONSUMER, { { "group.id", group }, { "enable.auto.commit", "false" } });
    ovrel::PartitionList offsets(rd_kafka_topic_partition_list_new(partitions));
    for (int p = 0; p < partitions; ++p)
        rd_kafka_topic_partition_list_add(offsets.get(), topic.c_str(), p)->offset = offset;
    // The last argument 0 makes the commit synchronous: when it returns without an error the
    // coordinator has accepted the offsets and the group exists.
    ASSERT_EQ(rd_kafka_commit(consumer.get(), offsets.get(), 0), RD_KAFKA_RESP_ERR_NO_ERROR);
    rd_kafka_consumer_close(consumer.get());
}

// Returns a copy of the group's row, or a null value when no row matches, so callers test is_null
// or is_object before they read fields. Each row must have a groupId.
json find_group(json const& groups, std::string const& group_id)
{
    for (auto const& group : groups) {
        if (group["groupId"] == group_id)
            return group;
    }
    return json();
}

// What the reading loop saw, by phase of the incident.
struct Reads {
    // Guards the fields below while the reader thread runs. Once that thread is joined the test
    // reads them without the lock.
    std::mutex mutex;
    int details_answered { 0 };
    int details_failed { 0 };
    int lists_answered { 0 };
    int lists_failed { 0 };
    // One entry for each wrong answer, not for each group: a group that is refused twice is in
    // here twice.
    std::vector<std::string> not_found;
    // Left out of a listing that did not say it might miss groups.
    std::vector<std::string> silently_missing;
    // Set by failed details calls only; a failed listing is counted but leaves its message out.
    std::string last_failure;
};

}

// A second thread lists the groups and reads their details in a loop, while the test's own thread
// moves a coordinator, kills the node that took it over and brings it back. What the loop saw is
// judged after it has stopped. Failed reads are allowed; a wrong "not found" or a group dropped in
// silence is not.
TEST(ClusterGroupsCoordinatorMove, groups_read_while_the_coordinator_moves_and_a_node_dies_keep_the_process_alive)
{
    OVREL_REQUIRE_CLUSTER(env);
    InProcessBackend backend;
    auto cluster_id = ovrel::test::connect_cluster(backend, env);
    // A fatal assertion inside the helper ends only the helper, so its failure is looked for here
    // before the test goes on.
    ASSERT_FALSE(::testing::Test::HasFailure());

    auto topic = unique_name("moving");
    create_topic(env, topic, 3);
    produce(env, topic, 3, 4);
    std::vector<std::string> groups;
    // Each group has committed offset 1 on three partitions of 4 messages, so its lag is 3 * (4 -
    // 1) = 9. The final checks rely on that number.
    for (int i = 0; i < 4; ++i) {
        groups.push_back(unique_name("moving-group"));
        commit(env, groups.back(), topic, 3, 1);
    }

    // The flag, the two records and the phase pointer are declared before the reader that uses
    // them. Locals are destroyed in reverse order, so the thread is joined while they still exist.
    std::atomic<bool> stop { false };
    // The first record also takes the reads made after the outage, since the phase is set back to
    // it.
    Reads before, during;
    std::atomic<Reads*> phase { &before };
    // Stopped and joined on every way out, a failed assertion included, so the
    // thread never outlives the test.
    struct ReaderThread {
        std::atomic<bool>& stop;
        std::thread thread;
        ~ReaderThread()
        {
            // Has to come before the join, which would otherwise wait for a loop that never ends.
            stop = true;
            // After the explicit join further down the thread is no longer joinable, and joining
            // it again would throw out of a destructor.
            if (thread.joinable())
                thread.join();
        }
    } reader { stop, std::thread([&] {
        while (!stop) {
            // The phase is read once a round, so a whole round counts for the phase in which it
            // began, even when the switch happens halfway through it.
            auto& reads = *phase.load();
            auto listed = backend.call("kafka_list_consumer_groups", { { "clusterId", cluster_id } });
            {
                // The lock is taken only after the call has answered. A slow call during the
                // outage therefore does not block the test's thread when it looks at the counters.
                std::lock_guard lock(reads.mutex);
                (listed.resolved ? reads.lists_answered : reads.lists_failed)++;
                for (auto const& group : groups) {
                    // A missing group counts only when the listing resolved and has no
                    // groupsComplete field. A failed listing, or one that carries the field, may
                    // lack groups.
                    if (listed.resolved && !listed.body.contains("groupsComplete")
                        && find_group(listed.body["groups"], group).is_null())
                        reads.silently_missing.push_back(group);
                }
            }
            for (auto const& group : groups) {
                auto details
                    = backend.call("kafka_get_consumer_group_details", { { "clusterId", cluster_id }, { "groupId", group } });
                std::lock_guard lock(reads.mutex);
                if (details.resolved) {
                    ++reads.details_answered;
                } else {
                    ++reads.details_failed;
                    reads.last_failure = details.message();
                    // Any other failure is acceptable while a coordinator is away. This text is
                    // not, because every group read here was committed before the loop began.
                    if (details.message().find("not found") != std::string::npos)
                        reads.not_found.push_back(group);
                }
            }
        }
    }) };

    // The first group's coordinator moves by reassignment and election, then
    // the node that took it over is killed.
    auto moved_to = ovrel::test::move_coordinator(env, groups.front());
    // Leaves the loop some time to read the groups after the move and before the kill. The result
    // of the move is checked after this pause.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(moved_to.has_value()) << "the cluster script could not move the coordinator";
    {
        // Switched before the kill, so rounds that begin while the node goes down already count as
        // part of the outage.
        phase = &during;
        NodeOutage outage(env, *moved_to);
        ASSERT_TRUE(outage.down()) << "the cluster script could not kill node " << *moved_to;
        // At least 20 s down, and on a slow machine until the loop has had answers of both kinds.
        auto answered = [&] {
            // The reader thread is still changing these counters.
            std::lock_guard lock(during.mutex);
            return during.details_answered > 0 && during.lists_answered > 0;
        };
        auto least = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        auto most = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Goes on until 20 s have passed and both kinds of answer are in, but no longer than 120
        // s. With both in after 5 s it ends at about 20 s, with the second in after 45 s at about
        // 45 s. With none it gives up at 120 s and the checks on the counters below fail.
        while (std::chrono::steady_clock::now() < most && (std::chrono::steady_clock::now() < least || !answered()))
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Switched back before the node is started again, so rounds that begin during its recovery
        // are not counted as answered during the outage.
        phase = &before;
        ASSERT_TRUE(outage.end()) << "node " << *moved_to << " did not serve again";
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stop = true;
    // From here on no other thread touches the two records, so the checks below need no lock.
    reader.thread.join();

    EXPECT_TRUE(before.not_found.empty()) << before.not_found.size() << " groups answered as not found";
    EXPECT_TRUE(during.not_found.empty()) << during.not_found.size() << " groups answered as not found";
    EXPECT_TRUE(before.silently_missing.empty()) << before.silently_missing.size() << " groups left out of complete listings";
    EXPECT_TRUE(during.silently_missing.empty()) << during.silently_missing.size() << " groups left out of complete listings";
    // Only answers are required in each phase. The number of failures is printed at the end but
    // not limited.
    EXPECT_GT(before.details_answered, 0) << before.last_failure;
    // While one node of three is down, the groups answer from their new coordinators.
    EXPECT_GT(during.details_answered, 0) << during.last_failure;
    EXPECT_GT(during.lists_answered, 0) << during.last_failure;

    // Afterwards every group is listed with its lag: 3 partitions, 4 messages,
    // committed at 1. The restarted node may still be loading the offsets it
    // leads again, so the listing is given a while to settle.
    auto all_settled = [&](json const& body) {
        // A group that is absent, or has no totalLag yet, counts as not settled. The is_object
        // test comes first because find_group gives null for an absent group.
        return std::ranges::all_of(groups, [&](std::string const& group) {
            auto row = find_group(body["groups"], group);
            return row.is_object() && row.contains("totalLag") && row["totalLag"] == 9;
        });
    };
    auto listed = backend.call("kafka_list_consumer_groups", { { "clusterId", cluster_id } });
    // At most 30 more listings, a second apart. When they run out the loop ends without failing,
    // and the checks below show which group is missing or wrong.
    for (int attempt = 0; attempt < 30 && !(listed.resolved && all_settled(listed.body)); ++attempt) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        listed = backend.call("kafka_list_consumer_groups", { { "clusterId", cluster_id } });
    }
    ASSERT_TRUE(listed.resolved) << listed;
    for (auto const& group : groups) {
        auto row = find_group(listed.body["groups"], group);
        ASSERT_FALSE(row.is_null()) << group << " missing from " << listed;
        EXPECT_EQ(row["totalLag"], 9) << row;
        // The field marks a total that leaves partitions out, so its absence means that all three
        // partitions are in the 9.
        EXPECT_FALSE(row.contains("lagComplete")) << row;
    }
    std::cout << "reads before/after: " << before.details_answered << " answered, " << before.details_failed
              << " failed; during the outage: " << during.details_answered << " answered, " << during.details_failed
              << " failed (last: " << during.last_failure << ")\n";
}

// Partition 2 lives on node 3 alone, so killing that node leaves it without a leader while
// partitions 0 and 1 stay readable. The group's answers must then show the gap instead of a
// guessed number.
TEST(ClusterGroupsUnknownLag, a_partition_whose_leader_is_down_has_an_unknown_lag_and_the_total_says_it_misses_it)
{
    OVREL_REQUIRE_CLUSTER(env);
    InProcessBackend backend;
    auto cluster_id = ovrel::test::connect_cluster(backend, env);
    ASSERT_FALSE(::testing::Test::HasFailure());
    auto topic = unique_name("one-a-node");
    create_topic_one_partition_a_node(env, topic);
    // The brokers learn of a new topic a little after its creation is answered, so producing
    // waits.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    produce(env, topic, 3, 4);
    auto group = unique_name("lagging");
    commit(env, group, topic, 3, 1);

    NodeOutage outage(env, 3);
    ASSERT_TRUE(outage.down()) << "the cluster script could not kill node 3";
    // The group's coordinator may have been node 3: wait for its new one.
    Answer details;
    for (int attempt = 0; attempt < 20; ++attempt) {
        details = backend.call("kafka_get_consumer_group_details", { { "clusterId", cluster_id }, { "groupId", group } });
        if (details.resolved)
            break;
        // Failures are retried while the coordinator changes, but even then the group must not be
        // reported as missing.
        EXPECT_EQ(details.message().find("not found"), std::string::npos) << details;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ASSERT_TRUE(details.resolved) << details;
    // The partition that cannot be read stays in the list, with unknown values.
    ASSERT_EQ(details.body["offsets"].size(), 3u) << details;
    for (auto const& offset : details.body["offsets"]) {
        bool led_by_the_dead_node = offset["partition"] == 2;
        // Checks both directions at once: null for partition 2, and not null for the other two.
        EXPECT_EQ(offset["logEndOffset"].is_null(), led_by_the_dead_node) << offset;
        EXPECT_EQ(offset["lag"].is_null(), led_by_the_dead_node) << offset;
        if (!led_by_the_dead_node) {
            // End offset 4 minus committed offset 1.
            EXPECT_EQ(offset["lag"], 3) << offset;
        }
    }
    // The sum of the two known lags, 3 + 3. The unknown one adds nothing, and lagComplete tells
    // the reader that the total misses it.
    EXPECT_EQ(details.body["totalLag"], 6) << details;
    EXPECT_EQ(details.body["lagComplete"], false) << details;
    EXPECT_EQ(details.keys_in_order().back(), "lagComplete");

    auto listed = backend.call("kafka_list_consumer_groups", { { "clusterId", cluster_id } });
    ASSERT_TRUE(listed.resolved) << listed;
    auto row = find_group(listed.body["groups"], group);
    // Compares the whole row, so an additional or absent field fails as well. This json type sorts
    // its keys, so the order of the fields is not tested by the comparison.
    EXPECT_EQ(row.dump(), json({ { "groupId", group }, { "state", "Empty" }, { "memberCount", 0 }, { "totalLag", 6 },
                              { "lagComplete", false } })
                              .dump());
    // The node has to serve again before the test counts as passed.
    ASSERT_TRUE(outage.end());
}
