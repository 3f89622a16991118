/*
 * Checks that an application context is built from configuration text plus an asset table, and
 * that unusable input yields an error result instead of a context. Most tests parse the embedded
 * configuration, sometimes change it, and turn it back into text for the builder together with the
 * built-in assets. The reading of the update key is tested directly, without building a context.
 */
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "shell/app_context.h"
#include "shell/update_signature.h"

using namespace ovrel::shell;
using Json = nlohmann::json;

namespace {

// Parses anew on each call, so a change made to one copy cannot reach another test or case.
Json configuration() { return Json::parse(embedded_config_json()); }

ShellResult<ApplicationContext> build(Json const& config)
{
    return build_application_context(config.dump(), EmbeddedAssetTable::built_in());
}

}

TEST(application_context, builds_from_the_embedded_configuration)
{
    auto context = build(configuration());
    // value() is used throughout the rest, so a failed build has to stop the test here and show
    // its reason.
    ASSERT_TRUE(context.has_value()) << context.error().text;
    auto const& c = context.value();
    EXPECT_EQ(c.identity.product_name, "ovrel");
    EXPECT_EQ(c.identity.version, "0.1.0");
    EXPECT_EQ(c.identity.description, "Ovrel - Kafka cluster management and message browsing tool");
    EXPECT_EQ(c.window.label, "main");
    EXPECT_EQ(c.window.title, "Ovrel");
    EXPECT_EQ(c.window.page, "index.html");
    EXPECT_EQ(c.window.width, 1400);
    EXPECT_EQ(c.window.height, 900);
    EXPECT_EQ(c.window.min_width, 1000);
    EXPECT_EQ(c.window.min_height, 700);
    EXPECT_TRUE(c.window.resizable);
    EXPECT_FALSE(c.window.decorations);
    ASSERT_EQ(c.updater.endpoints.size(), 1u);
    // Only the scheme and the path are pinned; the host may change without touching this test.
    EXPECT_TRUE(c.updater.endpoints[0].starts_with("https://"));
    EXPECT_TRUE(c.updater.endpoints[0].ends_with("/updates/ovrel/latest.json"));
    // Finding the first embedded script's hash in the policy shows that the policy is derived from
    // the asset table.
    EXPECT_NE(c.content_security_policy.find(std::string(c.assets.script_hashes()[0])), std::string::npos);
}

TEST(application_context, reads_the_ed25519_key_inside_the_updater_s_public_key)
{
    auto config = configuration();
    auto key = read_update_public_key(config["updater"]["pubkey"].get<std::string>());
    ASSERT_TRUE(key.has_value()) << key.error().text;
    // An Ed25519 public key is 32 bytes long; the key id next to it takes 8.
    EXPECT_EQ(key.value().key_id.size(), 8u);
    EXPECT_EQ(key.value().key.size(), 32u);
}

TEST(application_context, refuses_a_configuration_that_does_not_hold)
{
    // damage edits a working configuration in place, and what names the case when it is wrongly
    // accepted.
    struct Case {
        char const* what;
        std::function<void(Json&)> damage;
    };
    // Each entry breaks a single thing, so a refusal can be put down to it. For example, a
    // minWidth of 2000 exceeds the width of 1400, and the width "1400" has the right digits but is
    // a string.
    Case const cases[] = {
        { "no identifier", [](Json& c) { c.erase("identifier"); } },
        { "an identifier that is not reverse-domain", [](Json& c) { c["identifier"] = "ovrel"; } },
        { "no window", [](Json& c) { c.erase("window"); } },
        { "a minimum above the size", [](Json& c) { c["window"]["minWidth"] = 2000; } },
        { "a size that is not a number", [](Json& c) { c["window"]["width"] = "1400"; } },
        { "a page the assets lack", [](Json& c) { c["window"]["page"] = "main.html"; } },
        { "a grant of an unknown command", [](Json& c) { c["capabilities"][0]["commands"].push_back("tray_new"); } },
        { "capabilities that are not a list", [](Json& c) { c["capabilities"] = Json::object(); } },
        { "a plain HTTP endpoint", [](Json& c) { c["updater"]["endpoints"][0] = "http://updates.ovrel.dev/updates/ovrel/latest.json"; } },
        { "an endpoint of another path", [](Json& c) { c["updater"]["endpoints"][0] = "https://updates.ovrel.dev/latest.json"; } },
        { "no endpoint", [](Json& c) { c["updater"]["endpoints"] = Json::array(); } },
        { "a short public key", [](Json& c) { c["updater"]["pubkey"] = "dW50cnVzdGVk"; } },
        { "a public key that is not a key file",
            [](Json& c) { c["updater"]["pubkey"] = std::string(152, 'A'); } },
    };
    for (auto const& c : cases) {
        auto config = configuration();
        c.damage(config);
        EXPECT_FALSE(build(config).has_value()) << c.what;
    }
    // These bypass build(), which can only pass on serialised JSON. The first text does not parse;
    // the second parses, but its top level is a list and not an object.
    EXPECT_FALSE(build_application_context("{not json", EmbeddedAssetTable::built_in()).has_value());
    EXPECT_FALSE(build_application_context("[]", EmbeddedAssetTable::built_in()).has_value());
}

TEST(application_context, refuses_assets_without_the_page_or_a_script)
{
    // The configuration is left intact and the table holds just a style sheet, so the refusal
    // comes from the assets.
    EmbeddedAsset const only_style[] = { { "/assets/index-x.css", "text/css", "", 0 } };
    EXPECT_FALSE(build_application_context(embedded_config_json(), EmbeddedAssetTable(only_style, {})).has_value());
}
