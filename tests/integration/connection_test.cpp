// Connecting, testing and probing clusters against the real test broker.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "acl_env.h"
#include "broker_env.h"
#include "topics.h"

using nlohmann::json;
using ovrel::test::Answer;
using ovrel::test::broker_env;
using ovrel::test::InProcessBackend;
using ovrel::test::unique_name;

namespace {

// One way to log in: the listener to use, the method and its configuration as the commands take
// them, and the secrets, which are kept apart from the configuration. An empty optional means that
// the argument is left out of the request.
struct AuthCase {
    char const* name;
    std::string server;
    char const* method;
    json auth_config;
    std::optional<std::string> password;
    std::optional<std::string> key_password;
    // Set on the SASL rows that go to the TLS listener. The SSL rows leave it false, since their
    // method already stands for TLS.
    bool use_tls;
};

// Ten cases: no authentication, the three SASL mechanisms with and without TLS, and SSL with a CA
// only, with a client certificate, and with an encrypted client key. A new method or listener
// belongs here, as the test that uses the table tests, connects and disconnects each row.
std::vector<AuthCase> every_authentication_case()
{
    auto const& env = broker_env();
    // Holds only the user name. The password is passed beside the configuration, so it never
    // becomes part of what is saved.
    auto sasl = [](std::string const& user) { return json { { "type", "Sasl" }, { "username", user } }; };
    return {
        { "none", env.plaintext, "NONE", { { "type", "None" } }, std::nullopt, std::nullopt, false },
        { "sasl plain", env.sasl_plaintext, "SASL_PLAIN", sasl(env.plain_user), env.plain_password, std::nullopt,
            false },
        { "scram sha 256", env.sasl_plaintext, "SASL_SCRAM_256", sasl(env.scram256_user), env.scram256_password,
            std::nullopt, false },
        { "scram sha 512", env.sasl_plaintext, "SASL_SCRAM_512", sasl(env.scram512_user), env.scram512_password,
            std::nullopt, false },
        { "sasl plain over tls", env.sasl_ssl, "SASL_PLAIN", sasl(env.plain_user), env.plain_password, std::nullopt,
            true },
        { "scram sha 256 over tls", env.sasl_ssl, "SASL_SCRAM_256", sasl(env.scram256_user), env.scram256_password,
            std::nullopt, true },
        { "scram sha 512 over tls", env.sasl_ssl, "SASL_SCRAM_512", sasl(env.scram512_user), env.scram512_password,
            std::nullopt, true },
        { "ssl with a ca only", env.ssl, "SSL", { { "type", "Ssl" }, { "caPath", env.ca_path } }, std::nullopt,
            std::nullopt, false },
        { "ssl with a client certificate", env.mtls, "SSL",
            { { "type", "Ssl" }, { "caPath", env.ca_path }, { "certPath", env.client_cert_path },
                { "keyPath", env.client_key_path } },
            std::nullopt, std::nullopt, false },
        { "ssl with an encrypted client key", env.mtls, "SSL",
            { { "type", "Ssl" }, { "caPath", env.ca_path }, { "certPath", env.client_cert_path },
                { "keyPath", env.client_key_enc_path } },
            std::nullopt, env.client_key_password, false },
    };
}

// Adds a password only when there is one. A case without it sends a request that lacks the key,
// not one with a null value.
json with_passwords(json args, std::optional<std::string> const& password, std::optional<std::string> const& key_password)
{
    if (password)
        args["password"] = *password;
    if (key_password)
        args["keyPassword"] = *key_password;
    return args;
}

// Looks for each password of the test broker in the text. The comparison is between positions, so
// a failure prints where the password was found and the name of the place, not the whole text.
void expect_no_password_in(std::string const& text, std::string_view where)
{
    for (auto const& password : broker_env().passwords())
        EXPECT_EQ(text.find(password), std::string::npos) << "a password appears in " << where;
}

// Uses the steady clock, so a change of the system time does not disturb the time limits. Parts of
// a millisecond are cut off.
std::uint64_t milliseconds_since(std::chrono::steady_clock::time_point start)
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Tests and connects with credentials the broker refuses: both fail with the
// reason, long before the metadata time-out.
void expect_refused_at_once(InProcessBackend& backend, std::string const& server, char const* method,
    std::string const& user, std::string const& password, bool use_tls, std::string const& reason)
{
    // The same credentials go two ways: directly into a connection test, and through a saved
    // cluster into a connect. Both have to give the same kind of answer.
    json auth_config { { "type", "Sasl" }, { "username", user } };
    auto start = std::chrono::steady_clock::now();
    auto tested = backend.call("kafka_test_connection",
        { { "bootstrapServers", { server } }, { "authMethod", method }, { "authConfig", auth_config },
            { "password", password }, { "useTls", use_tls } });
    auto test_elapsed = milliseconds_since(start);
    ASSERT_FALSE(tested.resolved) << tested;
    EXPECT_EQ(tested.code(), "CONNECTION_ERROR");
    EXPECT_TRUE(tested.message().starts_with("Failed to fetch metadata: ")) << tested;
    // The broker's own reason must be in the message, not only the general prefix.
    EXPECT_NE(tested.message().find(reason), std::string::npos) << tested;
    // An unreachable server takes at least 9.5 s to fail in this suite, so 3 s separates a
    // passed-on refusal from a wait that ran out.
    EXPECT_LT(test_elapsed, 3'000u) << "the test waited for the time-out, not for the refusal";

    // The cluster is saved without the password, which is given only to the connect call below.
    auto cluster_id = backend.save_cluster({ { "id", unique_name("refused") }, { "bootstrapServers", { server } },
        { "authMethod", method }, { "authConfig", auth_config }, { "useTls", use_tls } });
    // Restarted, so that the connect is timed without the test and the save before it.
    start = std::chrono::steady_clock::now();
    auto connected = backend.call("kafka_connect", { { "clusterId", cluster_id }, { "password", password } });
    auto connect_elapsed = milliseconds_since(start);
    ASSERT_FALSE(connected.resolved) << connected;
    EXPECT_EQ(connected.code(), "CONNECTION_ERROR");
    EXPECT_TRUE(connected.message().starts_with("Failed to fetch metadata: ")) << connected;
    EXPECT_NE(connected.message().find(reason), std::string::npos) << connected;
    EXPECT_LT(connect_elapsed, 3'000u) << "the connect waited for the time-out, not for the refusal";
    // The last event has to be the one of this connect, so nothing else may be called in between.
    EXPECT_EQ(backend.log_events().back()["details"], connected.message());
    // A refused connect must leave no clients registered for the cluster.
    EXPECT_FALSE(backend.connections().is_connected(cluster_id));
    // Looks through both answers. The events and files are searched by the tests that call this
    // helper or check them on their own.
    EXPECT_EQ((tested.body.dump() + connected.body.dump()).find(password), std::string::npos) << "the password is in an answer";
}

}

// Takes each row of the table through the whole life of a connection: test, save, connect, health
// check, list and disconnect. One backend serves all rows, so the search for passwords at the end
// covers the events of every case.
TEST(connection_commands, every_authentication_method_and_listener_tests_and_connects)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    for (auto const& c : every_authentication_case()) {
        SCOPED_TRACE(c.name);
        auto tested = backend.call("kafka_test_connection",
            with_passwords({ { "bootstrapServers", { c.server } }, { "authMethod", c.method },
                               { "authConfig", c.auth_config }, { "useTls", c.use_tls } },
                c.password, c.key_password));
        // Fatal on purpose: when the test of a row fails, the connect after it could tell nothing
        // new.
        ASSERT_TRUE(tested.resolved) << tested;
        EXPECT_EQ(tested.body["success"], true);
        EXPECT_EQ(tested.body["brokerCount"], 1);
        EXPECT_TRUE(tested.body["latencyMs"].is_number_unsigned());
        EXPECT_FALSE(tested.body.contains("error"));
        // The event is read right after its call, because the next command may add another one.
        auto test_event = backend.log_events().back();
        EXPECT_EQ(test_event["message"], "test_connection completed");
        // A connection test works on settings and not on a saved cluster, so its event has no
        // cluster id and names the server instead.
        EXPECT_TRUE(test_event["clusterId"].is_null());
        EXPECT_EQ(test_event["details"], c.server);

        auto cluster_id = backend.save_cluster({ { "id", unique_name("auth") }, { "bootstrapServers", { c.server } },
            { "authMethod", c.method }, { "authConfig", c.auth_config }, { "useTls", c.use_tls } });
        // The passwords are handed over again here, because the saved cluster does not contain
        // them.
        auto connected = backend.call("kafka_connect", with_passwords({ { "clusterId", cluster_id } }, c.password, c.key_password));
        ASSERT_TRUE(connected.resolved) << connected;
        // Compares the whole body, so an additional field fails too. The test broker is a single
        // node with id 1, which is therefore also the controller.
        EXPECT_EQ(connected.body,
            json({ { "success", true }, { "clusterId", cluster_id }, { "brokerCount", 1 }, { "controllerId", 1 } }));
        auto connect_event = backend.log_events().back();
        EXPECT_EQ(connect_event["message"], "connect completed");
        EXPECT_EQ(connect_event["clusterId"], cluster_id);
        EXPECT_EQ(connect_event["details"], "1 brokers");

        // The kept configuration is exactly the built one; the producer's own
        // property is not in it.
        auto config = backend.connections().get_client_config(cluster_id);
        // Has to be checked before the lookups below read the value.
        ASSERT_TRUE(config.has_value());
        EXPECT_EQ(ovrel::connection::find_property(*config, "message.timeout.ms"), std::nullopt);
        // Both sides are optional, so one comparison covers two rules: a password that was given
        // is kept exactly, and where none was given the property is absent.
        EXPECT_EQ(ovrel::connection::find_property(*config, "sasl.password"), c.password);
        EXPECT_EQ(ovrel::connection::find_property(*config, "ssl.key.password"), c.key_password);

        // Counted after the connect, so the comparison below sees only what the health check adds.
        auto events_before = backend.event_count();
        auto health = backend.call("kafka_health_check", { { "clusterId", cluster_id } });
        ASSERT_TRUE(health.resolved) << health;
        EXPECT_EQ(health.body["healthy"], true);
        EXPECT_EQ(health.body["clusterId"], cluster_id);
        EXPECT_EQ(backend.event_count(), events_before) << "a health check reports nothing";

        auto topics = backend.call("kafka_list_topics", { { "clusterId", cluster_id } });
        EXPECT_TRUE(topics.resolved) << topics;

        auto disconnected = backend.call("kafka_disconnect", { { "clusterId", cluster_id } });
        ASSERT_TRUE(disconnected.resolved) << disconnected;
        // The answer carries nothing but the success flag.
        EXPECT_EQ(disconnected.body, json({ { "success", true } }));
        auto disconnect_event = backend.log_events().back();
        EXPECT_EQ(disconnect_event["message"], "disconnect completed");
        EXPECT_TRUE(disconnect_event["details"].is_null());
    }
    // Runs after all rows, over everything the backend reported and everything written below the
    // private configuration directory.
    expect_no_password_in(backend.all_event_text(), "an event");
    expect_no_password_in(ovrel::test::text_of_every_file(ovrel::test::private_config_home()), "a file");
}

// Follows one wrong password through every place it could reach: the answer, the events and the
// files on disk.
TEST(connection_commands, a_wrong_password_fails_and_is_written_nowhere)
{
    OVREL_REQUIRE_BROKER();
    auto const& env = broker_env();
    InProcessBackend backend;
    // The wrong password starts with the right one, so the search for the real passwords further
    // down would also find a leak of this one.
    std::string wrong_password = env.scram256_password + "-wrong";
    auto cluster_id = backend.save_cluster({ { "id", unique_name("wrong") }, { "bootstrapServers", { env.sasl_plaintext } },
        { "authMethod", "SASL_SCRAM_256" }, { "authConfig", { { "type", "Sasl" }, { "username", env.scram256_user } } } });

    auto connected = backend.call("kafka_connect", { { "clusterId", cluster_id }, { "password", wrong_password } });
    ASSERT_FALSE(connected.resolved);
    EXPECT_EQ(connected.code(), "CONNECTION_ERROR");
    EXPECT_TRUE(connected.message().starts_with("Failed to fetch metadata: ")) << connected;
    // Refused credentials read as such, not as an unreachable broker.
    EXPECT_NE(connected.message().find("SASL authentication error"), std::string::npos) << connected;
    auto event = backend.log_events().back();
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["message"], "connect failed");
    EXPECT_EQ(event["details"], connected.message());
    // A failed connect does not count as a connection, even though the cluster itself is saved.
    EXPECT_FALSE(backend.connections().is_connected(cluster_id));

    // The answer, the events and the files are joined into one text, so that both searches cover
    // the same places.
    std::string everything = connected.body.dump() + backend.all_event_text()
        + ovrel::test::text_of_every_file(ovrel::test::private_config_home());
    EXPECT_EQ(everything.find(wrong_password), std::string::npos);
    expect_no_password_in(everything, "an answer, an event or a file");
}

// The broker refuses bad credentials in well under a second; the answer
// follows the refusal instead of waiting for the metadata time-out.
TEST(connection_commands, refused_credentials_fail_at_once_with_the_brokers_reason)
{
    OVREL_REQUIRE_BROKER();
    auto const& env = broker_env();
    struct Case {
        char const* name;
        std::string server;
        char const* method;
        std::string user;
        std::string password;
        bool use_tls;
    };
    // Each row has one thing wrong. The unknown user comes with a password that is valid for
    // somebody else, so the name alone is what the broker refuses.
    std::vector<Case> const cases {
        { "a wrong plain password", env.sasl_plaintext, "SASL_PLAIN", env.plain_user, env.plain_password + "-wrong", false },
        { "a wrong scram password", env.sasl_plaintext, "SASL_SCRAM_256", env.scram256_user, env.scram256_password + "-wrong", false },
        { "an unknown scram user", env.sasl_plaintext, "SASL_SCRAM_512", unique_name("nobody"), env.scram512_password, false },
        { "a wrong scram password over tls", env.sasl_ssl, "SASL_SCRAM_512", env.scram512_user, env.scram512_password + "-wrong", true },
    };
    InProcessBackend backend;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected reason is the same for a wrong password and for an unknown user.
        expect_refused_at_once(backend, c.server, c.method, c.user, c.password, c.use_tls, "SASL authentication error: ");
    }
    expect_no_password_in(backend.all_event_text(), "an event");
}

// The opposite of the refused credentials: no broker answers, so the call keeps trying until its
// time is up, and the message must not blame the login.
TEST(connection_commands, an_unreachable_server_fails_the_test_after_the_metadata_time_out)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    auto start = std::chrono::steady_clock::now();
    // Nothing listens on port 1 of the loopback address.
    auto tested = backend.call("kafka_test_connection",
        { { "bootstrapServers", { "127.0.0.1:1" } }, { "authMethod", "NONE" }, { "authConfig", { { "type", "None" } } } });
    auto elapsed = milliseconds_since(start);
    ASSERT_FALSE(tested.resolved);
    EXPECT_EQ(tested.code(), "CONNECTION_ERROR");
    EXPECT_TRUE(tested.message().starts_with("Failed to fetch metadata: ")) << tested;
    // The first letter is left out so that the word is found whether or not it starts with a
    // capital.
    EXPECT_EQ(tested.message().find("uthentication"), std::string::npos) << tested;
    // The lower limit shows that the call did not give up at the first refused connection, the
    // upper one that it does end. The gap leaves room for a slow machine.
    EXPECT_GE(elapsed, 9'500u);
    EXPECT_LE(elapsed, 15'000u);
    auto events = backend.log_events();
    // The backend is new and has had one call, so a single event is all there may be. It is fatal
    // because the checks below read the first element.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["message"], "test_connection failed");
    EXPECT_TRUE(events[0]["clusterId"].is_null());
    EXPECT_EQ(events[0]["details"], tested.message());
}

// Four mistakes that are found without waiting for a broker: an unknown cluster, two methods with
// the wrong kind of configuration, and a CA file that does not exist.
TEST(connection_commands, failures_before_the_broker_is_asked_are_answered_at_once)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;

    auto unknown = unique_name("unknown");
    auto not_found = backend.call("kafka_connect", { { "clusterId", unknown } });
    EXPECT_EQ(not_found.code(), "NOT_FOUND");
    EXPECT_EQ(not_found.message(), "Cluster not found: " + unknown);
    // The backend is new, so the count is zero only if the failed connect wrote nothing.
    EXPECT_EQ(backend.event_count(), 0u) << "a cluster missing from the store is not reported";

    // Saving accepts the mismatch between method and configuration. It is found only when the
    // cluster is connected.
    auto mismatched = backend.save_cluster({ { "id", unique_name("mismatch") },
        { "bootstrapServers", { broker_env().plaintext } }, { "authMethod", "SASL_SCRAM_512" },
        { "authConfig", { { "type", "None" } } } });
    auto refused = backend.call("kafka_connect", { { "clusterId", mismatched } });
    EXPECT_EQ(refused.code(), "CONNECTION_ERROR");
    EXPECT_EQ(refused.message(),
        "Auth method 'SaslScram512' requires AuthConfig::Sasl with username, but a different config was provided");
    // Guards the calls to back() below, which need at least one event.
    ASSERT_FALSE(backend.log_events().empty());
    EXPECT_EQ(backend.log_events().back()["message"], "connect failed");
    EXPECT_EQ(backend.log_events().back()["clusterId"], mismatched);

    // The mismatch the other way round, an SSL method with a SASL configuration, this time through
    // the connection test.
    auto test_refused = backend.call("kafka_test_connection",
        { { "bootstrapServers", { broker_env().plaintext } }, { "authMethod", "SSL" },
            { "authConfig", { { "type", "Sasl" }, { "username", "u" } } } });
    EXPECT_EQ(test_refused.code(), "CONNECTION_ERROR");
    EXPECT_EQ(test_refused.message(),
        "Auth method 'SSL' requires AuthConfig::Ssl with certificate paths, but a different config was provided");
    EXPECT_EQ(backend.log_events().back()["message"], "test_connection failed");

    auto unreadable_ca = backend.call("kafka_test_connection",
        { { "bootstrapServers", { broker_env().ssl } }, { "authMethod", "SSL" },
            { "authConfig", { { "type", "Ssl" }, { "caPath", "/nonexistent/ca.pem" } } } });
    EXPECT_EQ(unreadable_ca.code(), "CONNECTION_ERROR");
    // The file is read while the client is being built, so the message is about creating the
    // client and not about fetching metadata.
    EXPECT_TRUE(unreadable_ca.message().starts_with("Failed to create consumer: ")) << unreadable_ca;
}

// Shows that new clients are built completely before they replace the registered ones. A connect
// that succeeds swaps them; one that fails while building leaves the old connection in use.
TEST(connection_commands, a_reconnect_replaces_the_connection_and_a_failed_one_keeps_it)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    auto cluster_id = backend.connect_plaintext_cluster();
    // Keeps a handle of its own to the first client, as a command still running during a reconnect
    // would.
    auto first_admin = backend.connections().get_admin_client(cluster_id);
    ASSERT_TRUE(first_admin.has_value());

    auto again = backend.call("kafka_connect", { { "clusterId", cluster_id } });
    ASSERT_TRUE(again.resolved) << again;
    auto second_admin = backend.connections().get_admin_client(cluster_id);
    ASSERT_TRUE(second_admin.has_value());
    // Comparing addresses is sound because both handles are still held: the first client has not
    // been freed, so its address cannot have been used again.
    EXPECT_NE(first_admin.value().get(), second_admin.value().get()) << "the second connect built new clients";
    // A handle cloned before the swap keeps its client usable.
    auto described = ovrel::topics::describe_configs(first_admin.value().get(), RD_KAFKA_RESOURCE_BROKER, "1");
    EXPECT_TRUE(described.has_value()) << described.error();
    // Lets go of the old client, which the test has kept alive past the swap.
    first_admin.value().reset();

    // The same id, now with a CA file that cannot be read: the new clients fail
    // to build and the registered connection stays.
    backend.save_cluster({ { "id", cluster_id }, { "bootstrapServers", { broker_env().ssl } }, { "authMethod", "SSL" },
        { "authConfig", { { "type", "Ssl" }, { "caPath", "/nonexistent/ca.pem" } } } });
    auto failed = backend.call("kafka_connect", { { "clusterId", cluster_id } });
    ASSERT_FALSE(failed.resolved);
    EXPECT_EQ(failed.code(), "CONNECTION_ERROR");
    EXPECT_TRUE(failed.message().starts_with("Failed to create admin client: ")) << failed;
    auto still_admin = backend.connections().get_admin_client(cluster_id);
    ASSERT_TRUE(still_admin.has_value());
    // The same client as before the failed connect, not merely another one that works.
    EXPECT_EQ(still_admin.value().get(), second_admin.value().get());
    // The saved settings now point to the unreadable file, so this listing can succeed only
    // through the connection that was kept.
    auto topics = backend.call("kafka_list_topics", { { "clusterId", cluster_id } });
    EXPECT_TRUE(topics.resolved) << topics;
    auto health = backend.call("kafka_health_check", { { "clusterId", cluster_id } });
    EXPECT_TRUE(health.resolved) << health;
}

// Disconnects twice: the first call removes the connection, the second finds none and still goes
// through the same waiting before it says so.
TEST(connection_commands, disconnect_stops_waits_and_then_the_cluster_is_not_connected)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    auto cluster_id = backend.connect_plaintext_cluster();
    auto disconnected = backend.call("kafka_disconnect", { { "clusterId", cluster_id } });
    ASSERT_TRUE(disconnected.resolved) << disconnected;
    EXPECT_FALSE(backend.connections().is_connected(cluster_id));

    // Goes through a command as well, to show that other commands see the disconnect and not only
    // the registry.
    auto health = backend.call("kafka_health_check", { { "clusterId", cluster_id } });
    EXPECT_EQ(health.code(), "CONNECTION_ERROR");
    EXPECT_EQ(health.message(), "Cluster not connected: " + cluster_id);

    auto start = std::chrono::steady_clock::now();
    auto again = backend.call("kafka_disconnect", { { "clusterId", cluster_id } });
    // The wait happens although the cluster has no connection, because that is looked up only
    // afterwards.
    EXPECT_GE(milliseconds_since(start), 100u) << "consumers are stopped and awaited before the registry is asked";
    EXPECT_EQ(again.code(), "CONNECTION_ERROR");
    EXPECT_EQ(again.message(), "Cluster not connected: " + cluster_id);
    auto event = backend.log_events().back();
    EXPECT_EQ(event["message"], "disconnect failed");
    EXPECT_EQ(event["clusterId"], cluster_id);
    EXPECT_EQ(event["details"], again.message());
    // The duration in the event includes the wait.
    EXPECT_GE(event["durationMs"].get<std::uint64_t>(), 100u);
}

// A table of commands with the code each one answers when the cluster is saved but not connected.
// The message is the same for all of them; the code and whether an event is written differ from
// command to command and are fixed here one by one.
TEST(connection_commands, every_command_on_a_cluster_without_connection_answers_its_code)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    // Saved but never connected, so the commands find the cluster in the store and fail on the
    // missing connection.
    auto cluster_id = backend.save_plaintext_cluster();
    auto const not_connected = "Cluster not connected: " + cluster_id;
    struct Case {
        char const* command;
        json args;
        char const* code;
        char const* logged_operation; // nullptr: no event
    };
    json id = { { "clusterId", cluster_id } };
    // Adds the cluster id to the other arguments of a command, so the rows show only what is
    // special to them.
    auto with = [&](json extra) {
        extra["clusterId"] = cluster_id;
        return extra;
    };
    // The rows follow no single pattern: topic details answer TOPIC_ERROR and write an event,
    // topic configuration answers NOT_CONNECTED and writes none, and the health check answers
    // CONNECTION_ERROR without an event. A new command needs its own row.
    std::vector<Case> cases {
        { "kafka_health_check", id, "CONNECTION_ERROR", nullptr },
        { "kafka_disconnect", id, "CONNECTION_ERROR", "disconnect" },
        { "kafka_list_topics", id, "CONNECTION_ERROR", "list_topics" },
        { "kafka_get_topic_details", with({ { "topicName", "t" } }), "TOPIC_ERROR", "get_topic_details" },
        { "kafka_get_topic_config", with({ { "topicName", "t" } }), "NOT_CONNECTED", nullptr },
        { "kafka_update_topic_config",
            with({ { "topicName", "t" }, { "configKey", "retention.ms" }, { "configValue", "1" } }), "NOT_CONNECTED",
            nullptr },
        { "kafka_create_topic", with({ { "topicName", "t" }, { "numPartitions", 1 }, { "replicationFactor", 1 } }),
            "NOT_CONNECTED", nullptr },
        { "kafka_delete_topic", with({ { "topicName", "t" } }), "NOT_CONNECTED", nullptr },
        { "kafka_list_brokers", id, "CONNECTION_ERROR", "list_brokers" },
        { "kafka_get_cluster_info", id, "CONNECTION_ERROR", "get_cluster_info" },
        { "kafka_get_broker_config", with({ { "brokerId", 1 } }), "NOT_CONNECTED", nullptr },
        { "kafka_get_broker_version", with({ { "brokerId", 1 } }), "NOT_CONNECTED", nullptr },
        { "kafka_list_consumer_groups", id, "CONNECTION_ERROR", "list_consumer_groups" },
        { "kafka_get_consumer_group_details", with({ { "groupId", "g" } }), "CONNECTION_ERROR",
            "get_consumer_group_details" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.command);
        // Taken anew for each row, as the rows before it may have added events.
        auto events_before = backend.event_count();
        auto answer = backend.call(c.command, c.args);
        ASSERT_FALSE(answer.resolved) << answer;
        EXPECT_EQ(answer.code(), c.code);
        EXPECT_EQ(answer.message(), not_connected);
        if (!c.logged_operation) {
            // For these commands silence is part of the contract, so an additional event fails the
            // row.
            EXPECT_EQ(backend.event_count(), events_before);
            continue;
        }
        // Fatal, because without exactly one new event the checks below would read the event of an
        // earlier row.
        ASSERT_EQ(backend.event_count(), events_before + 1);
        auto event = backend.log_events().back();
        EXPECT_EQ(event["level"], "error");
        EXPECT_EQ(event["message"], std::string(c.logged_operation) + " failed");
        EXPECT_EQ(event["clusterId"], cluster_id);
        EXPECT_EQ(event["details"], not_connected);
    }
}

// Tries the same three changes before and after connecting, and both times expects the read-only
// answer. Reading commands have to work as usual.
TEST(connection_commands, a_read_only_cluster_connects_but_refuses_changes_before_asking_the_broker)
{
    OVREL_REQUIRE_BROKER();
    InProcessBackend backend;
    // The argument true saves the cluster as read-only.
    auto read_only = backend.save_plaintext_cluster(true);
    auto topic = unique_name("read-only-topic");
    struct Case {
        char const* command;
        json args;
    };
    std::vector<Case> changes {
        { "kafka_create_topic",
            { { "clusterId", read_only }, { "topicName", topic }, { "numPartitions", 1 }, { "replicationFactor", 1 } } },
        { "kafka_update_topic_config",
            { { "clusterId", read_only }, { "topicName", topic }, { "configKey", "retention.ms" },
                { "configValue", "1000" } } },
        { "kafka_delete_topic", { { "clusterId", read_only }, { "topicName", topic } } },
    };
    // Each change must be refused with the same code and without an event, whatever the state of
    // the connection.
    auto refuse_all = [&] {
        for (auto const& c : changes) {
            SCOPED_TRACE(c.command);
            auto events_before = backend.event_count();
            auto answer = backend.call(c.command, c.args);
            EXPECT_EQ(answer.code(), "READ_ONLY");
            EXPECT_EQ(answer.message(), "Cluster is in read-only mode: " + read_only);
            EXPECT_EQ(backend.event_count(), events_before);
        }
    };
    // The cluster is not connected yet. The answer is still READ_ONLY and not NOT_CONNECTED, which
    // shows that the read-only check comes before the look at the connection.
    refuse_all();

    auto connected = backend.call("kafka_connect", { { "clusterId", read_only } });
    ASSERT_TRUE(connected.resolved) << connected;
    auto health = backend.call("kafka_health_check", { { "clusterId", read_only } });
    EXPECT_TRUE(health.resolved) << health;
    // Now a connection exists that could carry out the changes, so the refusal can come only from
    // the read-only setting.
    refuse_all();
    auto topics = backend.call("kafka_list_topics", { { "clusterId", read_only } });
    ASSERT_TRUE(topics.resolved) << topics;
    // The broker's own list is the proof that the creation was stopped before it got there.
    for (auto const& listed : topics.body["topics"])
        EXPECT_NE(listed["name"], topic) << "the refused creation reached the broker";

    // A cluster missing from the store is reported as such before the connection is looked at.
    auto missing = unique_name("missing");
    // Deletes in a cluster that was never saved, so there is no read-only setting to find either.
    auto unknown = backend.call("kafka_delete_topic", { { "clusterId", missing }, { "topicName", topic } });
    EXPECT_EQ(unknown.code(), "NOT_FOUND");
    EXPECT_EQ(unknown.message(), "Cluster not found: " + missing);
}

// Runs the headless program as a process of its own, writes requests to its input one line at a
// time and reads the answers from a file. Everything it writes lands in one temporary directory,
// which is searched for the password at the end.
TEST(connection_commands, the_headless_driver_connects_with_scram_over_tls_and_writes_no_password)
{
    OVREL_REQUIRE_BROKER();
    auto const& env = broker_env();
    ovrel::test::TemporaryDirectory home;
    auto cluster_id = unique_name("headless");
    // The ids count from 1 in the order of sending, so the answer to id n is found at index n - 1.
    // Only the connect request contains the password.
    std::vector<json> requests {
        { { "id", 1 }, { "cmd", "kafka_save_cluster" },
            { "args",
                { { "id", cluster_id }, { "name", "headless" }, { "bootstrapServers", { env.sasl_ssl } },
                    { "authMethod", "SASL_SCRAM_512" },
                    { "authConfig", { { "type", "Sasl" }, { "username", env.scram512_user } } }, { "useTls", true } } } },
        { { "id", 2 }, { "cmd", "kafka_connect" },
            { "args", { { "clusterId", cluster_id }, { "password", env.scram512_password } } } },
        { { "id", 3 }, { "cmd", "kafka_list_brokers" }, { "args", { { "clusterId", cluster_id } } } },
        { { "id", 4 }, { "cmd", "kafka_disconnect" }, { "args", { { "clusterId", cluster_id } } } },
    };
    // Each request waits for the answer of the one before it.
    auto output = home.path() / "output.jsonl";
    // The error output gets a file in the same directory, so the search for the password covers it
    // too.
    auto errors = home.path() / "errors.txt";
    // The configuration directory is moved into the temporary home, so the program's cluster store
    // lands there. The saved SASL configuration names no CA, so SSL_CERT_FILE makes the test CA
    // the default one. The paths stand in single quotes for the shell and must not contain such a
    // quote themselves.
    std::string command = "XDG_CONFIG_HOME='" + (home.path() / "config").string() + "' SSL_CERT_FILE='" + env.ca_path
        + "' '" OVREL_HEADLESS_PATH "' > '" + output.string() + "' 2> '" + errors.string() + "'";
    // A pipe from popen goes one way only. This one is the program's input, which is why its
    // output has to go through a file.
    FILE* driver = popen(command.c_str(), "w");
    ASSERT_NE(driver, nullptr);
    std::vector<json> answers;
    // Reads the output file from the start every 20 ms until a line with the id appears. After 20
    // s it returns null, which has no "ok" and so fails the assertion in the loop below.
    auto wait_for_answer = [&](int id) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream file(output);
            for (std::string line; std::getline(file, line);) {
                // Parses without exceptions. A line that is only half written gives a discarded
                // value, is skipped, and is read again in the next round.
                auto parsed = json::parse(line, nullptr, false);
                // Lines without an id, or with another one, are not the answer waited for and are
                // passed over.
                if (parsed.is_object() && parsed.contains("id") && parsed["id"] == id)
                    return parsed;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return json();
    };
    for (auto const& request : requests) {
        std::fputs((request.dump() + "\n").c_str(), driver);
        // Without the flush the request would stay in the buffer of this process, and the wait for
        // its answer would run out.
        std::fflush(driver);
        answers.push_back(wait_for_answer(request["id"].get<int>()));
        ASSERT_TRUE(answers.back().contains("ok")) << request.dump() << " -> " << answers.back().dump();
    }
    // Closes the program's input, which is its sign to end, and waits for it to exit. Zero means
    // that it ended normally with exit code 0.
    EXPECT_EQ(pclose(driver), 0);

    EXPECT_EQ(answers[1]["ok"]["brokerCount"], 1);
    EXPECT_EQ(answers[2]["ok"]["brokers"].size(), 1u);
    EXPECT_EQ(answers[2]["ok"]["brokers"][0]["isController"], true);
    EXPECT_EQ(answers[3]["ok"], json({ { "success", true } }));
    auto everything = ovrel::test::text_of_every_file(home.path());
    // Shows that the search really sees what the program wrote. Without it an empty directory
    // would pass the password check below.
    EXPECT_NE(everything.find("connect completed"), std::string::npos);
    EXPECT_EQ(everything.find(env.scram512_password), std::string::npos)
        << "the password reached the driver's output, its errors or the cluster store";
}

// Sends commands through the dispatcher without waiting for each answer, first three connects to
// the same cluster and then twelve reads, and expects every one of them to resolve.
TEST(connection_commands, concurrent_calls_through_the_dispatcher_share_one_connection)
{
    OVREL_REQUIRE_BROKER();
    // Used only to save the cluster. The second backend, created below, is the one that runs the
    // commands and finds the cluster by its id.
    InProcessBackend store;
    auto cluster_id = store.save_plaintext_cluster();
    auto backend = ovrel::Backend::create(std::make_shared<ovrel::test::RecordingSink>());
    std::mutex mutex;
    std::vector<std::pair<std::string, ovrel::CommandAnswer>> answers;
    auto dispatch = [&](std::string const& command, json args) {
        // The callback may run after this lambda has returned and on another thread. It therefore
        // keeps its own copy of the command name and takes the lock before it adds to the shared
        // list.
        ASSERT_TRUE(backend->dispatch_command(command, std::move(args), [&, command](ovrel::CommandAnswer answer) {
            std::lock_guard lock(mutex);
            answers.emplace_back(command, std::move(answer));
        }));
    };

    // Every connect builds clients of its own; whichever registers last stays.
    for (int i = 0; i < 3; ++i)
        dispatch("kafka_connect", { { "clusterId", cluster_id } });
    // Without this wait a read could run before the first connect has registered, and would fail
    // as not connected.
    backend->wait_idle();
    for (int i = 0; i < 3; ++i) {
        dispatch("kafka_list_topics", { { "clusterId", cluster_id } });
        dispatch("kafka_health_check", { { "clusterId", cluster_id } });
        dispatch("kafka_get_cluster_info", { { "clusterId", cluster_id } });
        dispatch("kafka_list_consumer_groups", { { "clusterId", cluster_id } });
    }
    backend->wait_idle();
    // 3 connects and 3 rounds of 4 reads make 3 + 12 = 15. After wait_idle no callback is left to
    // run, so the list is read without the lock.
    ASSERT_EQ(answers.size(), 15u);
    for (auto const& [command, answer] : answers)
        EXPECT_TRUE(answer.resolved) << command << ": " << answer.json;
    // Three connects at the same time must still leave the cluster connected.
    EXPECT_TRUE(backend->context().connections.connections->is_connected(cluster_id));
}

// Runs the same check for refused logins against the broker with access control, and adds a
// failure of another kind: a login mechanism that this broker does not offer.
TEST(AclConnection, refused_credentials_and_a_mechanism_the_broker_lacks_fail_at_once_with_the_reason)
{
    OVREL_REQUIRE_ACL_BROKER(env);
    struct Case {
        char const* name;
        char const* method;
        std::string user;
        std::string password;
        char const* reason;
    };
    // In the last row the name and password are right and only the mechanism is wrong. The broker
    // turns it down at the handshake, before it looks at the password, so the expected reason is a
    // different one.
    std::vector<Case> const cases {
        { "a wrong password", "SASL_SCRAM_512", env.reader.name, env.reader.password + "-wrong", "SASL authentication error: " },
        { "an unknown user", "SASL_SCRAM_512", unique_name("nobody"), env.reader.password, "SASL authentication error: " },
        { "a mechanism the broker does not enable", "SASL_SCRAM_256", env.reader.name, env.reader.password,
            "SASL SCRAM-SHA-256 mechanism handshake failed: " },
    };
    InProcessBackend backend;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The reason is passed per row, and TLS is off because this listener is used without it.
        expect_refused_at_once(backend, env.sasl, c.method, c.user, c.password, false, c.reason);
    }
}
