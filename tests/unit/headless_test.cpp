/*
 * Runs the ovrel-headless program as a child process, with one JSON request per input line, and
 * checks the JSON lines it answers with. Each test makes its own temporary home, hands its lines
 * to `run_headless` and looks the answers up by id. The bad lines are mixed with good ones to show
 * that a refused request still gets an answer and does not stop the lines after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "test_support.h"

using Json = nlohmann::json;

namespace {

// Feeds the lines to ovrel-headless and returns every output line as JSON.
std::vector<Json> run_headless(std::vector<std::string> const& lines, ovrel::test::TemporaryDirectory const& home)
{
    auto input = home.path() / "input.jsonl";
    auto output = home.path() / "output.jsonl";
    {
        // The inner block closes the stream, which flushes the lines to disk before the child
        // process opens the file.
        std::ofstream file(input);
        for (auto const& line : lines)
            file << line << '\n';
    }
    // Pointing XDG_CONFIG_HOME into the temporary directory keeps the clusters saved by the user
    // out of the run; the tests below expect an empty cluster list. The paths stand in single
    // quotes for the shell, so a path that holds a single quote would break the command.
    std::string command = "XDG_CONFIG_HOME='" + (home.path() / "config").string() + "' '" OVREL_HEADLESS_PATH "' < '"
        + input.string() + "' > '" + output.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<Json> result;
    std::ifstream file(output);
    for (std::string line; std::getline(file, line);)
        result.push_back(Json::parse(line));
    return result;
}

}

TEST(headless_driver, answers_unknown_commands_and_unreadable_arguments_with_plain_texts)
{
    ovrel::test::TemporaryDirectory home;
    auto out = run_headless({
                                R"({"id": 1, "cmd": "kafka_list_topic", "args": {}})",
                                R"({"id": "two", "cmd": "kafka_connect", "args": {}})",
                                "not json",
                            },
        home);
    ASSERT_EQ(out.size(), 3u);
    // Keyed by the dumped id, so the order of the answers does not matter. A string id keeps its
    // quotes in the key (`"two"`), and the line that is not JSON is answered under `null`.
    std::map<std::string, Json> by_id;
    for (auto const& line : out)
        by_id[line["id"].dump()] = line;
    EXPECT_TRUE(by_id["1"]["err"].is_string());
    EXPECT_NE(by_id["1"]["err"].get<std::string>().find("kafka_list_topic"), std::string::npos);
    EXPECT_TRUE(by_id["\"two\""]["err"].is_string());
    EXPECT_NE(by_id["\"two\""]["err"].get<std::string>().find("clusterId"), std::string::npos);
    EXPECT_TRUE(by_id["null"]["err"].is_string());
}

TEST(headless_driver, refuses_a_line_nested_too_deep_and_answers_the_next)
{
    ovrel::test::TemporaryDirectory home;
    std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    auto out = run_headless({
                                R"({"id": )" + deep + R"(, "cmd": "kafka_list_clusters", "args": {}})",
                                R"({"id": 2, "cmd": "kafka_list_clusters", "args": {"extra": )" + deep + "}}",
                                R"({"id": 3, "cmd": "kafka_list_clusters", "args": {}})",
                            },
        home);
    std::map<std::string, Json> by_id;
    for (auto const& line : out) {
        // Lines without an id are left out, so the size of the map counts answers.
        if (line.contains("id"))
            by_id[line["id"].dump()] = line;
    }
    ASSERT_EQ(by_id.size(), 3u);
    // The first line nests inside the id itself, so no id can be given back and the answer carries
    // null. The second nests in the arguments, and its id 2 survives.
    for (auto id : { "null", "2" }) {
        ASSERT_TRUE(by_id[id]["err"].is_string()) << by_id[id];
        EXPECT_EQ(by_id[id]["err"], "invalid request: JSON nested deeper than 512 levels");
    }
    EXPECT_EQ(by_id["3"]["ok"], Json::parse(R"({"clusters": []})"));
}

TEST(headless_driver, answers_a_line_that_does_not_read_to_the_id_it_names)
{
    ovrel::test::TemporaryDirectory home;
    auto out = run_headless({
                                R"({"id": 1, "cmd": "kafka_create_topic", "args": {"topicName": "\ud800"}})",
                                R"({"id": "two", "cmd": "kafka_get_broker_config", "args": {"brokerId": 1e400}})",
                                R"({"id": 3, "cmd": "kafka_list_clusters", "args": {"a": [[[)",
                                R"({"id": 4, "cmd": "kafka_list_clusters", "args": {}})",
                            },
        home);
    std::map<std::string, Json> by_id;
    for (auto const& line : out) {
        if (line.contains("id"))
            by_id[line["id"].dump()] = line;
    }
    ASSERT_EQ(by_id.size(), 4u);
    for (auto id : { "1", "\"two\"", "3" })
        EXPECT_EQ(by_id[id]["err"], "invalid request: expected {\"id\", \"cmd\", \"args\"}") << id;
    EXPECT_EQ(by_id["4"]["ok"], Json::parse(R"({"clusters": []})"));
}
