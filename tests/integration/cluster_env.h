#pragma once

// The three-node test cluster's environment (scripts/kafka-cluster.sh writes
// it to env.sh) and the script's commands: kill a node, run it again, move a
// group's coordinator, run a Kafka tool. Unset, the tests that need it skip.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "broker_env.h"

namespace ovrel::test {

struct ClusterEnv {
    std::string version;
    std::string bootstrap;
    std::string node[3];
    std::string dir;
    std::string script;

    int major_version() const { return std::atoi(version.c_str()); }
    // The bootstrap servers as a saved cluster lists them.
    std::vector<std::string> servers() const { return { node[0], node[1], node[2] }; }
    // The port of node 1, 2 or 3.
    int port(int node_id) const
    {
        auto const& address = node[node_id - 1];
        return std::atoi(address.c_str() + address.rfind(':') + 1);
    }
};

inline std::optional<ClusterEnv> cluster_env()
{
    auto read = [](char const* name) {
        char const* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    ClusterEnv env;
    env.bootstrap = read("OVREL_CLUSTER_BOOTSTRAP");
    if (env.bootstrap.empty())
        return std::nullopt;
    env.version = read("OVREL_CLUSTER_VERSION");
    env.node[0] = read("OVREL_CLUSTER_NODE1");
    env.node[1] = read("OVREL_CLUSTER_NODE2");
    env.node[2] = read("OVREL_CLUSTER_NODE3");
    env.dir = read("OVREL_CLUSTER_DIR");
    env.script = read("OVREL_CLUSTER_SCRIPT");
    return env;
}

// One word for the shell, whatever it holds.
inline std::string shell_quote(std::string const& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs `kafka-cluster.sh <args>` (args as the shell reads them); answers its exit status.
inline int cluster_command(ClusterEnv const& env, std::string const& args)
{
    auto const status = std::system((shell_quote(env.script) + " " + args).c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int kill_node(ClusterEnv const& env, int node_id)
{
    return cluster_command(env, "kill " + shell_quote(env.dir) + " " + std::to_string(node_id));
}

inline int restart_node(ClusterEnv const& env, int node_id)
{
    return cluster_command(env, "restart-node " + shell_quote(env.dir) + " " + std::to_string(node_id));
}

// What `kafka-cluster.sh <args>` writes to stdout, or nullopt when it fails
// (the script says why on stderr).
inline std::optional<std::string> cluster_output(ClusterEnv const& env, std::string const& args)
{
    FILE* pipe = popen((shell_quote(env.script) + " " + args).c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    while (auto n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    auto const status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

// Runs one of Kafka's tools against the cluster (its bootstrap servers given)
// and answers its stdout: `tool` is a script name such as kafka-consumer-groups
// or a class name.
inline std::optional<std::string> kafka_tool(ClusterEnv const& env, std::string const& tool, std::string const& args)
{
    return cluster_output(env,
        "tool " + shell_quote(env.dir) + " " + shell_quote(tool) + " --bootstrap-server " + shell_quote(env.bootstrap)
            + " " + args);
}

// Moves the group's coordinator to another node; answers that node's id, or
// nullopt when the move failed.
inline std::optional<int> move_coordinator(ClusterEnv const& env, std::string const& group)
{
    auto out = cluster_output(env, "move-coordinator " + shell_quote(env.dir) + " " + shell_quote(group));
    if (!out)
        return std::nullopt;
    int node_id = 0;
    std::istringstream(*out) >> node_id;
    return node_id >= 1 && node_id <= 3 ? std::optional<int>(node_id) : std::nullopt;
}

// Saves a plaintext cluster of the three nodes and connects it; its id.
inline std::string connect_cluster(InProcessBackend& backend, ClusterEnv const& env)
{
    auto id = backend.save_cluster({ { "id", unique_name("cluster") }, { "bootstrapServers", env.servers() },
        { "authMethod", "NONE" }, { "authConfig", { { "type", "None" } } } });
    auto connected = backend.call("kafka_connect", { { "clusterId", id } });
    EXPECT_TRUE(connected.resolved) << connected;
    return id;
}

// Kills a node for the scope, and runs it again at the end unless the test did.
class NodeOutage {
public:
    NodeOutage(ClusterEnv env, int node_id)
        : m_env(std::move(env))
        , m_node(node_id)
        , m_down(kill_node(m_env, m_node) == 0)
    {
    }
    NodeOutage(NodeOutage const&) = delete;
    NodeOutage& operator=(NodeOutage const&) = delete;
    ~NodeOutage()
    {
        if (m_down)
            restart_node(m_env, m_node);
    }

    bool down() const { return m_down; }
    // Runs the node again; true when it serves.
    bool end()
    {
        if (!m_down)
            return false;
        m_down = false;
        return restart_node(m_env, m_node) == 0;
    }

private:
    ClusterEnv m_env;
    int m_node;
    bool m_down;
};

}

// Skips the test without a cluster; else names it `env` and keeps the test
// process's files private.
#define OVREL_REQUIRE_CLUSTER(env)                                                                       \
    auto const env##_found = ::ovrel::test::cluster_env();                                               \
    if (!env##_found)                                                                                    \
        GTEST_SKIP() << "no test cluster: OVREL_CLUSTER_BOOTSTRAP is unset (scripts/kafka-cluster.sh)";  \
    auto const& env = *env##_found;                                                                      \
    ::ovrel::test::use_test_process_environment()
