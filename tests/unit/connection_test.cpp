/*
 * Checks how cluster settings turn into an ordered list of client properties, and how librdkafka
 * clients and the connection registry behave with no broker at hand. The first tests compare
 * complete property lists or exact error texts. The client tests build such a list, in two cases
 * change it with set_property, and pass it to create_client, testing for success before they use a
 * value. The registry tests cover an id that was never connected and connects that fail.
 */
#include <gtest/gtest.h>

#include "connection.h"

using ovrel::AuthConfig;
using ovrel::AuthConfigNone;
using ovrel::AuthConfigSasl;
using ovrel::AuthConfigSsl;
using ovrel::AuthMethod;
using ovrel::ClientConfig;

namespace {

// Takes the list by value, so the three shared properties are appended to a copy and the result
// can be used directly as an expected value. They must stay last and in this order because whole
// lists are compared: a head of two properties becomes a list of five.
ClientConfig with_fixed_tail(ClientConfig head)
{
    head.emplace_back("client.id", "marlith-ovrel");
    head.emplace_back("socket.timeout.ms", "10000");
    head.emplace_back("request.timeout.ms", "10000");
    return head;
}

// One row of the table: the arguments of build_client_config in call order, then the list it
// should give. Rows are filled by position, so moving a member means reordering the rows. An
// absent password and an empty one are different inputs, which is why both passwords are optional.
struct ConfigCase {
    char const* name;
    std::vector<std::string> servers;
    AuthMethod method;
    AuthConfig auth_config;
    std::optional<std::string> password;
    std::optional<std::string> key_password;
    bool use_tls;
    ClientConfig expected;
};

}

TEST(client_config, builds_the_properties_of_each_method_in_order)
{
    // The TLS flag chooses between SASL_PLAINTEXT and SASL_SSL, while the None and Ssl rows show
    // it leaves their protocol alone. An absent password leaves its property out, but an empty one
    // is written as empty text. Servers are joined by a bare comma: "a:1", " b:2" and "" give
    // "a:1, b:2,", where the space belongs to the second entry and the last comma precedes the
    // empty third.
    std::vector<ConfigCase> cases {
        { "none ignores the tls flag and both passwords", { "a:9092" }, AuthMethod::None, AuthConfigNone {}, "pw", "kpw",
            true, with_fixed_tail({ { "bootstrap.servers", "a:9092" }, { "security.protocol", "PLAINTEXT" } }) },
        { "sasl plain without tls", { "a:9092" }, AuthMethod::SaslPlain, AuthConfigSasl { "alice" }, "secret",
            std::nullopt, false,
            with_fixed_tail({ { "bootstrap.servers", "a:9092" }, { "security.protocol", "SASL_PLAINTEXT" },
                { "sasl.mechanism", "PLAIN" }, { "sasl.username", "alice" }, { "sasl.password", "secret" } }) },
        { "scram 256 with tls ignores the key password", { "a:9093" }, AuthMethod::SaslScram256,
            AuthConfigSasl { "bob" }, "pw", "kpw", true,
            with_fixed_tail({ { "bootstrap.servers", "a:9093" }, { "security.protocol", "SASL_SSL" },
                { "sasl.mechanism", "SCRAM-SHA-256" }, { "sasl.username", "bob" }, { "sasl.password", "pw" } }) },
        { "scram 512 without a password sets no password", { "a:9093" }, AuthMethod::SaslScram512,
            AuthConfigSasl { " carol " }, std::nullopt, std::nullopt, false,
            with_fixed_tail({ { "bootstrap.servers", "a:9093" }, { "security.protocol", "SASL_PLAINTEXT" },
                { "sasl.mechanism", "SCRAM-SHA-512" }, { "sasl.username", " carol " } }) },
        { "scram 512 with an empty password sets the empty text", { "a:9093" }, AuthMethod::SaslScram512,
            AuthConfigSasl { "carol" }, "", std::nullopt, false,
            with_fixed_tail({ { "bootstrap.servers", "a:9093" }, { "security.protocol", "SASL_PLAINTEXT" },
                { "sasl.mechanism", "SCRAM-SHA-512" }, { "sasl.username", "carol" }, { "sasl.password", "" } }) },
        { "ssl with only a ca", { "a:9094" }, AuthMethod::Ssl, AuthConfigSsl { "/ca.pem", std::nullopt, std::nullopt },
            "ignored", std::nullopt, false,
            with_fixed_tail({ { "bootstrap.servers", "a:9094" }, { "security.protocol", "SSL" },
                { "ssl.ca.location", "/ca.pem" } }) },
        { "ssl with every path and a key password, tls flag false", { "a:9094" }, AuthMethod::Ssl,
            AuthConfigSsl { "/ca.pem", "/c.pem", "/c.key" }, std::nullopt, "kpw", false,
            with_fixed_tail({ { "bootstrap.servers", "a:9094" }, { "security.protocol", "SSL" },
                { "ssl.ca.location", "/ca.pem" }, { "ssl.certificate.location", "/c.pem" },
                { "ssl.key.location", "/c.key" }, { "ssl.key.password", "kpw" } }) },
        { "ssl with an empty key password and no ca", { "a:9094" }, AuthMethod::Ssl,
            AuthConfigSsl { std::nullopt, "/c.pem", "/c.key" }, std::nullopt, "", true,
            with_fixed_tail({ { "bootstrap.servers", "a:9094" }, { "security.protocol", "SSL" },
                { "ssl.certificate.location", "/c.pem" }, { "ssl.key.location", "/c.key" },
                { "ssl.key.password", "" } }) },
        { "servers are joined as given, spaces kept", { "a:1", " b:2", "" }, AuthMethod::None, AuthConfigNone {},
            std::nullopt, std::nullopt, false,
            with_fixed_tail({ { "bootstrap.servers", "a:1, b:2," }, { "security.protocol", "PLAINTEXT" } }) },
        { "an empty server list gives the empty text", {}, AuthMethod::None, AuthConfigNone {}, std::nullopt,
            std::nullopt, false,
            with_fixed_tail({ { "bootstrap.servers", "" }, { "security.protocol", "PLAINTEXT" } }) },
    };
    for (auto const& c : cases) {
        auto config = ovrel::connection::build_client_config(
            c.servers, c.method, c.auth_config, c.password, c.key_password, c.use_tls);
        // The assertion ends the test on an error because the next line needs a value. The text
        // after it is evaluated only on failure, so error() is read only when there is one.
        ASSERT_TRUE(config.has_value()) << c.name << ": " << config.error();
        EXPECT_EQ(config.value(), c.expected) << c.name;
    }
}

TEST(client_config, refuses_a_method_whose_settings_are_of_another_variant)
{
    struct Case {
        AuthMethod method;
        AuthConfig auth_config;
        std::string expected;
    };
    std::string const none_text = "Auth method 'None' requires AuthConfig::None, but a different config was provided";
    std::string const ssl_text
        = "Auth method 'SSL' requires AuthConfig::Ssl with certificate paths, but a different config was provided";
    // The message carries the method's name as spelled in the enum, such as SaslScram256, not the
    // mechanism name SCRAM-SHA-256 that goes into the properties.
    auto sasl_text = [](char const* name) {
        return "Auth method '" + std::string(name)
            + "' requires AuthConfig::Sasl with username, but a different config was provided";
    };
    // What counts is which variant is held, not its contents: an AuthConfigSsl with no paths is
    // still refused for None. None and Ssl meet both wrong variants, each SASL method one of them.
    std::vector<Case> cases {
        { AuthMethod::None, AuthConfigSsl {}, none_text },
        { AuthMethod::None, AuthConfigSasl { "u" }, none_text },
        { AuthMethod::SaslPlain, AuthConfigNone {}, sasl_text("SaslPlain") },
        { AuthMethod::SaslScram256, AuthConfigSsl {}, sasl_text("SaslScram256") },
        { AuthMethod::SaslScram512, AuthConfigNone {}, sasl_text("SaslScram512") },
        { AuthMethod::Ssl, AuthConfigSasl { "u" }, ssl_text },
        { AuthMethod::Ssl, AuthConfigNone {}, ssl_text },
    };
    for (auto const& c : cases) {
        // Both passwords are supplied, so a refusal cannot be put down to a missing one.
        auto config = ovrel::connection::build_client_config({ "a:1" }, c.method, c.auth_config, "pw", "kpw", true);
        ASSERT_FALSE(config.has_value()) << c.expected;
        EXPECT_EQ(config.error(), c.expected);
    }
}

TEST(client_config, setting_a_property_again_replaces_it_in_place)
{
    ClientConfig config { { "a", "1" }, { "b", "2" } };
    ovrel::connection::set_property(config, "a", "3");
    ovrel::connection::set_property(config, "c", "4");
    // Order is part of the comparison: "a" keeps its first place with the new value, and the
    // unknown "c" goes to the end. The extra parentheses keep the macro from splitting its
    // argument at the commas inside the braces.
    EXPECT_EQ(config, (ClientConfig { { "a", "3" }, { "b", "2" }, { "c", "4" } }));
    EXPECT_EQ(ovrel::connection::find_property(config, "b"), "2");
    EXPECT_EQ(ovrel::connection::find_property(config, "d"), std::nullopt);
}

TEST(kafka_client, a_property_librdkafka_refuses_fails_when_the_client_is_created)
{
    auto config = ovrel::connection::build_client_config(
        { "127.0.0.1:1" }, AuthMethod::None, AuthConfigNone {}, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(config.has_value());
    // set_property takes the unknown name without complaint; the refusal comes only from
    // create_client.
    ovrel::connection::set_property(config.value(), "no.such.property", "1");
    auto client = ovrel::connection::create_client(ovrel::ClientKind::MetadataConsumer, config.value());
    ASSERT_FALSE(client.has_value());
    // Looks only for the property name, since the rest of the wording may come from the library.
    EXPECT_NE(client.error().find("no.such.property"), std::string::npos) << client.error();
}

TEST(kafka_client, every_kind_is_created_and_destroyed_without_a_broker)
{
    auto config = ovrel::connection::build_client_config(
        { "127.0.0.1:1" }, AuthMethod::None, AuthConfigNone {}, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(config.has_value());
    // librdkafka connects in the background, so creation succeeds though nothing need listen on
    // port 1. Each client goes out of scope at the end of its pass, before the next kind is
    // created.
    for (auto kind : { ovrel::ClientKind::AdminClient, ovrel::ClientKind::MetadataConsumer,
             ovrel::ClientKind::Producer, ovrel::ClientKind::Consumer }) {
        auto client = ovrel::connection::create_client(kind, config.value());
        ASSERT_TRUE(client.has_value()) << client.error();
        EXPECT_NE(client.value().get(), nullptr);
    }
}

TEST(kafka_client, an_undeliverable_message_completes_its_delivery_promise_with_an_error)
{
    auto config = ovrel::connection::build_client_config(
        { "127.0.0.1:1" }, AuthMethod::None, AuthConfigNone {}, std::nullopt, std::nullopt, false);
    ASSERT_TRUE(config.has_value());
    // Must be set before the client is created. The message then expires locally after about 200
    // ms, well within the ten-second wait below.
    ovrel::connection::set_property(config.value(), "message.timeout.ms", "200");
    auto producer = ovrel::connection::create_client(ovrel::ClientKind::Producer, config.value());
    ASSERT_TRUE(producer.has_value()) << producer.error();
    auto* promise = new ovrel::DeliveryPromise;
    // The future is taken before producing, because afterwards the promise may be completed on
    // another thread and must no longer be touched here.
    auto report = promise->get_future();
    char value[] = "v";
    // The copy flag makes librdkafka keep its own copy of the one-byte value, so the message does
    // not depend on the local array. The promise travels as the message's opaque pointer.
    auto error = rd_kafka_producev(producer.value().get(), RD_KAFKA_V_TOPIC("t"), RD_KAFKA_V_VALUE(value, 1),
        RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY), RD_KAFKA_V_OPAQUE(promise), RD_KAFKA_V_END);
    // A refused message gets no delivery report, so the promise is still owned here. It is freed
    // before the assertion, which would leave the function and leak it.
    if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
        delete promise;
    ASSERT_EQ(error, RD_KAFKA_RESP_ERR_NO_ERROR);
    // Nobody polls the producer: the report arrives on librdkafka's own thread.
    ASSERT_EQ(report.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // This code marks a message that timed out locally, not an error answered by a broker.
    EXPECT_EQ(report.get().error, RD_KAFKA_RESP_ERR__MSG_TIMED_OUT);
}

TEST(connection_registry, operations_on_an_unknown_cluster_answer_not_connected)
{
    auto registry = ovrel::KafkaConnectionManager::create();
    EXPECT_EQ(registry->disconnect("c1").error(), "Cluster not connected: c1");
    EXPECT_EQ(registry->get_admin_client("c1").error(), "Cluster not connected: c1");
    bool ran = false;
    // The return type is spelled out so that the plain 1 converts to a Result. The flag proves
    // that the callback is not run at all for an unknown id.
    auto result = registry->with_consumer("c1", [&](rd_kafka_t*) -> ovrel::Result<int, std::string> {
        ran = true;
        return 1;
    });
    EXPECT_FALSE(ran);
    EXPECT_EQ(result.error(), "Cluster not connected: c1");
    // These two lookups answer with an empty optional instead of an error text.
    EXPECT_EQ(registry->get_producer("c1"), std::nullopt);
    EXPECT_EQ(registry->get_client_config("c1"), std::nullopt);
    EXPECT_FALSE(registry->is_connected("c1"));
}

TEST(connection_registry, a_failing_connect_leaves_the_registry_empty)
{
    auto registry = ovrel::KafkaConnectionManager::create();
    ovrel::KafkaCluster cluster;
    cluster.id = "c1";
    cluster.bootstrap_servers = { "127.0.0.1:1" };
    cluster.auth_method = AuthMethod::SaslPlain;
    // The first attempt fails on the settings: SaslPlain is paired with a variant that has no
    // username.
    cluster.auth_config = AuthConfigNone {};
    auto outcome = registry->connect("c1", cluster, "pw", std::nullopt);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(),
        "Auth method 'SaslPlain' requires AuthConfig::Sasl with username, but a different config was provided");

    cluster.auth_method = AuthMethod::Ssl;
    // The second attempt uses the same registry and id. Its variant fits the method, so it gets
    // past the settings check and fails later, when the client is created with a CA file that does
    // not exist.
    cluster.auth_config = AuthConfigSsl { "/no/such/ca.pem", std::nullopt, std::nullopt };
    outcome = registry->connect("c1", cluster, std::nullopt, std::nullopt);
    ASSERT_FALSE(outcome.has_value());
    // Only the prefix is fixed; the reason after it is left open.
    EXPECT_TRUE(outcome.error().starts_with("Failed to create admin client: ")) << outcome.error();
    EXPECT_FALSE(registry->is_connected("c1"));
}
