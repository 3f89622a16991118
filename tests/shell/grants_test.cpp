/*
 * Checks which commands a window at an origin may call, first with the grants taken from the built
 * application context and then with capabilities written in the tests. A check passes only when
 * command, window and origin all fit. Creation is tested apart from checking, since a capability
 * naming an unknown command or a malformed origin is refused before there is anything to check
 * against.
 */
#include <gtest/gtest.h>

#include "shell/app_context.h"
#include "shell/grants.h"

using namespace ovrel::shell;

namespace {

// Takes the grants through the whole context build, so the tests using it judge the embedded
// configuration and not a list repeated here.
CapabilityGrants configured_grants()
{
    auto context = build_application_context(embedded_config_json(), EmbeddedAssetTable::built_in());
    EXPECT_TRUE(context.has_value()) << (context.has_value() ? "" : context.error().text);
    return context.value().grants;
}

}

TEST(capability_grants, let_the_main_window_call_every_command_the_shell_offers)
{
    auto grants = configured_grants();
    for (std::string_view command : { "window_minimize", "window_toggle_maximize", "window_close", "window_start_dragging", "dialog_save",
             "open_url", "updater_check", "updater_download", "updater_download_and_install", "updater_install" }) {
        auto granted = grants.check(command, "main", "ovrel://localhost");
        EXPECT_TRUE(granted.has_value()) << command;
    }
}

TEST(capability_grants, refuse_anything_else_with_the_not_allowed_text)
{
    auto grants = configured_grants();
    struct Case {
        std::string_view command;
        std::string_view window;
        std::string_view origin;
    };
    Case const cases[] = {
        { "window_close", "main", "https://example.com" },
        { "window_close", "main", "ovrel://localhost:8080" },
        { "window_close", "main", "ovrel://evil" },
        { "window_close", "other", "ovrel://localhost" },
        { "window_set_title", "main", "ovrel://localhost" },
        { "shell_execute", "main", "ovrel://localhost" },
        { "Window_close", "main", "ovrel://localhost" },
        { "window_close ", "main", "ovrel://localhost" },
        { "", "main", "ovrel://localhost" },
    };
    for (auto const& c : cases) {
        auto granted = grants.check(c.command, c.window, c.origin);
        ASSERT_FALSE(granted.has_value()) << c.command << " " << c.window << " " << c.origin;
        // The text names the command whichever part was refused, so a wrong origin and a wrong
        // window read the same.
        EXPECT_EQ(granted.error().text, "command " + std::string(c.command) + " not allowed");
    }
}

TEST(capability_grants, grant_nothing_beyond_what_a_capability_names)
{
    // The two commands refused below are real ones that the configured grants allow, so the
    // refusal comes from this capability and not from an unknown name.
    Capability dialogs { "dialogs-only", { "main" }, { "ovrel://localhost" }, { "dialog_save" } };
    auto grants = CapabilityGrants::create({ dialogs });
    ASSERT_TRUE(grants.has_value());
    EXPECT_TRUE(grants.value().check("dialog_save", "main", "ovrel://localhost").has_value());
    EXPECT_FALSE(grants.value().check("window_close", "main", "ovrel://localhost").has_value());
    EXPECT_FALSE(grants.value().check("open_url", "main", "ovrel://localhost").has_value());
}

TEST(capability_grants, cannot_be_made_for_commands_the_shell_does_not_have)
{
    // One letter away from window_minimize: a misspelt command fails at creation instead of
    // quietly granting nothing.
    Capability typo { "typo", { "main" }, { "ovrel://localhost" }, { "window_minimise" } };
    auto grants = CapabilityGrants::create({ typo });
    ASSERT_FALSE(grants.has_value());
    EXPECT_NE(grants.error().text.find("window_minimise"), std::string::npos);

    // Command and window are valid here, so only the trailing slash after the origin can be the
    // cause.
    Capability slash { "slash", { "main" }, { "ovrel://localhost/" }, { "window_close" } };
    EXPECT_FALSE(CapabilityGrants::create({ slash }).has_value());
}

TEST(shell_commands, are_known_by_their_exact_names_only)
{
    EXPECT_TRUE(is_shell_command("dialog_save"));
    EXPECT_FALSE(is_shell_command("dialog_open"));
    EXPECT_FALSE(is_shell_command("kafka_list_clusters"));
    EXPECT_FALSE(is_shell_command("store_credential"));
    EXPECT_FALSE(is_shell_command("DIALOG_SAVE"));
}
