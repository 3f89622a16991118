#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "lib.h"
#include "test_support.h"

using ovrel::Json;
using ovrel::test::RecordingSink;

namespace {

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
    EXPECT_TRUE(sink->events().empty());
}

TEST(dispatcher, first_unreadable_argument_in_reading_order_decides_the_rejection)
{
    struct Case {
        char const* command;
        char const* args;
        char const* named_key;
    };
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
    auto shared_future = both_started.get_future().share();
    // Two calls of an unreadable command still run as tasks of their own.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(backend->dispatch_command("kafka_connect", Json::object(), [&](ovrel::CommandAnswer) {
            if (++started == 2)
                both_started.set_value();
            shared_future.wait_for(std::chrono::seconds(5));
        }));
    }
    EXPECT_EQ(shared_future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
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
    std::lock_guard held(registry->mutex);
    std::thread([&] { ovrel::request_stop_of_all_consumers(*registry); }).join();
    EXPECT_FALSE(registry->manager.consumers.at("a").stop->load());
}
