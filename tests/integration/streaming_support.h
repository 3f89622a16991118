// What the message-streaming tests share: topics made and filled straight
// through librdkafka, a backend connected to the test broker, and an event
// log that tests can wait on.

#pragma once

#include <librdkafka/rdkafka.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "broker_env.h"
#include "lib.h"

namespace ovrel::streaming_test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test::unique_name;

// Destroying a producer drops what is still queued, so it first gets up to 10 s to deliver. For a
// consumer the flush returns an error at once and does no harm.
struct ClientDeleter {
    void operator()(rd_kafka_t* client) const
    {
        rd_kafka_flush(client, 10'000);
        rd_kafka_destroy(client);
    }
};
using Client = std::unique_ptr<rd_kafka_t, ClientDeleter>;

// Settings in extra are applied last and so replace the defaults, including the broker address.
// Problems are recorded as test failures, not thrown, and a client that could not be made comes
// back as a null pointer.
inline Client make_client(rd_kafka_type_t type, std::vector<std::pair<std::string, std::string>> const& extra = {})
{
    rd_kafka_conf_t* conf = rd_kafka_conf_new();
    char error[512];
    // A refused setting marks the test as failed, but the remaining settings are still applied.
    auto set = [&](std::string const& name, std::string const& value) {
        if (rd_kafka_conf_set(conf, name.c_str(), value.c_str(), error, sizeof error) != RD_KAFKA_CONF_OK)
            ADD_FAILURE() << error;
    };
    if (!test::broker_env().plaintext.empty())
        set("bootstrap.servers", test::broker_env().plaintext);
    set("log_level", "0");
    for (auto const& [name, value] : extra)
        set(name, value);
    // On success the new client owns conf. On failure conf still belongs to this function, which
    // is why it is destroyed only in the branch below.
    rd_kafka_t* client = rd_kafka_new(type, conf, error, sizeof error);
    if (!client) {
        ADD_FAILURE() << error;
        rd_kafka_conf_destroy(conf);
    }
    return Client(client);
}

// Topics created and deleted through the Admin API, waiting for each result.
class TopicAdmin {
public:
    // The queue is made from the client, so m_client must stay declared before m_queue.
    TopicAdmin()
        : m_client(make_client(RD_KAFKA_PRODUCER))
        , m_queue(rd_kafka_queue_new(m_client.get()))
    {
    }
    // This body runs before the members are destroyed, so the queue is gone by the time the
    // client's deleter runs.
    ~TopicAdmin() { rd_kafka_queue_destroy(m_queue); }

    // Kept forever and open to any message time, so old and far-future
    // test timestamps are neither refused nor cleaned away.
    void create(std::string const& name, int partitions)
    {
        char error[512];
        rd_kafka_NewTopic_t* topic = rd_kafka_NewTopic_new(name.c_str(), partitions, 1, error, sizeof error);
        // A failed ASSERT only leaves this method. The calling test continues unless it checks for
        // fatal failures itself.
        ASSERT_NE(topic, nullptr) << error;
        rd_kafka_NewTopic_set_config(topic, "retention.ms", "-1");
        rd_kafka_NewTopic_set_config(topic, "message.timestamp.before.max.ms", "9223372036854775807");
        rd_kafka_NewTopic_set_config(topic, "message.timestamp.after.max.ms", "9223372036854775807");
        // This only starts the request. The answer arrives later as an event on m_queue, and the
        // topic description can be freed at once because the library keeps its own copy.
        rd_kafka_CreateTopics(m_client.get(), &topic, 1, nullptr, m_queue);
        rd_kafka_NewTopic_destroy(topic);
        rd_kafka_event_t* event = rd_kafka_queue_poll(m_queue, 30'000);
        ASSERT_NE(event, nullptr) << "no answer to CreateTopics";
        std::size_t count = 0;
        auto const* results = rd_kafka_CreateTopics_result_topics(rd_kafka_event_CreateTopics_result(event), &count);
        // Errors come on two levels: the event's error concerns the whole request, and each topic
        // has a result of its own. The results live inside the event, so it is destroyed only
        // after they are read.
        ASSERT_EQ(rd_kafka_event_error(event), RD_KAFKA_RESP_ERR_NO_ERROR) << rd_kafka_event_error_string(event);
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(rd_kafka_topic_result_error(results[0]), RD_KAFKA_RESP_ERR_NO_ERROR)
            << rd_kafka_topic_result_error_string(results[0]);
        rd_kafka_event_destroy(event);
        // The broker's answer does not yet mean that the partitions can be written to or read
        // from.
        wait_until_led(name, partitions);
    }

    // Follows the same path as create, from request to event on m_queue, but returns on the answer
    // without waiting for the metadata to change.
    void remove(std::string const& name)
    {
        rd_kafka_DeleteTopic_t* topic = rd_kafka_DeleteTopic_new(name.c_str());
        rd_kafka_DeleteTopics(m_client.get(), &topic, 1, nullptr, m_queue);
        rd_kafka_DeleteTopic_destroy(topic);
        rd_kafka_event_t* event = rd_kafka_queue_poll(m_queue, 30'000);
        ASSERT_NE(event, nullptr) << "no answer to DeleteTopics";
        EXPECT_EQ(rd_kafka_event_error(event), RD_KAFKA_RESP_ERR_NO_ERROR);
        rd_kafka_event_destroy(event);
    }

private:
    // A new topic's partitions have leaders a moment after creation.
    void wait_until_led(std::string const& name, int partitions)
    {
        auto deadline = Clock::now() + 30s;
        while (Clock::now() < deadline) {
            // Passing this handle, with 0 for all topics, limits the metadata to the one topic, so
            // topics[0] below is the one asked for.
            rd_kafka_topic_t* handle = rd_kafka_topic_new(m_client.get(), name.c_str(), nullptr);
            rd_kafka_metadata_t const* metadata = nullptr;
            bool ready = false;
            if (rd_kafka_metadata(m_client.get(), 0, handle, &metadata, 5000) == RD_KAFKA_RESP_ERR_NO_ERROR) {
                auto const& topic = metadata->topics[0];
                // Metadata may lag behind the creation, so the partition count must match as well.
                // With three partitions, leaders 1, 1 and -1 are not ready, since a negative
                // leader means none.
                ready = topic.err == RD_KAFKA_RESP_ERR_NO_ERROR && topic.partition_cnt == partitions;
                // Having ready in the loop condition stops at the first partition without a leader
                // and skips the loop when the topic check has failed.
                for (int i = 0; ready && i < topic.partition_cnt; ++i)
                    ready = topic.partitions[i].leader >= 0 && topic.partitions[i].err == RD_KAFKA_RESP_ERR_NO_ERROR;
                rd_kafka_metadata_destroy(metadata);
            }
            rd_kafka_topic_destroy(handle);
            if (ready)
                return;
            std::this_thread::sleep_for(50ms);
        }
        FAIL() << "topic " << name << " got no leaders";
    }

    Client m_client;
    rd_kafka_queue_t* m_queue;
};

// A nullopt key, value or header value is sent as a Kafka null, while an empty string is sent as
// present with length 0.
struct TestRecord {
    std::optional<std::string> key {};
    std::optional<std::string> value {};
    std::vector<std::pair<std::string, std::optional<std::string>>> headers {};
    std::int32_t partition { 0 };
    std::int64_t timestamp_ms { 0 }; // 0: the producer's clock
};

// Writes records with librdkafka's producer and waits until all are stored.
class TestProducer {
public:
    // To the test broker, unless other servers are named.
    explicit TestProducer(std::optional<std::string> const& servers = std::nullopt)
        : m_client(make_client(RD_KAFKA_PRODUCER, settings(servers)))
    {
    }

    // Returns once the record is queued, not stored. Call flush before relying on the record being
    // in the topic.
    void produce(std::string const& topic, TestRecord const& record)
    {
        // A successful send hands these headers to librdkafka. A failed one leaves them here, so
        // the retry below can pass the same list again.
        rd_kafka_headers_t* headers = rd_kafka_headers_new(record.headers.size());
        for (auto const& [name, value] : record.headers)
            rd_kafka_header_add(headers, name.data(), static_cast<ssize_t>(name.size()), value ? value->data() : nullptr,
                value ? static_cast<ssize_t>(value->size()) : 0);
        void const* key = record.key ? record.key->data() : nullptr;
        std::size_t key_size = record.key ? record.key->size() : 0;
        // The cast only satisfies the macro's parameter type. RD_KAFKA_MSG_F_COPY makes the
        // library copy the bytes, so record may go away after the call.
        char* value = record.value ? const_cast<char*>(record.value->data()) : nullptr;
        std::size_t value_size = record.value ? record.value->size() : 0;
        rd_kafka_resp_err_t error;
        do {
            error = rd_kafka_producev(m_client.get(), RD_KAFKA_V_TOPIC(topic.c_str()),
                RD_KAFKA_V_PARTITION(record.partition), RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY),
                RD_KAFKA_V_KEY(key, key_size), RD_KAFKA_V_VALUE(value, value_size),
                RD_KAFKA_V_HEADERS(headers), RD_KAFKA_V_TIMESTAMP(record.timestamp_ms), RD_KAFKA_V_END);
            // A full local queue is the one error worth repeating. Polling for up to 100 ms gives
            // deliveries time to make room; any other error ends the loop and fails the assertion.
            if (error == RD_KAFKA_RESP_ERR__QUEUE_FULL)
                rd_kafka_poll(m_client.get(), 100);
        } while (error == RD_KAFKA_RESP_ERR__QUEUE_FULL);
        ASSERT_EQ(error, RD_KAFKA_RESP_ERR_NO_ERROR) << rd_kafka_err2str(error);
    }

    // With count 3 this writes key-0/value-0 to key-2/value-2, in that order, to a single
    // partition. It flushes at the end, so no further call is needed.
    void produce_many(std::string const& topic, int count, std::int32_t partition = 0)
    {
        for (int i = 0; i < count; ++i)
            produce(topic, { .key = "key-" + std::to_string(i), .value = "value-" + std::to_string(i), .partition = partition });
        flush();
    }

    // Fails the test if messages are still outstanding after 30 s.
    void flush() { ASSERT_EQ(rd_kafka_flush(m_client.get(), 30'000), RD_KAFKA_RESP_ERR_NO_ERROR); }

private:
    // Static because it runs while m_client is still being initialised.
    static std::vector<std::pair<std::string, std::string>> settings(std::optional<std::string> const& servers)
    {
        // Idempotence keeps records in order and free of duplicates when the library retries a
        // send, so tests can rely on the sequence they produced.
        std::vector<std::pair<std::string, std::string>> settings = { { "linger.ms", "5" }, { "enable.idempotence", "true" } };
        if (servers)
            settings.emplace_back("bootstrap.servers", *servers);
        return settings;
    }

    Client m_client;
};

// Keeps every event in send order and lets a test wait for a condition on them.
class EventLog final : public EventSink {
public:
    // The append happens under the lock and then wakes all waiters, which check their conditions
    // again. The payload must be valid JSON, or parse throws.
    void send_event(std::string_view name, std::string payload_json) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back({ std::string(name), nlohmann::json::parse(payload_json) });
        m_changed.notify_all();
    }

    struct Event {
        std::string name;
        nlohmann::json payload;
    };

    // Returns a copy, so callers can go through it without the lock while more events arrive.
    std::vector<Event> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    // An empty consumer_id matches events of any consumer. With an id given, an event lacking
    // consumerId counts as "" and is left out. It works on a list passed in and takes no lock, so
    // it can be used inside a wait_for condition.
    static std::vector<Event> named_in(std::vector<Event> const& events, std::string_view name,
        std::string const& consumer_id = {})
    {
        std::vector<Event> out;
        for (auto const& event : events) {
            if (event.name == name && (consumer_id.empty() || event.payload.value("consumerId", "") == consumer_id))
                out.push_back(event);
        }
        return out;
    }

    std::vector<Event> named(std::string_view name, std::string const& consumer_id = {}) const
    {
        return named_in(events(), name, consumer_id);
    }

    // Waits until the consumer has sent at least `count` events of the name.
    bool wait_for_events(std::string_view name, std::string const& consumer_id, std::size_t count,
        std::chrono::milliseconds timeout = 20s) const
    {
        // Filters the list that wait_for hands over. Calling named() here would lock m_mutex a
        // second time on the same thread.
        return wait_for([&](auto const& events) { return named_in(events, name, consumer_id).size() >= count; }, timeout);
    }

    // The messages of every batch event of the consumer, in arrival order.
    std::vector<nlohmann::json> messages(std::string const& consumer_id) const
    {
        std::vector<nlohmann::json> out;
        for (auto const& event : named("kafka-messages-batch", consumer_id)) {
            for (auto const& message : event.payload["messages"])
                out.push_back(message);
        }
        return out;
    }

    // Gives the size each batch states about itself, not a count of its messages array.
    std::vector<std::size_t> batch_sizes(std::string const& consumer_id) const
    {
        std::vector<std::size_t> out;
        for (auto const& event : named("kafka-messages-batch", consumer_id))
            out.push_back(event.payload["batchSize"].get<std::size_t>());
        return out;
    }

    // The condition runs with m_mutex held, so it must not call events(), named() or other members
    // that lock. It is checked before the first wait, so a condition already met returns at once.
    // On a timeout the result is the condition's last value.
    bool wait_for(std::function<bool(std::vector<Event> const&)> const& condition,
        std::chrono::milliseconds timeout = 20s) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return condition(m_events); });
    }

    // Adds up the stated batch sizes: batches of 3 and 4 satisfy a count of 7. The lambda reads
    // m_events directly because wait_for already holds the lock.
    bool wait_for_messages(std::string const& consumer_id, std::size_t count, std::chrono::milliseconds timeout = 20s) const
    {
        return wait_for([&](auto const&) {
            std::size_t seen = 0;
            for (auto const& event : m_events) {
                if (event.name == "kafka-messages-batch" && event.payload["consumerId"] == consumer_id)
                    seen += event.payload["batchSize"].template get<std::size_t>();
            }
            return seen >= count;
        }, timeout);
    }

private:
    // Mutable so that the const readers can lock and wait.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Event> m_events;
};

// A backend context whose connection registry holds the test broker under
// cluster ids of the test's choosing.
class StreamingBackend {
public:
    StreamingBackend()
        : StreamingBackend(std::make_shared<EventLog>(), nullptr)
    {
    }

    // Events reach the log through `front` when there is one: a sink of the
    // test's own that passes them on.
    StreamingBackend(std::shared_ptr<EventLog> log, std::shared_ptr<EventSink> front)
        : events(std::move(log))
        , context {
            .connections = { KafkaConnectionManager::create() },
            .consumers = { consumer::new_consumer_state() },
            .app = AppHandle(front ? std::move(front) : events),
        }
    {
    }

    ~StreamingBackend()
    {
        // Tasks must not outlive the event log they send to.
        consumer::stop_all_and_wait(*context.consumers.registry, 10s);
    }

    // An empty server list means the test broker. The id doubles as the cluster's name, and later
    // commands refer to the cluster by it.
    void connect(std::string const& cluster_id, std::vector<std::string> servers = {})
    {
        KafkaCluster cluster;
        cluster.id = cluster_id;
        cluster.name = cluster_id;
        cluster.bootstrap_servers = servers.empty() ? std::vector { test::broker_env().plaintext } : servers;
        auto connected = context.connections.connections->connect(cluster_id, cluster, std::nullopt, std::nullopt);
        ASSERT_TRUE(connected.has_value()) << connected.error();
    }

    CommandAnswer run(std::string const& command, nlohmann::json const& args) const
    {
        return run_command(context, command, args);
    }

    // A refused command is recorded as a failure without stopping the test, and the error body is
    // then returned in place of the result.
    nlohmann::json run_ok(std::string const& command, nlohmann::json const& args) const
    {
        auto answer = run(command, args);
        EXPECT_TRUE(answer.resolved) << command << ": " << answer.json;
        return nlohmann::json::parse(answer.json);
    }

    // Starts a consumer and yields its id; fails the test when the start fails.
    std::string start(nlohmann::json args) const
    {
        auto answer = run_ok("kafka_start_consuming", args);
        // After a failed start without a consumerId this yields "". Passed on to EventLog::named,
        // an empty id would match every consumer.
        return answer.value("consumerId", "");
    }

    nlohmann::json start_error(nlohmann::json args) const
    {
        auto answer = run("kafka_start_consuming", args);
        EXPECT_FALSE(answer.resolved) << answer.json;
        return nlohmann::json::parse(answer.json);
    }

    // Reads the registry directly instead of through a command, so it has to take the registry's
    // mutex itself.
    bool is_registered(std::string const& consumer_id) const
    {
        std::lock_guard lock(context.consumers.registry->mutex);
        return context.consumers.registry->manager.consumers.contains(consumer_id);
    }

    // Asks about the polling tasks, not the registered consumers that is_registered looks up.
    // False means some were still running at the timeout.
    bool wait_until_tasks_end(std::chrono::milliseconds timeout = 5s) const
    {
        return context.consumers.registry->polling_tasks.wait_until_none(timeout);
    }

    // Declared before context because context's app takes this pointer when there is no front
    // sink. Members are destroyed in reverse, so context goes first.
    std::shared_ptr<EventLog> events;
    CommandContext context;
};

// Meant as the startFrom argument of kafka_start_consuming. The inner pair begins with a string,
// so nlohmann builds an object and not an array.
inline nlohmann::json from_beginning()
{
    return { { "type", "beginning" } };
}

}
