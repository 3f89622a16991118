// A page that takes events slowly holds the polling task back: the events
// waiting for it never pass their bound, and every message still arrives
// once and in order. A stop or a disconnect ends a waiting task at once.

#include "streaming_support.h"

#include <atomic>
#include <deque>

#include "send_budget.h"

using namespace ovrel::streaming_test;
using nlohmann::json;
using ovrel::EventSink;
using ovrel::SendBudget;

namespace {

constexpr char const* cluster = "back-pressure-cluster";

// Takes one event every `take_time` on a thread of its own, passing it to the
// log; what waits for it is held against the bound as the page channel does.
class SlowSink final : public EventSink {
public:
    SlowSink(std::shared_ptr<EventLog> log, std::size_t bound, std::chrono::milliseconds take_time)
        : m_log(std::move(log))
        , m_budget(bound)
        , m_take_time(take_time)
        , m_taker([this] { take_loop(); })
    {
    }

    ~SlowSink() override
    {
        m_ending = true;
        m_taker.join();
    }

    void send_event(std::string_view name, std::string payload_json) override
    {
        m_budget.reserve(payload_json.size());
        queue(name, std::move(payload_json));
    }

    void send_event_when_room(std::string_view name, std::string payload_json, std::atomic<bool> const& cancelled) override
    {
        m_budget.reserve_when_room(payload_json.size(), cancelled);
        queue(name, std::move(payload_json));
    }

    // A page that takes nothing until it is let go.
    void hold() { m_holding = true; }

    SendBudget const& budget() const { return m_budget; }

private:
    void queue(std::string_view name, std::string payload)
    {
        std::lock_guard lock(m_mutex);
        m_queue.emplace_back(std::string(name), std::move(payload));
    }

    void take_loop()
    {
        while (!m_ending) {
            std::this_thread::sleep_for(m_take_time);
            if (m_holding)
                continue;
            std::optional<std::pair<std::string, std::string>> event;
            {
                std::lock_guard lock(m_mutex);
                if (!m_queue.empty()) {
                    event = std::move(m_queue.front());
                    m_queue.pop_front();
                }
            }
            if (!event)
                continue;
            auto size = event->second.size();
            m_log->send_event(event->first, std::move(event->second));
            m_budget.release(size);
        }
    }

    std::shared_ptr<EventLog> m_log;
    SendBudget m_budget;
    std::chrono::milliseconds m_take_time;
    std::mutex m_mutex;
    std::deque<std::pair<std::string, std::string>> m_queue;
    std::atomic<bool> m_holding { false };
    std::atomic<bool> m_ending { false };
    std::thread m_taker;
};

class BackPressureTest : public ::testing::Test {
protected:
    void SetUp() override { OVREL_REQUIRE_BROKER(); }

    // A topic of `partitions`, each filled with `per_partition` messages.
    std::string filled_topic(int partitions, int per_partition)
    {
        auto name = unique_name("back-pressure");
        admin.create(name, partitions);
        for (int p = 0; p < partitions; ++p)
            producer.produce_many(name, per_partition, p);
        return name;
    }

    static json start_args(std::string const& topic)
    {
        return { { "clusterId", cluster }, { "topicName", topic }, { "startFrom", from_beginning() },
            { "bufferLimit", 1'000'000 } };
    }

    TopicAdmin admin;
    TestProducer producer;
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
};

}

TEST_F(BackPressureTest, a_slow_page_never_has_more_than_the_bound_waiting_and_gets_every_message_once_in_order)
{
    constexpr int partitions = 3, per_partition = 1500;
    // A few batches' worth, so the task has to wait for most of the topic.
    constexpr std::size_t bound = 64 * 1024;
    auto topic = filled_topic(partitions, per_partition);
    auto sink = std::make_shared<SlowSink>(log, bound, 2ms);
    {
        StreamingBackend backend(log, sink);
        backend.connect(cluster);
        auto id = backend.start(start_args(topic));
        ASSERT_TRUE(log->wait_for_messages(id, partitions * per_partition, 60s));

        EXPECT_LE(sink->budget().peak(), bound);
        std::map<std::int32_t, std::vector<std::int64_t>> offsets;
        for (auto const& message : log->messages(id))
            offsets[message["partition"].get<std::int32_t>()].push_back(message["offset"].get<std::int64_t>());
        ASSERT_EQ(offsets.size(), static_cast<std::size_t>(partitions));
        for (auto const& [partition, seen] : offsets) {
            ASSERT_EQ(seen.size(), static_cast<std::size_t>(per_partition)) << "partition " << partition;
            for (int i = 0; i < per_partition; ++i)
                ASSERT_EQ(seen[i], i) << "partition " << partition;
        }
    }
    admin.remove(topic);
}

TEST_F(BackPressureTest, a_stop_or_a_disconnect_ends_a_task_that_waits_for_room_at_once)
{
    auto topic = filled_topic(1, 2000);
    for (std::string how : { "kafka_stop_consuming", "kafka_disconnect" }) {
        SCOPED_TRACE(how);
        auto sink = std::make_shared<SlowSink>(log, 16 * 1024, 1ms);
        sink->hold();
        StreamingBackend backend(log, sink);
        backend.connect(cluster);
        auto id = backend.start(start_args(topic));
        // The page takes nothing: the task sends what fits, then waits.
        std::this_thread::sleep_for(500ms);
        ASSERT_GT(sink->budget().held(), 0u);
        ASSERT_TRUE(backend.is_registered(id));

        // The ending task's last batch goes at once, before the command's
        // own wait for its consumers is over.
        auto held_while_waiting = sink->budget().held();
        if (how == "kafka_stop_consuming")
            backend.run_ok(how, { { "clusterId", cluster }, { "consumerId", id } });
        else
            backend.run_ok(how, { { "clusterId", cluster } });
        EXPECT_GT(sink->budget().held(), held_while_waiting);
        EXPECT_TRUE(backend.wait_until_tasks_end());
    }
    admin.remove(topic);
}
