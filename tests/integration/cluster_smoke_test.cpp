// The three-node test cluster through the backend: all brokers seen, a node
// killed and run again, a group's coordinator moved by the cluster script.

#include "cluster_env.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

using nlohmann::json;
using ovrel::test::InProcessBackend;
using ovrel::test::kafka_tool;
using ovrel::test::NodeOutage;
using ovrel::test::unique_name;

namespace {

// The broker ids and ports the listing answers, by id.
std::map<int, int> listed_ports(json const& listing)
{
    std::map<int, int> ports;
    for (auto const& broker : listing["brokers"])
        ports[broker["id"].get<int>()] = broker["port"].get<int>();
    return ports;
}

// The coordinator's node id in the group tool's --state answer, or 0.
int coordinator_in(std::string const& state)
{
    auto at = state.find("  (");
    return at == std::string::npos ? 0 : std::atoi(state.c_str() + at + 3);
}

bool port_accepts(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool const accepted = ::connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

}

TEST(ClusterSmoke, the_backend_sees_three_brokers_and_a_killed_node_comes_back)
{
    OVREL_REQUIRE_CLUSTER(env);
    InProcessBackend backend;
    auto cluster_id = ovrel::test::connect_cluster(backend, env);
    ASSERT_FALSE(::testing::Test::HasFailure());

    std::map<int, int> const every_node { { 1, env.port(1) }, { 2, env.port(2) }, { 3, env.port(3) } };
    auto listed = backend.call("kafka_list_brokers", { { "clusterId", cluster_id } });
    ASSERT_TRUE(listed.resolved) << listed;
    EXPECT_EQ(listed_ports(listed.body), every_node) << listed;

    {
        NodeOutage outage(env, 2);
        ASSERT_TRUE(outage.down()) << "the cluster script could not kill node 2";
        EXPECT_FALSE(port_accepts(env.port(2)));
        // The live nodes keep answering.
        auto topics = backend.call("kafka_list_topics", { { "clusterId", cluster_id } });
        EXPECT_TRUE(topics.resolved) << topics;
        ASSERT_TRUE(outage.end()) << "node 2 did not serve again";
    }
    EXPECT_TRUE(port_accepts(env.port(2)));

    // Back in the listing once the controller has it again: a node that
    // serves registers with the controller a while later, on a busy machine
    // many seconds later.
    std::map<int, int> ports;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (ports != every_node && std::chrono::steady_clock::now() < deadline) {
        if (!ports.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        auto again = backend.call("kafka_list_brokers", { { "clusterId", cluster_id } });
        ASSERT_TRUE(again.resolved) << again;
        ports = listed_ports(again.body);
    }
    EXPECT_EQ(ports, every_node);
}

TEST(ClusterSmoke, a_group_coordinator_moves_to_another_node)
{
    OVREL_REQUIRE_CLUSTER(env);
    InProcessBackend backend;
    auto cluster_id = ovrel::test::connect_cluster(backend, env);
    ASSERT_FALSE(::testing::Test::HasFailure());
    auto topic = unique_name("moved");
    auto created = backend.call("kafka_create_topic",
        { { "clusterId", cluster_id }, { "topicName", topic }, { "numPartitions", 1 }, { "replicationFactor", 3 } });
    ASSERT_TRUE(created.resolved) << created;

    // Committed offsets make the group; Kafka's own tool names its coordinator.
    auto group = unique_name("moved-group");
    auto describe = "--describe --state --group " + ovrel::test::shell_quote(group);
    std::optional<std::string> committed;
    for (int attempt = 0; attempt < 50 && !committed; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        committed = kafka_tool(env, "kafka-consumer-groups",
            "--reset-offsets --to-earliest --execute --group " + ovrel::test::shell_quote(group) + " --topic "
                + ovrel::test::shell_quote(topic));
    }
    ASSERT_TRUE(committed) << "the group's offsets could not be committed";
    // The tool gives up after 5 s by default; a node that just came back, on a busy machine, may take longer.
    auto coordinator = [&] {
        std::string answer;
        for (int attempt = 0; attempt < 5; ++attempt) {
            answer = kafka_tool(env, "kafka-consumer-groups", describe + " --timeout 30000").value_or("");
            if (coordinator_in(answer) != 0)
                break;
        }
        return std::pair { coordinator_in(answer), answer };
    };
    auto const [old_coordinator, before] = coordinator();
    ASSERT_GE(old_coordinator, 1) << before;

    auto moved_to = ovrel::test::move_coordinator(env, group);
    ASSERT_TRUE(moved_to) << "the cluster script could not move the coordinator";
    EXPECT_NE(*moved_to, old_coordinator);
    auto const [new_coordinator, after] = coordinator();
    EXPECT_EQ(new_coordinator, *moved_to) << after;
    backend.call("kafka_delete_topic", { { "clusterId", cluster_id }, { "topicName", topic } });
}
