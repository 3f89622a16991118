/*
 * Reads the broker's endpoints, certificates and credentials from environment variables once per
 * process and lets tests run backend commands against them in this process. OVREL_REQUIRE_BROKER
 * comes first in a test: it fails the test when a variable is missing, then points the
 * configuration directory and the CA file at test values. InProcessBackend then passes a command's
 * name and JSON arguments to run_command and hands back an Answer, while events gather in a
 * recording sink shared with the command context. Names from unique_name keep clusters and topics
 * apart on a broker that several tests share.
 */
#pragma once

// The test broker's environment (scripts/kafka-broker.sh writes it to env.sh)
// and an in-process backend to call against it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../unit/test_support.h"
#include "lib.h"

namespace ovrel::test {

struct BrokerEnv {
    std::string version;
    std::string plaintext;
    std::string sasl_plaintext;
    std::string ssl;
    std::string mtls;
    std::string sasl_ssl;
    std::string ca_path;
    std::string client_cert_path;
    std::string client_key_path;
    std::string client_key_enc_path;
    std::string client_key_password;
    std::string plain_user;
    std::string plain_password;
    std::string scram256_user;
    std::string scram256_password;
    std::string scram512_user;
    std::string scram512_password;
    // Kafka's own cluster id; older env.sh files lack it.
    std::string kafka_cluster_id;
    // Names of the variables that were unset or empty, in reading order. The cluster id is never
    // entered here, so a test that needs it checks it itself.
    std::vector<std::string> missing;

    // atoi stops at the first dot, so "3.9.1" gives 3; an empty version gives 0.
    int major_version() const { return std::atoi(version.c_str()); }
    std::vector<std::string> passwords() const
    {
        // Only the secrets, no user names or paths. None of them is empty once missing is empty.
        return { client_key_password, plain_password, scram256_password, scram512_password };
    }
    std::string missing_text() const
    {
        std::string text = "Kafka broker environment incomplete, unset:";
        for (auto const& name : missing)
            text += " " + name;
        return text
            + ". Start a broker with scripts/kafka-broker.sh start <version> <port-base> <dir> and source <dir>/env.sh.";
    }
};

inline BrokerEnv const& broker_env()
{
    // Filled on the first call and kept for the process, so a variable changed later goes unseen.
    static BrokerEnv const env = [] {
        BrokerEnv env;
        auto read = [&](char const* name, std::string& into) {
            char const* value = std::getenv(name);
            // Empty counts as unset: an empty endpoint or password would otherwise surface later
            // as an obscure connection failure.
            if (value && *value)
                into = value;
            else
                env.missing.push_back(name);
        };
        read("OVREL_KAFKA_VERSION", env.version);
        read("OVREL_KAFKA_PLAINTEXT", env.plaintext);
        read("OVREL_KAFKA_SASL_PLAINTEXT", env.sasl_plaintext);
        read("OVREL_KAFKA_SSL", env.ssl);
        read("OVREL_KAFKA_MTLS", env.mtls);
        read("OVREL_KAFKA_SASL_SSL", env.sasl_ssl);
        read("OVREL_KAFKA_CA_PATH", env.ca_path);
        read("OVREL_KAFKA_CLIENT_CERT_PATH", env.client_cert_path);
        read("OVREL_KAFKA_CLIENT_KEY_PATH", env.client_key_path);
        read("OVREL_KAFKA_CLIENT_KEY_ENC_PATH", env.client_key_enc_path);
        read("OVREL_KAFKA_CLIENT_KEY_PASSWORD", env.client_key_password);
        read("OVREL_KAFKA_PLAIN_USER", env.plain_user);
        read("OVREL_KAFKA_PLAIN_PASSWORD", env.plain_password);
        read("OVREL_KAFKA_SCRAM256_USER", env.scram256_user);
        read("OVREL_KAFKA_SCRAM256_PASSWORD", env.scram256_password);
        read("OVREL_KAFKA_SCRAM512_USER", env.scram512_user);
        read("OVREL_KAFKA_SCRAM512_PASSWORD", env.scram512_password);
        // Read without the helper, so that its absence does not fail every test through missing.
        if (char const* cluster_id = std::getenv("OVREL_KAFKA_CLUSTER_ID"))
            env.kafka_cluster_id = cluster_id;
        return env;
    }();
    return env;
}

// The cluster store of this test process, in a directory of its own. SASL over
// TLS names no CA of its own, so the test CA stands in for the system's.
inline std::filesystem::path const& private_config_home()
{
    static TemporaryDirectory const home;
    return home.path();
}

inline void use_test_process_environment()
{
    // The last argument replaces a value the shell already exported. Repeated calls set the same
    // values.
    setenv("XDG_CONFIG_HOME", private_config_home().c_str(), 1);
    if (!broker_env().ca_path.empty())
        setenv("SSL_CERT_FILE", broker_env().ca_path.c_str(), 1);
}

// ASSERT_TRUE returns from the function it expands in, so this belongs directly in a test body or
// another function returning void. The do/while makes the two steps one statement that ends with a
// semicolon.
#define OVREL_REQUIRE_BROKER()                                                            \
    do {                                                                                  \
        ASSERT_TRUE(::ovrel::test::broker_env().missing.empty())                          \
            << ::ovrel::test::broker_env().missing_text();                                \
        ::ovrel::test::use_test_process_environment();                                    \
    } while (false)

// Names no other test or run uses.
inline std::string unique_name(std::string_view prefix)
{
    static std::atomic<unsigned> counter { 0 };
    static unsigned const run = std::random_device {}();
    std::ostringstream name;
    // With run 0x1a2b, the third name made in the process is "plain-1a2b-2" for the prefix
    // "plain"; the counter is shared by all prefixes. std::dec is needed because std::hex stays
    // set on the stream.
    name << prefix << "-" << std::hex << run << "-" << std::dec << counter++;
    return name.str();
}

struct Answer {
    bool resolved { false };
    nlohmann::json body;
    // The answer as the bridge wrote it, for checks of key order.
    std::string text;

    std::vector<std::string> keys_in_order() const
    {
        std::vector<std::string> keys;
        // body sorts its keys, as nlohmann::json does, so the order is read from text with
        // ordered_json, which keeps it.
        auto const parsed = nlohmann::ordered_json::parse(text);
        for (auto it = parsed.begin(); it != parsed.end(); ++it)
            keys.push_back(it.key());
        return keys;
    }

    // Empty when the answer is no object or has no such key, so a test can compare without
    // checking first.
    std::string code() const { return body.is_object() ? body.value("code", "") : ""; }
    std::string message() const { return body.is_object() ? body.value("message", "") : ""; }
};

inline std::ostream& operator<<(std::ostream& out, Answer const& answer)
{
    return out << (answer.resolved ? "resolved " : "rejected ") << answer.body.dump();
}

// The backend's command table on the calling thread, with every event kept.
class InProcessBackend {
public:
    InProcessBackend()
        : m_sink(std::make_shared<RecordingSink>())
        , m_context {
            .connections = { KafkaConnectionManager::create() },
            .consumers = { consumer::new_consumer_state() },
            .app = AppHandle(m_sink),
        }
    {
    }

    // A consumer's polling task must not outlive the sink it sends to.
    ~InProcessBackend() { consumer::stop_all_and_wait(*m_context.consumers.registry, std::chrono::seconds(10)); }

    Answer call(std::string_view command, nlohmann::json const& args)
    {
        auto answer = run_command(m_context, command, args);
        return Answer { answer.resolved, nlohmann::json::parse(answer.json), answer.json };
    }

    // The payloads of every event of the name so far, in send order.
    std::vector<nlohmann::json> events_named(std::string_view name) const
    {
        std::vector<nlohmann::json> events;
        for (auto const& event : m_sink->events()) {
            if (event.name == name)
                events.push_back(nlohmann::json::parse(event.payload));
        }
        return events;
    }

    std::vector<nlohmann::json> log_events() const { return events_named("kafka-backend-log"); }
    std::size_t event_count() const { return m_sink->events().size(); }
    std::string all_event_text() const
    {
        std::string text;
        for (auto const& event : m_sink->events())
            text += event.name + " " + event.payload + "\n";
        return text;
    }

    KafkaConnectionManager& connections() { return *m_context.connections.connections; }

    // Saves a cluster and answers its id.
    std::string save_cluster(nlohmann::json definition)
    {
        if (!definition.contains("name"))
            definition["name"] = unique_name("cluster");
        auto saved = call("kafka_save_cluster", definition);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(saved.resolved) << saved;
        return saved.body.value("clusterId", "");
    }

    std::string save_plaintext_cluster(bool read_only = false)
    {
        // In these braces a list of string-keyed pairs becomes an object, as authConfig does,
        // while the lone address becomes an array of one.
        return save_cluster({ { "id", unique_name("plain") }, { "bootstrapServers", { broker_env().plaintext } },
            { "authMethod", "NONE" }, { "authConfig", { { "type", "None" } } }, { "readOnly", read_only } });
    }

    // A saved and connected plaintext cluster.
    std::string connect_plaintext_cluster()
    {
        auto cluster_id = save_plaintext_cluster();
        auto connected = call("kafka_connect", { { "clusterId", cluster_id } });
        EXPECT_TRUE(connected.resolved) << connected;
        return cluster_id;
    }

private:
    // Declared before m_context, since members are built in this order and AppHandle takes the
    // sink.
    std::shared_ptr<RecordingSink> m_sink;
    CommandContext m_context;
};

// Every file under the directory, read whole, for checks that no secret was written.
inline std::string text_of_every_file(std::filesystem::path const& directory)
{
    std::string text;
    std::error_code error;
    // With the error code, a directory that cannot be opened gives an empty text instead of an
    // exception.
    for (auto const& entry : std::filesystem::recursive_directory_iterator(directory, error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        text += std::string(std::istreambuf_iterator<char>(file), {});
    }
    return text;
}

}
