/*
 * Runs the credential store where no Secret Service can be reached and checks how each command is
 * refused. The fixture points the session bus at a missing socket, and its call helper turns the
 * main loop until the reply arrives. The form of the error shows how far a call got: a plain JSON
 * string means its arguments were rejected, an object with a code means the store was asked and
 * found unavailable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "shell/credential_store.h"

using namespace ovrel;
using namespace ovrel::shell;
using Json = nlohmann::json;

namespace {

class credential_store_without_secret_service : public ::testing::Test {
protected:
    // GoogleTest runs this once, before it constructs the first fixture and its CredentialStore,
    // so the address is in place before the store is used. The variable stays set for the rest of
    // the process.
    static void SetUpTestSuite()
    {
        // A session bus that does not exist: nothing can serve secrets, and
        // nothing is started on demand.
        g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ovrel-test-bus", TRUE);
    }

    // The reply may come during run or later from the main context; in the first case the loop is
    // skipped. After 10 seconds without a reply the test is marked failed and a default answer is
    // returned.
    CommandAnswer call(std::string name, Json args)
    {
        std::optional<CommandAnswer> answer;
        store.run(BridgeRequest { 1, std::move(name), std::move(args) }, [&](CommandAnswer a) { answer = std::move(a); });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            if (!g_main_context_iteration(nullptr, FALSE))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(CommandAnswer {});
    }

    CredentialStore store;
};

}

TEST_F(credential_store_without_secret_service, refuses_every_call_with_a_code_and_a_message_and_keeps_no_secret)
{
    std::string const secret = "hunter2-never-shown";
    struct Case {
        char const* name;
        Json args;
    };
    Case const cases[] = {
        { "store_credential", { { "serviceKey", "kafka:sasl:c1" }, { "account", "alice@broker:9092" }, { "secret", secret } } },
        { "get_credential", { { "serviceKey", "kafka:sasl:c1" } } },
        { "delete_credential", { { "serviceKey", "kafka:sasl:c1" } } },
    };
    for (auto const& c : cases) {
        auto answer = call(c.name, c.args);
        EXPECT_FALSE(answer.resolved) << c.name;
        auto error = Json::parse(answer.json);
        ASSERT_TRUE(error.is_object()) << answer.json;
        EXPECT_EQ(error["code"], std::string(credential_store_unavailable)) << answer.json;
        EXPECT_TRUE(error["message"].get<std::string>().starts_with("No Secret Service is available to keep credentials")) << answer.json;
        // Searches the raw JSON text, so the secret is caught wherever in the error it might
        // appear.
        EXPECT_EQ(answer.json.find(secret), std::string::npos) << answer.json;
    }
}

TEST_F(credential_store_without_secret_service, refuses_missing_arguments_with_a_text_naming_them)
{
    struct Case {
        char const* name;
        Json args;
        char const* key;
    };
    // A key that is absent, of the wrong type or null is refused alike. The string error shows
    // that arguments are checked first, since otherwise the missing service would produce an
    // object.
    Case const cases[] = {
        { "get_credential", Json::object(), "serviceKey" },
        { "delete_credential", { { "serviceKey", 7 } }, "serviceKey" },
        { "store_credential", { { "serviceKey", "k" }, { "secret", "s" } }, "account" },
        { "store_credential", { { "serviceKey", "k" }, { "account", "a" } }, "secret" },
        { "store_credential", { { "serviceKey", "k" }, { "account", "a" }, { "secret", nullptr } }, "secret" },
    };
    for (auto const& c : cases) {
        auto answer = call(c.name, c.args);
        EXPECT_FALSE(answer.resolved) << c.name;
        auto error = Json::parse(answer.json);
        ASSERT_TRUE(error.is_string()) << answer.json;
        EXPECT_NE(error.get<std::string>().find(c.key), std::string::npos) << answer.json;
        EXPECT_NE(error.get<std::string>().find(c.name), std::string::npos) << answer.json;
    }
}

TEST_F(credential_store_without_secret_service, refuses_texts_past_their_bound_or_holding_nul_before_the_store_is_asked)
{
    struct Case {
        char const* name;
        Json args;
        std::string error;
    };
    // The 1025-byte texts are one byte past their bound. Strings with a NUL get an explicit
    // length, 4 + 1 + 4 = 9 for the first, because a plain literal would end at the NUL and pass
    // the check.
    Case const cases[] = {
        { "store_credential", { { "serviceKey", "k" }, { "account", "a" }, { "secret", std::string(100'000'000, 's') } },
            "invalid args `secret` for command `store_credential`: longer than 65536 bytes" },
        { "store_credential", { { "serviceKey", "k" }, { "account", "a" }, { "secret", std::string("pass\0word", 9) } },
            "invalid args `secret` for command `store_credential`: text holds a NUL character" },
        { "store_credential", { { "serviceKey", "k" }, { "account", std::string(1025, 'a') }, { "secret", "s" } },
            "invalid args `account` for command `store_credential`: longer than 1024 bytes" },
        { "get_credential", { { "serviceKey", std::string(1025, 'k') } }, "invalid args `serviceKey` for command `get_credential`: longer than 1024 bytes" },
        { "delete_credential", { { "serviceKey", std::string("k\0", 2) } }, "invalid args `serviceKey` for command `delete_credential`: text holds a NUL character" },
    };
    for (auto const& c : cases) {
        auto answer = call(c.name, c.args);
        EXPECT_FALSE(answer.resolved) << c.name;
        EXPECT_EQ(Json::parse(answer.json), c.error);
    }
    // At the bound the store itself is asked (and is missing here).
    auto at_bound = call("store_credential", { { "serviceKey", "k" }, { "account", "a" }, { "secret", std::string(64 * 1024, 's') } });
    // 64 * 1024 = 65536 bytes is the longest secret accepted, so the bound is inclusive and the
    // refusal now carries the store's code.
    EXPECT_EQ(Json::parse(at_bound.json)["code"], std::string(credential_store_unavailable));
}
