// The broker with ACLs through the backend: each user sees the topics its
// rights cover, and the SASL_SSL listener serves as the plain one does.

#include "acl_env.h"

#include <set>

using ovrel::test::acl_cluster;
using ovrel::test::AclUser;
using ovrel::test::InProcessBackend;

namespace {

// Saves and connects the cluster, then collects the topic names from the listing. The checks are
// EXPECT because gtest's ASSERT needs a function returning void; after a failed call the test goes
// on and the trace names the case.
std::set<std::string> listed_topics(InProcessBackend& backend, nlohmann::json const& cluster, AclUser const& user)
{
    auto cluster_id = backend.save_cluster(cluster);
    auto connected = backend.call("kafka_connect", { { "clusterId", cluster_id }, { "password", user.password } });
    EXPECT_TRUE(connected.resolved) << connected;
    auto listed = backend.call("kafka_list_topics", { { "clusterId", cluster_id } });
    EXPECT_TRUE(listed.resolved) << listed;
    std::set<std::string> names;
    for (auto const& topic : listed.body["topics"])
        names.insert(topic["name"].get<std::string>());
    return names;
}

}

TEST(AclSmoke, each_user_lists_the_topics_its_rights_cover)
{
    OVREL_REQUIRE_ACL_BROKER(env);
    struct Case {
        char const* name;
        AclUser user;
        bool use_tls;
        bool sees_team_b;
    };
    // The second reader case differs from the first only in its listener, so a failure there alone
    // points at TLS.
    for (auto const& c : { Case { "reader", env.reader, false, false }, Case { "reader over tls", env.reader, true, false },
             Case { "viewer", env.viewer, false, true }, Case { "admin", env.admin, false, true } }) {
        SCOPED_TRACE(c.name);
        // A new backend for each case, so no connection of the previous user is left to answer for
        // this one.
        InProcessBackend backend;
        auto topics = listed_topics(backend, acl_cluster(env, c.user, c.use_tls), c.user);
        EXPECT_TRUE(topics.contains("team-a.orders"));
        // Checks absence as well as presence: for the reader sees_team_b is false, so a listing
        // that shows team-b.payments fails.
        EXPECT_EQ(topics.contains("team-b.payments"), c.sees_team_b);
    }
}
