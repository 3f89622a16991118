/*
 * Tests the command layer: which names it knows, how it refuses bad arguments, and how calls run
 * and stop. Most checks go through `run_command`, which returns the answer at once as a `resolved`
 * flag and a JSON text; the Backend tests use `dispatch_command`, which answers through a callback
 * from a task. Unreadable arguments are rejected with a plain JSON string, whereas failures of the
 * command itself come as an object with code and message. The exit tests work on the consumer
 * registry directly, without a Backend.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "lib.h"
#include "test_support.h"
#include "config_home.h"

using ovrel::Json;
using ovrel::test::RecordingSink;

namespace {

// Gives the command a new connection manager and a new consumer registry, so no state passes from
// one test to the next. The caller keeps its own pointer to the sink to look at the recorded
// events afterwards.
ovrel::CommandContext context_with(std::shared_ptr<RecordingSink> sink)
{
    return ovrel::CommandContext {
        .connections = { ovrel::KafkaConnectionManager::create() },
        .consumers = { ovrel::consumer::new_consumer_state() },
        .app = ovrel::AppHandle(std::move(sink)),
    };
}

}

TEST(dispatcher, names_match_only_whole_and_case_sensitively)
{
    // Near misses of real names: a missing last letter, a capital, a trailing space, a bare
    // prefix.
    for (auto name : { "kafka_list_topic", "Kafka_connect", "kafka_connect ", "", "kafka_", "store_credential" })
        EXPECT_FALSE(ovrel::is_command_name(name)) << name;
    for (auto name : { "kafka_list_topics", "kafka_connect", "kafka_write_file", "kafka_get_consumer_group_details" })
        EXPECT_TRUE(ovrel::is_command_name(name)) << name;
}

TEST(dispatcher, unknown_name_is_refused_without_starting_a_task)
{
    auto backend = ovrel::Backend::create(std::make_shared<RecordingSink>());
    std::atomic<bool> answered { false };
    EXPECT_FALSE(backend->dispatch_command("kafka_list_topic", Json::object(), [&](ovrel::CommandAnswer) { answered = true; }));
    // Waits for running tasks first; without it a callback that came late would go unnoticed.
    backend->wait_idle();
    EXPECT_FALSE(answered);
}

TEST(dispatcher, missing_argument_rejects_with_a_plain_text_naming_key_and_command)
{
    auto sink = std::make_shared<RecordingSink>();
    auto answer = ovrel::run_command(context_with(sink), "kafka_connect", Json::object());
    EXPECT_FALSE(answer.resolved);
    auto rejection = Json::parse(answer.json);
    ASSERT_TRUE(rejection.is_string());
    auto text = rejection.get<std::string>();
    EXPECT_NE(text.find("clusterId"), std::string::npos);
    EXPECT_NE(text.find("kafka_connect"), std::string::npos);
    // A rejected call must leave no event behind.
    EXPECT_TRUE(sink->events().empty());
}

TEST(dispatcher, first_unreadable_argument_in_reading_order_decides_the_rejection)
{
    struct Case {
        char const* command;
        char const* args;
        char const* named_key;
    };
    // Where two arguments are wrong, the one read first is named: the first row lacks `clusterId`
    // and has a number as `topicName`, and `clusterId` is reported. The value 2147483648 is one
    // more than a signed 32-bit integer holds. A flaw deep inside `request` or `startFrom` is
    // reported under the outer key.
    Case const cases[] = {
        { "kafka_get_topic_details", R"({"topicName": 5})", "`clusterId`" },
        { "kafka_get_topic_details", R"({"clusterId": "c", "topicName": 5})", "`topicName`" },
        { "kafka_get_broker_config", R"({"clusterId": "c", "brokerId": 1.5})", "`brokerId`" },
        { "kafka_get_broker_config", R"({"clusterId": "c", "brokerId": 2147483648})", "`brokerId`" },
        { "kafka_save_cluster", R"({"name": "n", "bootstrapServers": ["a:1"], "authMethod": "sasl_plain", "authConfig": {"type": "None"}})", "`authMethod`" },
        { "kafka_save_cluster", R"({"name": "n", "bootstrapServers": ["a:1"], "authMethod": "NONE", "authConfig": {"type": "Sasl"}})", "`authConfig`" },
        { "kafka_start_consuming", R"({"clusterId": "c", "topicName": "t", "startFrom": {"type": "offset", "partition": 0}})", "`startFrom`" },
        { "kafka_start_consuming", R"({"clusterId": "c", "topicName": "t", "startFrom": {"type": "END"}})", "`startFrom`" },
        { "kafka_publish_message", R"({"clusterId": "c", "request": {"topicName": "t", "value": "v"}})", "`request`" },
        { "kafka_publish_message", R"({"clusterId": "c", "request": {"topicName": "t", "value": "v", "headers": [{"key": "k", "value": null}]}})", "`request`" },
        { "kafka_write_file", R"({"path": "/tmp/x"})", "`content`" },
    };
    for (auto const& [command, args, named_key] : cases) {
        auto sink = std::make_shared<RecordingSink>();
        auto answer = ovrel::run_command(context_with(sink), command, Json::parse(args));
        EXPECT_FALSE(answer.resolved) << command << " " << args;
        auto rejection = Json::parse(answer.json);
        ASSERT_TRUE(rejection.is_string()) << answer.json;
        EXPECT_NE(rejection.get<std::string>().find(named_key), std::string::npos) << rejection.get<std::string>();
        EXPECT_TRUE(sink->events().empty());
    }
}

TEST(dispatcher, calls_run_concurrently)
{
    auto backend = ovrel::Backend::create(std::make_shared<RecordingSink>());
    std::promise<void> both_started;
    std::atomic<int> started { 0 };
    // Shared, because both callbacks and the test itself wait for the same result.
    auto shared_future = both_started.get_future().share();
    // Two calls of an unreadable command still run as tasks of their own.
    for (int i = 0; i < 2; ++i) {
        // The first callback counts to 1 and waits; the second counts to 2 and releases it. If the
        // calls ran one after the other, the first would hold up the second until its wait of five
        // seconds ran out.
        EXPECT_TRUE(backend->dispatch_command("kafka_connect", Json::object(), [&](ovrel::CommandAnswer) {
            if (++started == 2)
                both_started.set_value();
            shared_future.wait_for(std::chrono::seconds(5));
        }));
    }
    EXPECT_EQ(shared_future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // The callbacks use locals of this test by reference, so they must be finished before it
    // returns.
    backend->wait_idle();
}

TEST(exit_callback, sets_every_stop_flag_when_the_registry_is_free)
{
    auto registry = ovrel::consumer::new_consumer_state();
    for (auto id : { "a", "b", "c" })
        registry->manager.consumers.emplace(id, ovrel::ActiveConsumer { .cluster_id = "c", .topic = "t" });
    ovrel::request_stop_of_all_consumers(*registry);
    for (auto& [id, consumer] : registry->manager.consumers)
        EXPECT_TRUE(consumer.stop->load()) << id;
}

TEST(exit_callback, changes_nothing_while_the_registry_is_locked)
{
    auto registry = ovrel::consumer::new_consumer_state();
    registry->manager.consumers.emplace("a", ovrel::ActiveConsumer { .cluster_id = "c", .topic = "t" });
    // The lock is held for the rest of the test, so the call below finds the registry taken.
    std::lock_guard held(registry->mutex);
    // Runs on a second thread because this one already owns the lock. The join also shows that the
    // call does not wait for the mutex: if it did, the test would hang here.
    std::thread([&] { ovrel::request_stop_of_all_consumers(*registry); }).join();
    EXPECT_FALSE(registry->manager.consumers.at("a").stop->load());
}

TEST(dispatcher, a_nul_in_a_name_or_setting_is_refused_before_the_command_runs)
{
    auto sink = std::make_shared<RecordingSink>();
    auto context = context_with(sink);
    // The length is given because a string built from the bare literal would stop at the NUL and
    // hold just "x".
    std::string const nul_text("x\0y", 3);
    struct Case {
        char const* command;
        Json args;
        char const* key;
    };
    // Each row has a NUL in one place and is otherwise readable, so the key named in the answer
    // can come from that place alone. For `configs` both the setting's name and its value are
    // tried.
    Case const cases[] = {
        { "kafka_create_topic", { { "clusterId", "c" }, { "topicName", "nul" + nul_text }, { "numPartitions", 1 }, { "replicationFactor", 1 } }, "topicName" },
        { "kafka_create_topic", { { "clusterId", "c" }, { "topicName", "t" }, { "numPartitions", 1 }, { "replicationFactor", 1 }, { "configs", { { nul_text, "1" } } } }, "configs" },
        { "kafka_create_topic", { { "clusterId", "c" }, { "topicName", "t" }, { "numPartitions", 1 }, { "replicationFactor", 1 }, { "configs", { { "a", nul_text } } } }, "configs" },
        { "kafka_delete_topic", { { "clusterId", "c" }, { "topicName", nul_text } }, "topicName" },
        { "kafka_update_topic_config", { { "clusterId", "c" }, { "topicName", "t" }, { "configKey", "k" }, { "configValue", nul_text } }, "configValue" },
        { "kafka_save_cluster", { { "name", nul_text }, { "bootstrapServers", { "h:1" } }, { "authMethod", "NONE" }, { "authConfig", { { "type", "None" } } } }, "name" },
        { "kafka_connect", { { "clusterId", "c" }, { "password", nul_text } }, "password" },
        { "kafka_write_file", { { "path", "/tmp/" + nul_text }, { "content", "c" } }, "path" },
    };
    for (auto const& c : cases) {
        auto answer = ovrel::run_command(context, c.command, c.args);
        ASSERT_FALSE(answer.resolved) << c.command;
        EXPECT_EQ(Json::parse(answer.json),
            "invalid args `" + std::string(c.key) + "` for command `" + c.command + "`: text holds a NUL character");
    }
    EXPECT_TRUE(sink->events().empty());
}

TEST(dispatcher, a_published_message_keeps_its_bytes_whole_and_names_without_nul)
{
    auto sink = std::make_shared<RecordingSink>();
    auto context = context_with(sink);
    std::string const nul_text("x\0y", 3);
    // Sends one publish request and returns its rejection. A resolved answer is a failure here, as
    // even the valid request names a cluster that does not exist.
    auto publish = [&](Json request) {
        auto answer = ovrel::run_command(context, "kafka_publish_message", Json { { "clusterId", "c" }, { "request", std::move(request) } });
        EXPECT_FALSE(answer.resolved);
        return Json::parse(answer.json);
    };
    auto header = [](std::string key, std::string value) { return Json { { "key", std::move(key) }, { "value", std::move(value) } }; };
    auto too_many = Json::array();
    // One header more than the 10,000 allowed.
    for (int i = 0; i < 10'001; ++i)
        too_many.push_back(header("k", "v"));
    struct Case {
        Json request;
        std::string error;
    };
    Case const cases[] = {
        { { { "topicName", "nul" + nul_text }, { "value", "v" }, { "headers", Json::array() } }, "Failed to send message: topic name holds a NUL character" },
        { { { "topicName", "t" }, { "value", "v" }, { "headers", { header(nul_text, "v") } } }, "Failed to send message: a header key holds a NUL character" },
        { { { "topicName", "t" }, { "value", "v" }, { "headers", too_many } }, "Failed to send message: 10001 headers (at most 10000)" },
    };
    // These checks belong to the command and not to the reading of arguments, so they reject with
    // a coded object. They also come before the cluster lookup, which would otherwise answer
    // "Cluster not found".
    for (auto const& c : cases)
        EXPECT_EQ(publish(c.request), (Json { { "code", "TOPIC_ERROR" }, { "message", c.error } }));
    // Bytes with a NUL pass the checks and go on to the cluster lookup.
    ovrel::test::ConfigHome home;
    // Key, value and header value are free bytes in Kafka, unlike topic names and header keys.
    // Reaching the "Cluster not found" error proves that none of the three was refused.
    auto bytes = publish({ { "topicName", "t" }, { "key", nul_text }, { "value", nul_text }, { "headers", { header("k", nul_text) } } });
    EXPECT_EQ(bytes["message"], "Cluster not found: c");
}

TEST(dispatcher, an_unknown_command_name_is_echoed_cut)
{
    // Of the 100,000 characters 200 are echoed, followed by an ellipsis.
    auto answer = ovrel::run_command(context_with(std::make_shared<RecordingSink>()), std::string(100'000, 'k'), Json::object());
    EXPECT_EQ(Json::parse(answer.json), "command " + std::string(200, 'k') + "\u2026 not found");
}
