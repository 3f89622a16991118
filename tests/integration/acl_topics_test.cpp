// Topic and broker configuration and topic details as users with partial
// rights see them, on the broker with an authorizer.

#include "acl_env.h"

using nlohmann::json;
using ovrel::test::Answer;
using ovrel::test::InProcessBackend;
using ovrel::test::unique_name;

namespace {

// A SCRAM-SHA-512 connection as the user.
std::string connect_as(InProcessBackend& backend, ovrel::test::AclEnv const& env, ovrel::test::AclUser const& user)
{
    // The saved definition carries the user name but no password, so the password is passed to
    // kafka_connect below.
    auto id = backend.save_cluster(ovrel::test::acl_cluster(env, user));
    auto connected = backend.call("kafka_connect", { { "clusterId", id }, { "password", user.password } });
    EXPECT_TRUE(connected.resolved) << user.name << ": " << connected;
    return id;
}

// Passes only for an AUTH_ERROR whose message starts with the command's own prefix and also
// carries the broker's authorization text, so a timeout or a lost connection does not count as a
// refusal.
void expect_refused(Answer const& answer, std::string const& prefix)
{
    EXPECT_FALSE(answer.resolved) << answer;
    EXPECT_EQ(answer.code(), "AUTH_ERROR") << answer;
    EXPECT_TRUE(answer.message().starts_with(prefix)) << answer;
    EXPECT_NE(answer.message().find("authorization failed"), std::string::npos) << "the broker's reason: " << answer;
}

}

TEST(AclTopics, configuration_without_describe_configs_is_refused_with_the_broker_s_reason)
{
    // Comes first because it declares env, skips the test without a broker, and sets the
    // certificate file before a backend exists.
    OVREL_REQUIRE_ACL_BROKER(env);
    InProcessBackend backend;
    auto viewer = connect_as(backend, env, env.viewer);
    expect_refused(backend.call("kafka_get_topic_config", { { "clusterId", viewer }, { "topicName", "team-a.orders" } }),
        "Failed to get config: ");
    expect_refused(backend.call("kafka_get_broker_config", { { "clusterId", viewer }, { "brokerId", 1 } }),
        "Failed to get broker config: ");
    // The version request is expected to fail with the same prefix as the broker configuration
    // request.
    expect_refused(backend.call("kafka_get_broker_version", { { "clusterId", viewer }, { "brokerId", 1 } }),
        "Failed to get broker config: ");

    // The viewer may still describe the topic; its configuration is what is missing.
    auto details = backend.call("kafka_get_topic_details", { { "clusterId", viewer }, { "topicName", "team-a.orders" } });
    // ASSERT, because the body is only worth reading when the call resolved.
    ASSERT_TRUE(details.resolved) << details;
    EXPECT_EQ(details.body["partitionCount"], 3);
}

TEST(AclTopics, details_of_a_topic_the_user_may_not_describe_are_refused_and_a_missing_topic_is_not_found)
{
    OVREL_REQUIRE_ACL_BROKER(env);
    InProcessBackend backend;
    auto reader = connect_as(backend, env, env.reader);
    // This topic exists, as the admin's listing shows, yet the reader must get a refusal and not
    // NOT_FOUND.
    expect_refused(backend.call("kafka_get_topic_details", { { "clusterId", reader }, { "topicName", "team-b.payments" } }),
        "Failed to fetch topic metadata: ");

    auto own = backend.call("kafka_get_topic_details", { { "clusterId", reader }, { "topicName", "team-a.orders" } });
    ASSERT_TRUE(own.resolved) << own;
    // Sums latest minus earliest offset over the partitions, so a partition running from 5 to 25
    // adds 20. The total must be 50 however the messages are spread.
    std::int64_t messages = 0;
    for (auto const& p : own.body["partitions"])
        messages += p["latestOffset"].get<std::int64_t>() - p["earliestOffset"].get<std::int64_t>();
    EXPECT_EQ(messages, 50);

    // The super user is needed here: a user without the rights would get an authorization error,
    // which hides whether the topic exists.
    auto admin = connect_as(backend, env, env.admin);
    // A unique name, so that no topic left by another run can match it.
    auto missing = unique_name("team-a.missing");
    auto config = backend.call("kafka_get_topic_config", { { "clusterId", admin }, { "topicName", missing } });
    EXPECT_EQ(config.code(), "NOT_FOUND") << config;
    EXPECT_EQ(config.message(), "Topic not found: " + missing);
}
