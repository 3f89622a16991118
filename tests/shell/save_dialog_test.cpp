/*
 * Checks how the JSON arguments of dialog_save become options, and how a default path is split for
 * the dialog. Reading either gives the options or an error text that names the command and the
 * argument at fault. The shape of the arguments and the bounds on their size are tested apart, the
 * bounds with the whole error text.
 */
#include <gtest/gtest.h>

#include "shell/save_dialog.h"

using namespace ovrel::shell;
using Json = nlohmann::json;

TEST(save_dialog_options, read_the_default_path_and_the_filters)
{
    auto options = read_save_dialog_options(Json::parse(R"({"defaultPath": "orders.jsonl",
        "filters": [{"name": "JSON Lines", "extensions": ["jsonl", "json"]}]})"));
    ASSERT_TRUE(options.has_value()) << options.error().text;
    EXPECT_EQ(options.value().default_path, "orders.jsonl");
    ASSERT_EQ(options.value().filters.size(), 1u);
    EXPECT_EQ(options.value().filters[0].name, "JSON Lines");
    EXPECT_EQ(options.value().filters[0].extensions, (std::vector<std::string> { "jsonl", "json" }));
}

TEST(save_dialog_options, may_be_empty)
{
    // A missing key and a null mean the same, and so does an empty list of filters.
    for (auto text : { R"({})", R"({"defaultPath": null, "filters": null})", R"({"filters": []})" }) {
        auto options = read_save_dialog_options(Json::parse(text));
        ASSERT_TRUE(options.has_value()) << text;
        // An absent path stays absent and does not turn into an empty text.
        EXPECT_FALSE(options.value().default_path.has_value()) << text;
        EXPECT_TRUE(options.value().filters.empty()) << text;
    }
}

TEST(save_dialog_options, refuse_arguments_of_the_wrong_shape_with_a_text_naming_them)
{
    struct Case {
        char const* args;
        char const* key;
    };
    // A filter without a name is reported under `name`, while a fault in its extensions is
    // reported under `filters`. The extension "../x" is refused for its slash.
    Case const cases[] = {
        { R"({"defaultPath": 3})", "defaultPath" },
        { R"({"filters": "csv"})", "filters" },
        { R"({"filters": [{"extensions": ["csv"]}]})", "name" },
        { R"({"filters": [{"name": "CSV"}]})", "filters" },
        { R"({"filters": [{"name": "CSV", "extensions": [1]}]})", "filters" },
        { R"({"filters": [{"name": "CSV", "extensions": ["../x"]}]})", "filters" },
        { R"({"filters": [{"name": "CSV", "extensions": [""]}]})", "filters" },
    };
    for (auto const& c : cases) {
        auto options = read_save_dialog_options(Json::parse(c.args));
        ASSERT_FALSE(options.has_value()) << c.args;
        // Only the key and the command are looked for here, so the rest of the wording may change
        // without failing this test.
        EXPECT_NE(options.error().text.find(c.key), std::string::npos) << options.error().text;
        EXPECT_NE(options.error().text.find("dialog_save"), std::string::npos) << options.error().text;
    }
}

TEST(save_dialog_default_path, splits_into_the_folder_to_open_and_the_name_to_propose)
{
    struct Case {
        char const* path;
        char const* folder;
        char const* name;
    };
    // The cut is at the last slash. "/orders.csv" keeps "/" as its folder, because an empty folder
    // is what a bare name gives, and a path that ends in a slash proposes no name.
    Case const cases[] = {
        { "orders.csv", "", "orders.csv" },
        { "/home/ann/exports/orders.csv", "/home/ann/exports", "orders.csv" },
        { "/orders.csv", "/", "orders.csv" },
        { "exports/orders.csv", "exports", "orders.csv" },
        { "/home/ann/", "/home/ann", "" },
    };
    for (auto const& c : cases) {
        auto location = split_default_path(c.path);
        EXPECT_EQ(location.folder, c.folder) << c.path;
        EXPECT_EQ(location.name, c.name) << c.path;
    }
}

TEST(save_dialog_options, refuse_more_than_the_dialog_can_show_with_a_text_naming_the_bound)
{
    // Builds `count` filters that all hold the same name and the same extension repeated. The
    // defaults are valid, so a case can go over one bound and leave the others kept.
    auto filters = [](std::size_t count, std::size_t extensions, std::string name = "CSV", std::string extension = "csv") {
        Json list = Json::array();
        for (std::size_t i = 0; i < count; ++i)
            list.push_back({ { "name", name }, { "extensions", Json(std::vector<std::string>(extensions, extension)) } });
        return Json { { "filters", list } };
    };
    struct Case {
        Json args;
        std::string error;
    };
    // Most cases go just past a bound: 33 filters for 32, 257 bytes for 256, 65 for 64, and a
    // slash with 4,096 letters for 4,096. The far larger ones must give the same short text. Texts
    // with a NUL are built with a length, as the literal would otherwise end at the NUL.
    Case const cases[] = {
        { filters(33, 1), "invalid args `filters` for command `dialog_save`: at most 32 filters" },
        { filters(10'000, 1), "invalid args `filters` for command `dialog_save`: at most 32 filters" },
        { filters(1, 33), "invalid args `filters` for command `dialog_save`: at most 32 extensions in a filter" },
        { filters(1, 1, std::string(257, 'n')), "invalid args `name` for command `dialog_save`: longer than 256 bytes" },
        { filters(1, 1, "CSV", std::string(65, 'e')), "invalid args `filters` for command `dialog_save`: an extension is at most 64 bytes" },
        { filters(1, 1, "CSV", std::string("c\0v", 3)), "invalid args `filters` for command `dialog_save`: an extension must be a non-empty text without '/'" },
        { { { "defaultPath", "/" + std::string(4096, 'p') } }, "invalid args `defaultPath` for command `dialog_save`: longer than 4096 bytes" },
        { { { "defaultPath", "/" + std::string(100'000'000, 'p') } }, "invalid args `defaultPath` for command `dialog_save`: longer than 4096 bytes" },
        { { { "defaultPath", std::string("a\0b.csv", 8) } }, "invalid args `defaultPath` for command `dialog_save`: text holds a NUL character" },
    };
    for (auto const& c : cases) {
        auto options = read_save_dialog_options(c.args);
        ASSERT_FALSE(options.has_value()) << c.error;
        EXPECT_EQ(options.error().text, c.error);
    }
    // Every value sits exactly on its bound, the path being a slash and 4,095 letters, so the
    // bounds themselves are allowed. A comparison off by one would be caught here.
    auto at_bounds = filters(32, 32, std::string(256, 'n'), std::string(64, 'e'));
    at_bounds["defaultPath"] = "/" + std::string(4095, 'p');
    auto options = read_save_dialog_options(at_bounds);
    ASSERT_TRUE(options.has_value()) << options.error().text;
    EXPECT_EQ(options->filters.size(), 32u);
}
