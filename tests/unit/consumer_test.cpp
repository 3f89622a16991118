/*
 * Checks the consumer commands and the helpers under them: topic name validation, RFC 3339 start
 * times, and the registry of running consumers. Registry entries are added without a Kafka client;
 * a test keeps the shared stop flag of an entry and watches it even after the entry is gone. The
 * command tests send JSON through run_command, then compare both the answer and the log event that
 * the recording sink caught. The registry's map is touched under its mutex, and the lock is
 * released before a command or a stop runs. Several checks depend on time, because stopping
 * includes a wait of at least 100 ms.
 */
#include <gtest/gtest.h>

#include <thread>

#include "config_home.h"
#include "consumer.h"
#include "lib.h"
#include "test_support.h"
#include "time_text.h"

using namespace std::chrono_literals;
using ovrel::ActiveConsumer;
using ovrel::ConsumerRegistry;
using ovrel::Json;

namespace {

// Registers an entry without a client: control commands only touch flags.
ovrel::SharedFlag add_entry(ConsumerRegistry& registry, std::string const& id, std::string const& cluster_id)
{
    ActiveConsumer entry { .id = id, .cluster_id = cluster_id, .topic = "t", .buffer_limit = 1000 };
    // Taken before the entry is moved into the map. The flag is shared, so it can still be read
    // after the entry has been erased.
    auto stop = entry.stop.shared();
    std::lock_guard lock(registry.mutex);
    // emplace keeps an existing entry, so use a new id each time; otherwise the returned flag
    // would belong to an entry that was not stored.
    registry.manager.consumers.emplace(id, std::move(entry));
    return stop;
}

// Takes the lock itself, so call it without holding the registry's mutex.
bool is_registered(ConsumerRegistry& registry, std::string const& id)
{
    std::lock_guard lock(registry.mutex);
    return registry.manager.consumers.contains(id);
}

// The connection manager is new and has no connected cluster. Callers keep their own pointers to
// the sink and the registry so they can look into both after a command.
ovrel::CommandContext context_with(std::shared_ptr<ovrel::test::RecordingSink> sink,
    std::shared_ptr<ConsumerRegistry> registry)
{
    return ovrel::CommandContext {
        .connections = { ovrel::KafkaConnectionManager::create() },
        .consumers = { std::move(registry) },
        .app = ovrel::AppHandle(std::move(sink)),
    };
}

}

TEST(topic_name, is_checked_for_emptiness_length_reserved_names_and_characters_in_that_order)
{
    struct Case {
        std::string name;
        std::optional<std::string> error;
    };
    // The limit is 249 characters: 249 passes and 250 does not. The 250 blanks report their length
    // and not the blank, which shows that length is checked before characters. Three dots pass
    // because just one and two dots are reserved. In the name with two bad characters, the one at
    // position 2 is reported and not the slash after it.
    Case const cases[] = {
        { "orders.v2_final-1", std::nullopt },
        { std::string(249, 'a'), std::nullopt },
        { "", "Topic name cannot be empty" },
        { std::string(250, 'a'), "Topic name exceeds maximum length of 249 characters (got 250)" },
        { std::string(250, ' '), "Topic name exceeds maximum length of 249 characters (got 250)" },
        { ".", "'.' is a reserved topic name" },
        { "..", "'..' is a reserved topic name" },
        { "...", std::nullopt },
        { "a b", "Topic name contains invalid character ' ' at position 1. Only alphanumeric characters, '.', '_', and '-' are allowed." },
        // Positions count characters, not bytes.
        { "\xc3\xa9t\xc3\xa9", "Topic name contains invalid character '\xc3\xa9' at position 0. Only alphanumeric characters, '.', '_', and '-' are allowed." },
        { "ab\xe2\x82\xac/", "Topic name contains invalid character '\xe2\x82\xac' at position 2. Only alphanumeric characters, '.', '_', and '-' are allowed." },
        { "x\xf0\x9f\x98\x80", "Topic name contains invalid character '\xf0\x9f\x98\x80' at position 1. Only alphanumeric characters, '.', '_', and '-' are allowed." },
        { "a/b", "Topic name contains invalid character '/' at position 1. Only alphanumeric characters, '.', '_', and '-' are allowed." },
    };
    for (auto const& c : cases) {
        auto result = ovrel::consumer::validate_topic_name(c.name);
        if (c.error) {
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error(), *c.error);
        } else {
            // The streamed text is evaluated only when the check fails, so error() is not called
            // on a successful result.
            EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error();
        }
    }
}

TEST(start_time, rfc3339_texts_are_read_as_utc_milliseconds)
{
    struct Case {
        char const* text;
        std::int64_t milliseconds;
    };
    // An offset is subtracted to reach UTC: 12:30:45.250 at +02:00 is 10:30:45.250. At -05:30 it
    // is 18:00:45.250, which is 7.5 hours or 27000000 ms later, the difference between the two
    // numbers. Nine fraction digits are accepted and reduced to milliseconds. Times before 1970
    // are negative, down to year 0000.
    Case const cases[] = {
        { "1970-01-01T00:00:00Z", 0 },
        { "1970-01-01T00:00:01.5Z", 1500 },
        { "1970-01-01T00:00:01.123456789Z", 1123 },
        { "2024-02-29T12:30:45.250+02:00", 1709202645250 },
        { "2024-02-29T12:30:45.250-05:30", 1709229645250 },
        { "2024-02-29T10:30:45.250+00:00", 1709202645250 },
        // A blank for the separator and lower-case letters are read too.
        { "2024-02-29 10:30:45.250z", 1709202645250 },
        { "2024-02-29t10:30:45.250Z", 1709202645250 },
        { "1969-12-31T23:59:59.999Z", -1 },
        { "0000-01-01T00:00:00Z", -62167219200000 },
    };
    for (auto const& c : cases) {
        auto parsed = ovrel::parse_rfc3339_milliseconds(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
        EXPECT_EQ(parsed.value(), c.milliseconds) << c.text;
    }
}

TEST(start_time, unreadable_texts_give_the_reason)
{
    struct Case {
        char const* text;
        char const* reason;
    };
    // The reasons tell apart a wrong character, a text that ends too soon, extra text after a full
    // time, and a value that cannot exist. A date alone or a time without a zone ends too soon, so
    // the zone is required. 2023 has no 29 February, and hour 24 is refused in the time and in the
    // offset.
    Case const cases[] = {
        { "yesterday", "input contains invalid characters" },
        { "2024-02-29", "premature end of input" },
        { "2024-02-29T10:30:45", "premature end of input" },
        { "2024-02-29T10:30:45.Z", "input contains invalid characters" },
        { "2024-02-29T10:30:45Zjunk", "trailing input" },
        { "2023-02-29T10:30:45Z", "input is out of range" },
        { "2024-13-01T10:30:45Z", "input is out of range" },
        { "2024-01-01T24:00:00Z", "input is out of range" },
        { "2024-01-01T10:60:00Z", "input is out of range" },
        { "2024-01-01T10:00:00+24:00", "input is out of range" },
        { "", "premature end of input" },
    };
    for (auto const& c : cases) {
        auto parsed = ovrel::parse_rfc3339_milliseconds(c.text);
        ASSERT_FALSE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed.error(), c.reason) << c.text;
    }
}

TEST(consumer_registry, an_entry_that_leaves_the_registry_stops_its_task)
{
    ConsumerRegistry registry;
    auto erased = add_entry(registry, "erased", "c");
    auto cleared = add_entry(registry, "cleared", "c");
    // Also shows that moving the entry into the map, and destroying the emptied local in
    // add_entry, does not set the flag.
    EXPECT_FALSE(erased->load());
    {
        std::lock_guard lock(registry.mutex);
        registry.manager.consumers.erase("erased");
    }
    // Nothing asked this consumer to stop; leaving the map was enough to set its flag. The other
    // entry is untouched until clear removes it.
    EXPECT_TRUE(erased->load());
    EXPECT_FALSE(cleared->load());
    {
        std::lock_guard lock(registry.mutex);
        registry.manager.consumers.clear();
    }
    EXPECT_TRUE(cleared->load());
}

TEST(consumer_registry, stopping_all_of_a_cluster_also_stops_entries_added_during_the_wait)
{
    ConsumerRegistry registry;
    auto running = add_entry(registry, "running", "c");
    auto other_cluster = add_entry(registry, "other", "d");
    ovrel::SharedFlag late;
    // Runs on a second thread so that an entry can be added while the stop is still waiting.
    std::thread stopper([&] { ovrel::consumer::stop_all_for_cluster(registry, "c"); });
    // Long enough for the stop to have begun, and well short of its wait of at least 100 ms, so
    // the late entry arrives in between.
    std::this_thread::sleep_for(30ms);
    late = add_entry(registry, "late", "c");
    // Still running right after it is added; it is stopped when the wait is over.
    EXPECT_FALSE(late->load());
    stopper.join();
    EXPECT_TRUE(running->load());
    EXPECT_TRUE(late->load());
    // The other cluster's consumer must be neither stopped nor removed.
    EXPECT_FALSE(other_cluster->load());
    EXPECT_FALSE(is_registered(registry, "running"));
    EXPECT_FALSE(is_registered(registry, "late"));
    EXPECT_TRUE(is_registered(registry, "other"));
}

TEST(consumer_registry, stopping_all_of_a_cluster_waits_even_when_none_matched)
{
    ConsumerRegistry registry;
    auto started = std::chrono::steady_clock::now();
    // No entry matches, but the wait still matters: a consumer could be registered during it, as
    // in the test above.
    ovrel::consumer::stop_all_for_cluster(registry, "nobody");
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
}

TEST(consumer_control, pause_resume_and_stop_check_the_entry_and_its_cluster)
{
    auto sink = std::make_shared<ovrel::test::RecordingSink>();
    auto registry = ovrel::consumer::new_consumer_state();
    auto stop = add_entry(*registry, "id-1", "c");
    auto context = context_with(sink, registry);
    // Reads the flag under the lock. at() throws if the entry is missing, so each call also shows
    // that the consumer is still registered.
    auto paused = [&] {
        std::lock_guard lock(registry->mutex);
        return registry->manager.consumers.at("id-1").paused->load();
    };
    struct Case {
        char const* command;
        char const* cluster;
        char const* consumer;
        std::optional<std::string> error;
    };
    // The cases run in order on the same entry, so state carries over. Pausing twice and resuming
    // twice both succeed, which makes the commands repeatable. An unknown id and a wrong cluster
    // give different errors.
    Case const cases[] = {
        { "kafka_pause_consuming", "c", "id-1", std::nullopt },
        { "kafka_pause_consuming", "c", "id-1", std::nullopt },
        { "kafka_resume_consuming", "c", "id-1", std::nullopt },
        { "kafka_resume_consuming", "c", "id-1", std::nullopt },
        { "kafka_pause_consuming", "c", "id-9", "Consumer id-9 not found" },
        { "kafka_resume_consuming", "c", "id-9", "Consumer id-9 not found" },
        { "kafka_pause_consuming", "d", "id-1", "Consumer id-1 does not belong to cluster d" },
        { "kafka_resume_consuming", "d", "id-1", "Consumer id-1 does not belong to cluster d" },
        { "kafka_stop_consuming", "d", "id-1", "Consumer id-1 does not belong to cluster d" },
    };
    // Follows the last command that succeeded. A refused command does not change it, so the check
    // after each case also proves that failures leave the flag alone.
    bool expect_paused = false;
    for (auto const& c : cases) {
        auto answer = ovrel::run_command(context, c.command, Json { { "clusterId", c.cluster }, { "consumerId", c.consumer } });
        if (c.error) {
            EXPECT_FALSE(answer.resolved) << c.command;
            EXPECT_EQ(Json::parse(answer.json), Json({ { "code", "CONSUMER_ERROR" }, { "message", *c.error } }));
        } else {
            EXPECT_TRUE(answer.resolved) << answer.json;
            EXPECT_EQ(Json::parse(answer.json), Json({ { "success", true } }));
            expect_paused = std::string(c.command) == "kafka_pause_consuming";
        }
        EXPECT_EQ(paused(), expect_paused) << c.command;
        // Every outcome is reported, failures with the error's text.
        auto log = Json::parse(sink->events().back().payload);
        // Drops the six characters of kafka_, so kafka_pause_consuming is logged as
        // pause_consuming.
        std::string operation = std::string(c.command).substr(6);
        EXPECT_EQ(log["message"], operation + (c.error ? " failed" : " completed"));
        EXPECT_EQ(log["clusterId"], c.cluster);
        EXPECT_EQ(log["details"], c.error ? *c.error : std::string(c.consumer));
    }
    // The refused stop from the wrong cluster must not have set the stop flag.
    EXPECT_FALSE(stop->load());
    // Exactly one event per command, whether it succeeded or failed.
    EXPECT_EQ(sink->events().size(), std::size(cases));
}

TEST(consumer_control, stop_waits_for_the_task_then_removes_the_entry)
{
    auto sink = std::make_shared<ovrel::test::RecordingSink>();
    auto registry = ovrel::consumer::new_consumer_state();
    auto stop = add_entry(*registry, "id-1", "c");
    auto context = context_with(sink, registry);
    auto started = std::chrono::steady_clock::now();
    auto answer = ovrel::run_command(context, "kafka_stop_consuming", Json { { "clusterId", "c" }, { "consumerId", "id-1" } });
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(answer.resolved);
    EXPECT_TRUE(stop->load());
    EXPECT_FALSE(is_registered(*registry, "id-1"));
    // The command answers after the wait, not as soon as the flag is set.
    EXPECT_GE(waited, 100ms);
    auto log = Json::parse(sink->events().back().payload);
    EXPECT_EQ(log["message"], "stop_consuming completed");
    EXPECT_EQ(log["details"], "id-1");
    // The logged duration includes the wait.
    EXPECT_GE(log["durationMs"].get<int>(), 100);

    // A consumer that is gone stops at once and still succeeds.
    started = std::chrono::steady_clock::now();
    answer = ovrel::run_command(context, "kafka_stop_consuming", Json { { "clusterId", "c" }, { "consumerId", "never" } });
    EXPECT_TRUE(answer.resolved);
    // Well under the 100 ms of a real stop, so this shows that the wait was skipped.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 50ms);
    EXPECT_EQ(Json::parse(sink->events().back().payload)["message"], "stop_consuming completed");
}

TEST(consumer_start, an_unconnected_cluster_is_named_before_the_topic_is_checked)
{
    auto sink = std::make_shared<ovrel::test::RecordingSink>();
    auto context = context_with(sink, ovrel::consumer::new_consumer_state());
    // The topic name is empty as well, which would be an error of its own. Getting the cluster's
    // error shows that the connection is looked up first.
    auto answer = ovrel::run_command(context, "kafka_start_consuming",
        Json { { "clusterId", "gone" }, { "topicName", "" }, { "startFrom", { { "type", "end" }, { "offset", 5 } } }, { "groupId", nullptr } });
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(Json::parse(answer.json), Json({ { "code", "NOT_CONNECTED" }, { "message", "Cluster not connected: gone" } }));
    // Unlike a failed pause or resume, this refusal leaves no log event.
    EXPECT_TRUE(sink->events().empty());
}

TEST(publishing, a_cluster_missing_from_the_store_is_refused_before_anything_is_sent)
{
    // Declared first, so it is destroyed last and covers the whole run of the command.
    ovrel::test::ConfigHome home;
    auto sink = std::make_shared<ovrel::test::RecordingSink>();
    auto context = context_with(sink, ovrel::consumer::new_consumer_state());
    auto answer = ovrel::run_command(context, "kafka_publish_message",
        Json { { "clusterId", "unknown" }, { "request", { { "topicName", "t" }, { "value", "v" }, { "headers", Json::array() } } } });
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(Json::parse(answer.json), Json({ { "code", "NOT_FOUND" }, { "message", "Cluster not found: unknown" } }));
    // The refusal comes before any event is emitted, so the sink stays empty.
    EXPECT_TRUE(sink->events().empty());
}
