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
    for (auto text : { R"({})", R"({"defaultPath": null, "filters": null})", R"({"filters": []})" }) {
        auto options = read_save_dialog_options(Json::parse(text));
        ASSERT_TRUE(options.has_value()) << text;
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
