/*
 * Runs the cluster commands as the frontend would, by name and with JSON arguments, and checks
 * three things together: the answer, the stored settings and the logged events. The fixture keeps
 * a ConfigHome for the store, a recording sink for events and the context that commands run in,
 * while helpers build valid arguments that tests then alter. The headless tests pass commands as
 * JSON lines and reuse one ConfigHome across runs, so they show what survives between them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>
#include <thread>

#include "commands.h"
#include "config_home.h"
#include "lib.h"
#include "settings.h"

using namespace ovrel;
using ovrel::test::ConfigHome;
using ovrel::test::RecordingSink;

namespace {

class ClusterCommands : public ::testing::Test {
protected:
    ClusterCommands()
        : m_context {
            .connections = { KafkaConnectionManager::create() },
            .consumers = { consumer::new_consumer_state() },
            .app = AppHandle(m_sink),
        }
    {
    }

    // Returns the raw answer, for tests that expect a refusal. ok() is the variant for commands
    // that must succeed.
    CommandAnswer run(std::string_view command, Json const& args) { return run_command(m_context, command, args); }

    // Runs a command that must succeed and returns its answer as JSON.
    Json ok(std::string_view command, Json const& args = Json::object())
    {
        auto answer = run(command, args);
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. After a
        // failure the error answer is therefore still parsed and returned.
        EXPECT_TRUE(answer.resolved) << command << ": " << answer.json;
        return Json::parse(answer.json);
    }

    // Returns the events recorded since the fixture was built. Nothing clears them, so counts in a
    // test include its earlier commands.
    std::vector<Json> events() const
    {
        std::vector<Json> parsed;
        for (auto const& event : m_sink->events()) {
            EXPECT_EQ(event.name, "kafka-backend-log");
            parsed.push_back(Json::parse(event.payload));
        }
        return parsed;
    }

    // Goes through the real command and so logs an event of its own, which tests that count events
    // must allow for.
    Json list() { return ok("kafka_list_clusters")["clusters"]; }

    // Declared first, so it is built before the context and outlives it.
    ConfigHome m_home;
    std::shared_ptr<RecordingSink> m_sink { std::make_shared<RecordingSink>() };
    // Must follow m_sink, because the constructor hands that sink to the context and members are
    // initialised in declaration order.
    CommandContext m_context;
};

// The smallest set of arguments that saves. It has no id, so each save with it makes a new
// cluster. Tests add or replace keys on the returned copy.
Json save_args(std::string name = "local")
{
    return Json { { "name", std::move(name) }, { "bootstrapServers", { "localhost:9092" } }, { "authMethod", "NONE" },
        { "authConfig", { { "type", "None" } } } };
}

// An RFC 3339 text of ours turned into a text that sorts by time.
std::string sortable_time(std::string const& text)
{
    // The first 19 characters run up to the seconds, so a plus at 19 means there is no fraction.
    // Otherwise the digits start at 20 and are padded to nine: an ending of "30.123+00:00" becomes
    // "30.123000000". The text must contain a plus, as backend_time demands.
    auto plus = text.find('+');
    auto whole = text.substr(0, 19);
    auto fraction = plus > 19 ? text.substr(20, plus - 20) : std::string();
    fraction.resize(9, '0');
    return whole + "." + fraction;
}

// The fraction is missing or has exactly three, six or nine digits, and the offset is always
// written as +00:00.
std::regex const backend_time("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{3}|\\.\\d{6}|\\.\\d{9})?\\+00:00");
// The fixed 4 marks a version 4 (random) UUID, and the 8, 9, a or b its variant.
std::regex const lower_case_uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

}

TEST_F(ClusterCommands, saving_without_an_id_stores_a_new_cluster_last_under_a_fresh_uuid)
{
    auto first = ok("kafka_save_cluster", save_args("first"));
    auto second = ok("kafka_save_cluster", save_args("second"));
    EXPECT_EQ(second["success"], true);
    auto id = second["clusterId"].get<std::string>();
    EXPECT_TRUE(std::regex_match(id, lower_case_uuid)) << id;
    EXPECT_NE(id, first["clusterId"]);

    auto clusters = list();
    ASSERT_EQ(clusters.size(), 2u);
    auto const& stored = clusters[1];
    EXPECT_EQ(stored["id"], id);
    EXPECT_EQ(stored["name"], "second");
    // A new cluster starts with two identical times, so a later difference shows that it was saved
    // again.
    EXPECT_EQ(stored["createdAt"], stored["updatedAt"]);
    EXPECT_TRUE(std::regex_match(stored["createdAt"].get<std::string>(), backend_time)) << stored["createdAt"];
    EXPECT_EQ(stored["useTls"], false);
    EXPECT_EQ(stored["readOnly"], false);
    // Unset optional texts are left out of the record altogether, while the two flags above are
    // written as false.
    EXPECT_FALSE(stored.contains("color"));
    EXPECT_FALSE(stored.contains("group"));
}

TEST_F(ClusterCommands, saving_again_keeps_creation_time_and_position_and_drops_a_missing_colour)
{
    auto args = save_args("a");
    args["color"] = "#ff0000";
    args["group"] = "g";
    args["useTls"] = true;
    args["readOnly"] = true;
    auto id = ok("kafka_save_cluster", args)["clusterId"].get<std::string>();
    ok("kafka_save_cluster", save_args("b"));
    // A copy of the first record taken before the second save, to compare against afterwards.
    auto before = list()[0];
    EXPECT_EQ(before["color"], "#ff0000");
    EXPECT_EQ(before["readOnly"], true);

    // Lets the clock move on, because the later updatedAt must be strictly greater than the
    // earlier one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Colour is sent as null, and group, useTls and readOnly are not sent at all. A save replaces
    // the record instead of merging into it, so the texts vanish and the flags return to false.
    // Only the id, the creation time and the place in the list carry over.
    auto again = save_args("a renamed");
    again["id"] = id;
    again["color"] = nullptr;
    EXPECT_EQ(ok("kafka_save_cluster", again)["clusterId"], id);

    auto clusters = list();
    ASSERT_EQ(clusters.size(), 2u);
    auto const& after = clusters[0];
    EXPECT_EQ(after["id"], id);
    EXPECT_EQ(after["name"], "a renamed");
    EXPECT_EQ(after["createdAt"], before["createdAt"]);
    EXPECT_GT(sortable_time(after["updatedAt"]), sortable_time(before["updatedAt"]));
    EXPECT_FALSE(after.contains("color"));
    EXPECT_FALSE(after.contains("group"));
    EXPECT_EQ(after["useTls"], false);
    EXPECT_EQ(after["readOnly"], false);
}

TEST_F(ClusterCommands, saving_with_an_unknown_id_adds_the_cluster_under_exactly_that_id)
{
    auto args = save_args();
    // Neither the form of the id nor its absence from the store is an error: the save adds a
    // record under it.
    args["id"] = "My Id";
    EXPECT_EQ(ok("kafka_save_cluster", args)["clusterId"], "My Id");
    auto clusters = list();
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0]["id"], "My Id");
    EXPECT_EQ(clusters[0]["createdAt"], clusters[0]["updatedAt"]);
}

TEST_F(ClusterCommands, fields_are_stored_as_given_without_checks_and_without_extra_keys)
{
    // Empty name, no servers, and a SASL method beside an Ssl configuration: a save does not check
    // that these fit together. The extra key at the end is not part of a cluster, so its value
    // must reach neither the store nor the log.
    Json args {
        { "name", "" },
        { "bootstrapServers", Json::array() },
        { "authMethod", "SASL_SCRAM_512" },
        { "authConfig", { { "type", "Ssl" }, { "certPath", "/c" } } },
        { "password", "hunter2" },
    };
    ok("kafka_save_cluster", args);
    auto stored = list()[0];
    EXPECT_EQ(stored["name"], "");
    EXPECT_EQ(stored["bootstrapServers"], Json::array());
    EXPECT_EQ(stored["authMethod"], "SASL_SCRAM_512");
    EXPECT_EQ(stored["authConfig"], (Json { { "type", "Ssl" }, { "certPath", "/c" } }));
    EXPECT_EQ(m_home.read_store().find("hunter2"), std::string::npos);
    for (auto const& event : m_sink->events())
        EXPECT_EQ(event.payload.find("hunter2"), std::string::npos);
}

TEST_F(ClusterCommands, each_command_reports_its_operation_cluster_and_details)
{
    EXPECT_EQ(ok("kafka_list_clusters"), Json::parse(R"({"clusters":[]})"));
    auto id = ok("kafka_save_cluster", save_args("Prod"))["clusterId"].get<std::string>();
    // Called for its event alone: the count in the details has to go from 0 to 1 after the save.
    list();
    EXPECT_EQ(ok("kafka_delete_cluster", { { "clusterId", id } }), Json::parse(R"({"success":true})"));
    // Deleting a cluster that does not exist succeeds too, so a repeated delete does no harm.
    EXPECT_EQ(ok("kafka_delete_cluster", { { "clusterId", "never-there" } }), Json::parse(R"({"success":true})"));

    auto logged = events();
    ASSERT_EQ(logged.size(), 5u);
    struct Expected {
        char const* message;
        Json cluster_id;
        Json details;
    };
    // A save logs the cluster's name as details but a null cluster id, even though it has just
    // created one. A delete does the reverse.
    Expected const expected[] = {
        { "list_clusters completed", nullptr, "0 clusters" },
        { "save_cluster completed", nullptr, "Prod" },
        { "list_clusters completed", nullptr, "1 clusters" },
        { "delete_cluster completed", id, nullptr },
        { "delete_cluster completed", "never-there", nullptr },
    };
    for (std::size_t i = 0; i < logged.size(); ++i) {
        EXPECT_EQ(logged[i]["level"], "info");
        EXPECT_EQ(logged[i]["message"], expected[i].message);
        EXPECT_EQ(logged[i]["category"], "api");
        EXPECT_EQ(logged[i]["clusterId"], expected[i].cluster_id);
        EXPECT_EQ(logged[i]["details"], expected[i].details);
        // The duration varies between runs, so only its type is checked.
        EXPECT_TRUE(logged[i]["durationMs"].is_number_unsigned());
    }
}

TEST_F(ClusterCommands, a_damaged_store_fails_every_command_as_a_config_error_and_stays_as_it_was)
{
    // Valid JSON that lacks the clusters key, so the failure comes from the shape of the store,
    // not its syntax.
    m_home.write_store("{}");
    // Saving with an id and saving without one are tried separately, since one looks for an
    // existing record and the other adds a new one.
    auto with_id = save_args();
    with_id["id"] = "x";
    std::pair<char const*, Json> const calls[] = {
        { "kafka_list_clusters", Json::object() },
        { "kafka_save_cluster", save_args() },
        { "kafka_save_cluster", with_id },
        { "kafka_delete_cluster", { { "clusterId", "x" } } },
    };
    for (auto const& [command, args] : calls) {
        auto answer = run(command, args);
        ASSERT_FALSE(answer.resolved) << command;
        auto error = Json::parse(answer.json);
        EXPECT_EQ(error["code"], "CONFIG_ERROR") << command;
        EXPECT_TRUE(error["message"].get<std::string>().starts_with("Failed to parse settings: missing field `clusters`"))
            << error["message"];
        auto last = events().back();
        EXPECT_EQ(last["level"], "error");
        EXPECT_EQ(last["details"], error["message"]);
    }
    auto logged = events();
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0]["message"], "list_clusters failed");
    EXPECT_EQ(logged[1]["message"], "save_cluster failed");
    EXPECT_EQ(logged[2]["message"], "save_cluster failed");
    EXPECT_EQ(logged[3]["message"], "delete_cluster failed");
    EXPECT_EQ(logged[3]["clusterId"], "x");
    // No failed save may replace the unreadable store with a fresh one, or the user's data would
    // be lost.
    EXPECT_EQ(m_home.read_store(), "{}");
}

TEST_F(ClusterCommands, read_only_check_looks_only_at_the_stored_mark)
{
    auto writable = ok("kafka_save_cluster", save_args())["clusterId"].get<std::string>();
    auto args = save_args();
    args["readOnly"] = true;
    auto guarded = ok("kafka_save_cluster", args)["clusterId"].get<std::string>();

    // Called directly, not as a command, with just an id: the answer comes from the stored record.
    EXPECT_TRUE(commands::check_read_only(writable).has_value());

    auto refused = commands::check_read_only(guarded);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().to_json().dump(),
        R"({"code":"READ_ONLY","message":"Cluster is in read-only mode: )" + guarded + "\"}");

    // An unknown id is an error of its own and does not count as writable.
    auto unknown = commands::check_read_only("nope");
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().to_json().dump(), R"({"code":"NOT_FOUND","message":"Cluster not found: nope"})");

    // Clearing the mark takes effect on the next check.
    args["id"] = guarded;
    args["readOnly"] = false;
    ok("kafka_save_cluster", args);
    EXPECT_TRUE(commands::check_read_only(guarded).has_value());

    // Even the cluster that was writable a moment ago is refused once the store cannot be read.
    m_home.write_store("not json");
    auto damaged = commands::check_read_only(writable);
    ASSERT_FALSE(damaged.has_value());
    EXPECT_EQ(damaged.error().code(), ErrorCode::ConfigError);
    EXPECT_TRUE(damaged.error().message().starts_with("Failed to parse settings: ")) << damaged.error().message();
    // The three events belong to the three saves above, so none of the five checks added one.
    EXPECT_EQ(events().size(), 3u) << "the check reports nothing itself";
}

TEST_F(ClusterCommands, unreadable_arguments_are_refused_with_plain_text_before_anything_happens)
{
    struct Case {
        char const* command;
        Json args;
        char const* named_key;
    };
    auto with = [](char const* key, Json value) {
        auto args = save_args();
        // A discarded value stands for "remove this key". It is a state of the JSON library that
        // no JSON text can express, so it stays distinct from null, which is a case of its own
        // below.
        if (value.is_discarded())
            args.erase(key);
        else
            args[key] = std::move(value);
        return args;
    };
    Json const missing = Json(Json::value_t::discarded);
    // Most cases spoil one key of otherwise valid arguments, such as a method in the wrong case or
    // a Sasl configuration without a user name. An array in place of an object is reported by the
    // first missing key, `name`. Keys are case-sensitive, so "clusterid" does not stand in for
    // "clusterId".
    Case const cases[] = {
        { "kafka_save_cluster", with("name", missing), "`name`" },
        { "kafka_save_cluster", with("name", nullptr), "`name`" },
        { "kafka_save_cluster", with("id", 5), "`id`" },
        { "kafka_save_cluster", with("bootstrapServers", { "a:1", 2 }), "`bootstrapServers`" },
        { "kafka_save_cluster", with("authMethod", "sasl_plain"), "`authMethod`" },
        { "kafka_save_cluster", with("authConfig", { { "type", "Ssl" }, { "caPath", 1 } }), "`authConfig`" },
        { "kafka_save_cluster", with("authConfig", { { "type", "Sasl" } }), "`authConfig`" },
        { "kafka_save_cluster", with("useTls", "yes"), "`useTls`" },
        { "kafka_save_cluster", with("readOnly", 1), "`readOnly`" },
        { "kafka_save_cluster", Json::array(), "`name`" },
        { "kafka_delete_cluster", Json::object(), "`clusterId`" },
        { "kafka_delete_cluster", { { "clusterid", "x" } }, "`clusterId`" },
    };
    for (auto const& [command, args, named_key] : cases) {
        auto answer = run(command, args);
        ASSERT_FALSE(answer.resolved) << command << " " << args;
        auto rejection = Json::parse(answer.json);
        // Such a refusal is a bare JSON string, unlike the object with code and message that a
        // failed command returns.
        ASSERT_TRUE(rejection.is_string()) << answer.json;
        EXPECT_NE(rejection.get<std::string>().find(named_key), std::string::npos) << rejection;
        EXPECT_NE(rejection.get<std::string>().find(command), std::string::npos) << rejection;
    }
    EXPECT_TRUE(m_sink->events().empty());
    // The store file must not even exist, which shows that the refusals came before any write.
    EXPECT_FALSE(std::filesystem::exists(m_home.store_file()));
}

TEST_F(ClusterCommands, optional_arguments_sent_as_null_count_as_missing)
{
    auto args = save_args();
    // A null id counts as no id, so the save still makes a fresh UUID.
    for (auto key : { "id", "useTls", "color", "group", "readOnly" })
        args[key] = nullptr;
    auto id = ok("kafka_save_cluster", args)["clusterId"].get<std::string>();
    EXPECT_TRUE(std::regex_match(id, lower_case_uuid));
    auto stored = list()[0];
    EXPECT_EQ(stored["useTls"], false);
    EXPECT_FALSE(stored.contains("color"));
}

TEST_F(ClusterCommands, saves_dispatched_at_the_same_moment_all_arrive)
{
    // A second backend beside the fixture's context. Both work on the same store, so list() below
    // sees what these saves wrote.
    auto backend = Backend::create(m_sink);
    constexpr int save_count = 24;
    std::atomic<int> resolved { 0 };
    for (int i = 0; i < save_count; ++i) {
        // The callback holds a reference to the local counter, so wait_idle() has to return before
        // the test ends. The counter is atomic because callbacks may run at the same time.
        ASSERT_TRUE(backend->dispatch_command("kafka_save_cluster", save_args("c" + std::to_string(i)),
            [&](CommandAnswer answer) { resolved += answer.resolved ? 1 : 0; }));
    }
    backend->wait_idle();
    EXPECT_EQ(resolved.load(), save_count);
    std::set<std::string> names;
    for (auto const& cluster : list())
        names.insert(cluster["name"].get<std::string>());
    // Each save reads the store and writes it back, so two that overlapped would lose one cluster.
    // The set ignores the order, which is not fixed, and would also expose a duplicated name.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(save_count));
}

namespace {

// Finds the answer among output lines that also hold events, which carry no id. contains() comes
// first because reading a missing key of a constant object is not allowed. When nothing matches,
// the test is marked as failed and null is returned, so the caller goes on.
Json answer_with_id(std::vector<Json> const& lines, int id)
{
    for (auto const& line : lines) {
        if (line.contains("id") && line["id"] == id)
            return line;
    }
    ADD_FAILURE() << "no answer for " << id;
    return {};
}

}

TEST(cluster_commands_headless, clusters_saved_in_one_run_are_listed_and_deleted_in_the_next)
{
    ConfigHome home;
    // The second command has an unknown authMethod. Its refusal must not disturb the first, and
    // the next run must list just one cluster.
    auto saved = ovrel::test::run_headless({ R"({"id": 1, "cmd": "kafka_save_cluster", "args": {"name": "one", "bootstrapServers": ["h:1"], "authMethod": "SASL_PLAIN", "authConfig": {"type": "Sasl", "username": "u"}, "readOnly": true}})",
                                  R"({"id": 2, "cmd": "kafka_save_cluster", "args": {"name": "two", "bootstrapServers": ["h:1"], "authMethod": "NOPE", "authConfig": {"type": "None"}}})" },
        home);
    auto first = answer_with_id(saved, 1);
    ASSERT_TRUE(first.contains("ok")) << first;
    auto id = first["ok"]["clusterId"].get<std::string>();
    auto refused = answer_with_id(saved, 2);
    ASSERT_TRUE(refused["err"].is_string()) << refused;
    EXPECT_NE(refused["err"].get<std::string>().find("authMethod"), std::string::npos);
    // Only the owner may read or write the store, since it holds connection settings.
    EXPECT_EQ(ConfigHome::mode_of(home.store_file()), 0600u);

    auto listed = ovrel::test::run_headless({ R"({"id": 3, "cmd": "kafka_list_clusters"})" }, home);
    auto clusters = answer_with_id(listed, 3)["ok"]["clusters"];
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0]["id"], id);
    EXPECT_EQ(clusters[0]["authConfig"], (Json { { "type", "Sasl" }, { "username", "u" } }));
    EXPECT_EQ(clusters[0]["readOnly"], true);
    // Without this flag the loop would also pass if no event had been printed. It can expect "1
    // clusters" on each event line because this run holds a single command.
    bool reported = false;
    for (auto const& line : listed) {
        if (line.contains("event")) {
            EXPECT_EQ(line["event"], "kafka-backend-log");
            EXPECT_EQ(line["payload"]["details"], "1 clusters");
            reported = true;
        }
    }
    EXPECT_TRUE(reported);

    auto deleted = ovrel::test::run_headless({ "{\"id\": 4, \"cmd\": \"kafka_delete_cluster\", \"args\": {\"clusterId\": \"" + id + "\"}}" }, home);
    EXPECT_EQ(answer_with_id(deleted, 4)["ok"], Json::parse(R"({"success":true})"));
    // Fixes the exact text on disk: two spaces of indentation, an empty list on one line and no
    // newline at the end.
    EXPECT_EQ(home.read_store(), "{\n  \"clusters\": []\n}");
}

TEST(cluster_commands_headless, a_damaged_store_is_reported_and_left_untouched)
{
    ConfigHome home;
    // Many JSON readers accept a repeated key and keep one of the values. Here it counts as
    // damage, since rewriting the store could drop the other list.
    home.write_store(R"({"clusters": [], "clusters": []})");
    auto out = ovrel::test::run_headless({ R"({"id": 1, "cmd": "kafka_list_clusters"})",
                                R"({"id": 2, "cmd": "kafka_save_cluster", "args": {"name": "n", "bootstrapServers": [], "authMethod": "NONE", "authConfig": {"type": "None"}}})" },
        home);
    for (int id : { 1, 2 }) {
        auto error = answer_with_id(out, id)["err"];
        EXPECT_EQ(error["code"], "CONFIG_ERROR");
        EXPECT_TRUE(error["message"].get<std::string>().starts_with("Failed to parse settings: duplicate key `clusters`"))
            << error;
    }
    EXPECT_EQ(home.read_store(), R"({"clusters": [], "clusters": []})");
}

TEST_F(ClusterCommands, a_cluster_with_a_text_past_its_bound_is_refused_and_nothing_is_stored)
{
    auto with = [](char const* key, Json value) {
        auto args = save_args();
        args[key] = std::move(value);
        return args;
    };
    auto sasl = save_args();
    sasl["authMethod"] = "SASL_PLAIN";
    // One character past the limit of 1024. The key path below reaches 4097 through its leading
    // slash.
    sasl["authConfig"] = { { "type", "Sasl" }, { "username", std::string(1025, 'u') } };
    auto ssl = save_args();
    ssl["authMethod"] = "SSL";
    ssl["authConfig"] = { { "type", "Ssl" }, { "keyPath", "/" + std::string(4096, 'k') } };
    struct Case {
        Json args;
        std::string error;
    };
    // Messages state the length and the limit, not the oversized text, so a name of a hundred
    // million characters still gives a short error. Server entries follow the same rules as
    // bootstrap_servers_error, including the place of the bad entry.
    Case const cases[] = {
        { with("name", std::string(100'000'000, 'n')), "Cluster name is too long: 100000000 characters (at most 200)" },
        { with("id", std::string(201, 'i')), "Cluster id is too long: 201 characters (at most 200)" },
        { with("color", std::string(65, 'c')), "Cluster color is too long: 65 characters (at most 64)" },
        { with("group", std::string(201, 'g')), "Cluster group is too long: 201 characters (at most 200)" },
        { sasl, "User name is too long: 1025 characters (at most 1024)" },
        { ssl, "Client key path is too long: 4097 characters (at most 4096)" },
        { with("bootstrapServers", { std::string(8'000'000, 'h') + ":9092" }),
            "Bootstrap servers are too long: 8000005 characters in all (at most 8192)" },
        { with("bootstrapServers", { "good:9092", "bad:99999" }), "Bootstrap server 2 \"bad:99999\": port must be a number from 1 to 65535" },
    };
    for (auto const& c : cases) {
        auto answer = run("kafka_save_cluster", c.args);
        ASSERT_FALSE(answer.resolved);
        // An overlong text is a CONFIG_ERROR object, not the plain string used for arguments that
        // cannot be read.
        EXPECT_EQ(Json::parse(answer.json), (Json { { "code", "CONFIG_ERROR" }, { "message", c.error } }));
    }
    EXPECT_EQ(list(), Json::array());
    // At the bound itself the cluster is stored.
    ok("kafka_save_cluster", with("name", std::string(200, 'n')));
    EXPECT_EQ(list()[0]["name"], std::string(200, 'n'));
}

TEST_F(ClusterCommands, bootstrap_entries_are_checked_before_any_client_is_made)
{
    auto test_args = Json { { "bootstrapServers", { std::string(10'000'000, 'h') + ":9092" } }, { "authMethod", "NONE" },
        { "authConfig", { { "type", "None" } } } };
    // This command takes its servers from the arguments without a save, so it needs the check
    // itself.
    auto tested = run("kafka_test_connection", test_args);
    ASSERT_FALSE(tested.resolved);
    EXPECT_EQ(Json::parse(tested.json)["message"], "Bootstrap servers are too long: 10000005 characters in all (at most 8192)");

    // A store written by hand may hold an entry no save would take.
    m_home.write_store(R"({"clusters": [{"id": "a", "name": "n", "bootstrapServers": [")" + std::string(300, 'h')
        + R"(:9092"], "authMethod": "NONE", "authConfig": {"type": "None"}, "createdAt": "c", "updatedAt": "u"}]})");
    // At a little over 300 characters the entry passes the total limit of 8192 and fails on the
    // host limit of 253. The check therefore also runs on servers read from the store, not just on
    // saves.
    auto connected = run("kafka_connect", Json { { "clusterId", "a" } });
    ASSERT_FALSE(connected.resolved);
    EXPECT_EQ(Json::parse(connected.json),
        (Json { { "code", "CONFIG_ERROR" },
            { "message", "Bootstrap server 1 \"" + std::string(60, 'h') + "\u2026\": host name longer than 253 characters" } }));
}

TEST_F(ClusterCommands, a_cluster_id_or_topic_name_past_its_bound_is_refused_without_an_echo)
{
    struct Case {
        char const* command;
        Json args;
        std::string error;
    };
    // Ids may have 200 characters and topic names 249, which is Kafka's own limit. Apart from the
    // first, the cases are exactly one character too long.
    Case const cases[] = {
        { "kafka_connect", { { "clusterId", std::string(100'000'000, 'x') } },
            "invalid args `clusterId` for command `kafka_connect`: longer than 200 characters" },
        { "kafka_list_topics", { { "clusterId", std::string(201, 'x') } },
            "invalid args `clusterId` for command `kafka_list_topics`: longer than 200 characters" },
        { "kafka_delete_topic", { { "clusterId", "c" }, { "topicName", std::string(250, 't') } },
            "invalid args `topicName` for command `kafka_delete_topic`: longer than 249 characters" },
        { "kafka_stop_consuming", { { "clusterId", "c" }, { "consumerId", std::string(201, 'i') } },
            "invalid args `consumerId` for command `kafka_stop_consuming`: longer than 200 characters" },
    };
    for (auto const& c : cases) {
        auto answer = run(c.command, c.args);
        ASSERT_FALSE(answer.resolved) << c.command;
        // A plain string that names the key and the command but not the value, so a huge argument
        // is not sent back.
        EXPECT_EQ(Json::parse(answer.json), c.error);
    }
    EXPECT_TRUE(events().empty());
    // Within the bound an unknown id is named in full.
    auto unknown = run("kafka_connect", Json { { "clusterId", std::string(200, 'x') } });
    EXPECT_EQ(Json::parse(unknown.json)["message"], "Cluster not found: " + std::string(200, 'x'));
}
