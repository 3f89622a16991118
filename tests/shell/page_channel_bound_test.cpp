// The channel to the page under load: a page that takes its calls slowly
// holds the producers back, and nothing is lost, doubled or reordered.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "shell/page_channel.h"

using namespace ovrel;
using namespace ovrel::shell;
using namespace std::chrono_literals;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// A page that needs `take_time` for every call, and records what it saw.
class SlowPage {
public:
    // The deliverer keeps a bare pointer to this page, which is why the destructor has to take it
    // out of the channel again.
    SlowPage(std::shared_ptr<PageChannel> channel, std::chrono::milliseconds take_time)
        : m_channel(std::move(channel))
        , m_take_time(take_time)
    {
        m_channel->set_deliverer([this](std::vector<std::string> messages, std::function<void()> taken) {
            // m_taking is set from the start of a call until its timer fires, so a call that comes
            // in between is counted as overlapping.
            if (m_taking)
                ++overlapping_calls;
            m_taking = true;
            call_starts.push_back(Clock::now());
            held_at_call.push_back(m_channel->held_bytes());
            std::size_t bytes = 0;
            for (auto& message : messages) {
                bytes += message.size();
                this->messages.push_back(Json::parse(message));
            }
            call_bytes.push_back(bytes);
            // GLib takes a plain function and a pointer, so the closure lives on the heap and is
            // deleted by the destroy function given with the timer. It shares the flag behind
            // m_alive, which can thus be read after the page is gone.
            auto* done = new std::function<void()>([this, alive = m_alive, bytes, taken = std::move(taken)] {
                // A take still due when its test ended answers to nobody.
                if (!*alive)
                    return;
                m_taking = false;
                // Measured before taken(), while the channel still counts the call's own bytes:
                // with 30,000 held and 16,000 in the call, 14,000 are queued for the next. After
                // taken() the unsigned subtraction could wrap.
                queued_beyond_call_when_taken.push_back(m_channel->held_bytes() - bytes);
                taken();
            });
            g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(m_take_time.count()),
                [](gpointer data) -> gboolean {
                    (*static_cast<std::function<void()>*>(data))();
                    // One take per call: the timer must not fire again.
                    return G_SOURCE_REMOVE;
                },
                done, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        });
    }
    ~SlowPage()
    {
        *m_alive = false;
        // Drops the closure that points to this page. Timers already running stay with GLib and
        // are stopped by the flag instead.
        m_channel->clear_deliverer();
    }

    // Runs the main loop until `done` says so or the time is up.
    bool run_until(std::function<bool()> const& done, std::chrono::milliseconds timeout = 20s)
    {
        auto deadline = Clock::now() + timeout;
        while (!done()) {
            if (Clock::now() > deadline)
                return false;
            // The iteration does not block, so `done` and the deadline are looked at even when no
            // event comes; the short sleep keeps an idle loop from spinning.
            if (!g_main_context_iteration(nullptr, FALSE))
                std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::vector<Json> messages;
    std::vector<Clock::time_point> call_starts;
    // Bytes the channel held as each call began, those of the call itself included.
    std::vector<std::size_t> held_at_call;
    std::vector<std::size_t> call_bytes;
    // What the producers had queued for the next call by the time the page took this one.
    std::vector<std::size_t> queued_beyond_call_when_taken;
    int overlapping_calls = 0;

private:
    std::shared_ptr<PageChannel> m_channel;
    std::chrono::milliseconds m_take_time;
    bool m_taking = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The filler makes a payload of at least 937 bytes, so at most 34 of them fit into a bound of 32
// KB. Producer and sequence let the tests find a lost, doubled or reordered message.
std::string batch_payload(int producer, int sequence)
{
    return Json({ { "producer", producer }, { "sequence", sequence }, { "text", std::string(900, 'x') } }).dump();
}

}

TEST(page_channel_bound, holds_producers_back_so_a_slow_page_never_holds_more_than_the_bound_and_loses_nothing)
{
    // 1,200 payloads of at least 937 bytes come to over 1.1 MB, more than thirty times the bound,
    // so the producers cannot finish without waiting for the page.
    constexpr std::size_t bound = 32 * 1024;
    constexpr int producers = 3, per_producer = 400;
    auto channel = PageChannel::create(bound);
    PageEventSink sink(channel);
    SlowPage page(channel, 10ms);
    // The stop flag stays false, so a wait in a producer can end only by getting room.
    std::atomic<bool> never { false };

    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < per_producer; ++i)
                sink.send_event_when_room("kafka-messages-batch", batch_payload(p, i), never);
        });
    }
    // The main loop must run before the joins: the producers wait for room that only the page's
    // takes give back, and those takes are timers of this loop.
    bool all_arrived = page.run_until([&] { return page.messages.size() >= producers * per_producer; });
    for (auto& thread : threads)
        thread.join();
    // Checked after the joins, because a failed ASSERT returns from the test and destroying a
    // thread not yet joined ends the process.
    ASSERT_TRUE(all_arrived) << page.messages.size() << " of " << producers * per_producer;

    // The peak is kept by the channel itself and so covers the moments between calls, which
    // held_at_call does not sample.
    EXPECT_LE(channel->peak_held_bytes(), bound);
    for (auto held : page.held_at_call)
        EXPECT_LE(held, bound);
    // Every message once, each producer's in the order it sent them.
    ASSERT_EQ(page.messages.size(), static_cast<std::size_t>(producers * per_producer));
    // The next sequence expected from each producer. It is set from the message seen, so a single
    // gap gives one failure and not one for every message after it.
    std::vector<int> next(producers, 0);
    for (auto const& message : page.messages) {
        ASSERT_EQ(message["event"], "kafka-messages-batch");
        int producer = message["payload"]["producer"].get<int>();
        EXPECT_EQ(message["payload"]["sequence"].get<int>(), next[producer]);
        next[producer] = message["payload"]["sequence"].get<int>() + 1;
    }
    // Coalesced: one call at a time, many messages a call, a frame apart at least.
    EXPECT_EQ(page.overlapping_calls, 0);
    // With 1,200 messages this asks for fewer than 300 calls, thus more than four messages a call
    // on average.
    EXPECT_LT(page.call_starts.size(), page.messages.size() / 4);
    for (std::size_t i = 1; i < page.call_starts.size(); ++i)
        EXPECT_GE(page.call_starts[i] - page.call_starts[i - 1], PageChannel::frame_interval) << "call " << i;
    // Once the page has taken the last call, the channel holds nothing.
    EXPECT_TRUE(page.run_until([&] { return channel->held_bytes() == 0; }, 1s));
}

TEST(page_channel_bound, carries_half_the_bound_a_call_so_the_producers_fill_the_next_while_the_page_takes_one)
{
    constexpr std::size_t bound = 32 * 1024;
    constexpr int per_producer = 300;
    auto channel = PageChannel::create(bound);
    // 16,384 bytes for a call, which leaves the other half of the bound for the producer to fill
    // meanwhile.
    ASSERT_EQ(channel->call_byte_limit(), bound / 2);
    PageEventSink sink(channel);
    SlowPage page(channel, 10ms);
    std::atomic<bool> never { false };
    std::thread producer([&] {
        for (int i = 0; i < per_producer; ++i)
            sink.send_event_when_room("kafka-messages-batch", batch_payload(0, i), never);
    });
    bool all_arrived = page.run_until([&] { return page.messages.size() >= per_producer; });
    producer.join();
    ASSERT_TRUE(all_arrived) << page.messages.size() << " of " << per_producer;

    for (std::size_t i = 0; i < page.call_bytes.size(); ++i)
        EXPECT_LE(page.call_bytes[i], bound / 2) << "call " << i;
    // Calls before the producer's last ones: the next call was filling while the page took each.
    std::size_t filling = 0, early = page.queued_beyond_call_when_taken.size() * 3 / 4;
    // Only the first three quarters are judged, 30 of 40 calls for example, since near the end the
    // producer may have nothing left to queue.
    for (std::size_t i = 0; i < early; ++i)
        filling += page.queued_beyond_call_when_taken[i] > 0 ? 1 : 0;
    EXPECT_EQ(filling, early);
    // The position must equal the sequence, which rules out a lost, a doubled and a reordered
    // message at once.
    for (int i = 0; i < per_producer; ++i)
        EXPECT_EQ(page.messages[static_cast<std::size_t>(i)]["payload"]["sequence"], i);
}

TEST(page_channel_bound, lets_a_text_larger_than_the_bound_through_alone)
{
    auto channel = PageChannel::create(1024);
    PageEventSink sink(channel);
    SlowPage page(channel, 1ms);
    std::atomic<bool> never { false };
    auto sent = std::async(std::launch::async, [&] {
        // Over 4,096 bytes can never fit into 1,024. If the wait were for enough free bytes, it
        // would never end.
        sink.send_event_when_room("kafka-messages-batch", Json({ { "text", std::string(4096, 'y') } }).dump(), never);
        sink.send_event_when_room("kafka-messages-batch", Json({ { "text", "small" } }).dump(), never);
    });
    ASSERT_TRUE(page.run_until([&] { return page.messages.size() == 2; }, 5s));
    sent.get();
    EXPECT_EQ(page.messages[0]["payload"]["text"].get<std::string>().size(), 4096u);
    EXPECT_EQ(page.messages[1]["payload"]["text"], "small");
}

TEST(page_channel_bound, ends_a_wait_for_room_at_once_when_the_producer_is_stopped_and_still_sends_its_text)
{
    // No page takes anything: the channel stays full.
    auto channel = PageChannel::create(1024);
    PageEventSink sink(channel);
    // Leaves 24 bytes free. The event sent next has a name of 20 characters and a payload of 13
    // bytes, so it has to wait.
    channel->post(std::string(1000, ' '));
    std::atomic<bool> stop { false };
    auto sent = std::async(std::launch::async, [&] { sink.send_event_when_room("kafka-messages-batch", R"({"last":true})", stop); });
    EXPECT_EQ(sent.wait_for(100ms), std::future_status::timeout);
    EXPECT_EQ(channel->queued(), 1u);

    // Nothing but the flag changes, so the waiting producer must notice it by itself within the 50
    // ms. Its text then goes in beyond the bound, as the first one is still queued.
    stop = true;
    EXPECT_EQ(sent.wait_for(50ms), std::future_status::ready);
    EXPECT_EQ(channel->queued(), 2u);
}

TEST(page_channel_bound, gives_the_room_of_a_call_back_when_its_page_goes_away)
{
    auto channel = PageChannel::create(1024);
    PageEventSink sink(channel);
    std::atomic<bool> never { false };
    int calls = 0;
    // A page that never answers its call.
    channel->set_deliverer([&](std::vector<std::string>, std::function<void()>) { ++calls; });
    channel->post(std::string(1000, ' '));
    auto deadline = Clock::now() + 2s;
    while (calls == 0 && Clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    ASSERT_EQ(calls, 1);
    auto sent = std::async(std::launch::async, [&] { sink.send_event_when_room("kafka-messages-batch", "{}", never); });
    // The text has left the queue but its call was never answered, so its 1,000 bytes still count
    // and the new event finds no room.
    EXPECT_EQ(sent.wait_for(50ms), std::future_status::timeout);

    channel->clear_deliverer();
    EXPECT_EQ(sent.wait_for(1s), std::future_status::ready);
    // The one text queued is the new event; the text of the abandoned call is not put back.
    EXPECT_EQ(channel->queued(), 1u);
}
