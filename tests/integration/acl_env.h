#pragma once

// The test broker with ACLs (scripts/kafka-broker.sh start-acl writes its
// env.sh): SCRAM-SHA-512 users of partial rights. Unset, the tests that need
// it skip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "broker_env.h"

namespace ovrel::test {

struct AclUser {
    std::string name;
    std::string password;
};

struct AclEnv {
    std::string version;
    // SASL_PLAINTEXT and SASL_SSL listeners (host:port), both SCRAM-SHA-512.
    std::string sasl;
    std::string sasl_ssl;
    // The CA of the SASL_SSL listener's certificate.
    std::string ca;
    // A super user.
    AclUser admin;
    // Describe and Read on topics and groups named team-a.*.
    AclUser reader;
    // The reader's rights, and Write and Create on team-a.* topics.
    AclUser writer;
    // Describe on every topic, group and the cluster; no Read, no DescribeConfigs.
    AclUser viewer;
    std::string dir;

    int major_version() const { return std::atoi(version.c_str()); }
};

inline std::optional<AclEnv> acl_env()
{
    auto read = [](char const* name) {
        char const* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    AclEnv env;
    env.sasl = read("OVREL_ACL_SASL");
    if (env.sasl.empty())
        return std::nullopt;
    env.version = read("OVREL_ACL_VERSION");
    env.sasl_ssl = read("OVREL_ACL_SASL_SSL");
    env.ca = read("OVREL_ACL_CA");
    env.admin = { read("OVREL_ACL_ADMIN_USER"), read("OVREL_ACL_ADMIN_PASSWORD") };
    env.reader = { read("OVREL_ACL_READER_USER"), read("OVREL_ACL_READER_PASSWORD") };
    env.writer = { read("OVREL_ACL_WRITER_USER"), read("OVREL_ACL_WRITER_PASSWORD") };
    env.viewer = { read("OVREL_ACL_VIEWER_USER"), read("OVREL_ACL_VIEWER_PASSWORD") };
    env.dir = read("OVREL_ACL_DIR");
    return env;
}

// A saved cluster definition for the user on the SASL_PLAINTEXT listener
// (over TLS on the SASL_SSL one); the password goes with kafka_connect.
inline nlohmann::json acl_cluster(AclEnv const& env, AclUser const& user, bool use_tls = false)
{
    return { { "id", unique_name("acl-" + user.name) }, { "bootstrapServers", { use_tls ? env.sasl_ssl : env.sasl } },
        { "authMethod", "SASL_SCRAM_512" }, { "authConfig", { { "type", "Sasl" }, { "username", user.name } } },
        { "useTls", use_tls } };
}

}

// Skips the test without the broker with ACLs; else names it `env`, keeps the
// test process's files private and trusts the broker's CA as the system's.
#define OVREL_REQUIRE_ACL_BROKER(env)                                                                          \
    auto const env##_found = ::ovrel::test::acl_env();                                                         \
    if (!env##_found)                                                                                          \
        GTEST_SKIP() << "no broker with ACLs: OVREL_ACL_SASL is unset (scripts/kafka-broker.sh start-acl)";    \
    auto const& env = *env##_found;                                                                            \
    ::ovrel::test::use_test_process_environment();                                                             \
    setenv("SSL_CERT_FILE", env.ca.c_str(), 1)
