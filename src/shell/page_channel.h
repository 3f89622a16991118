#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib.h"
#include "send_budget.h"

namespace ovrel::shell {

// The one ordered road from the shell to the page. Answers and events are
// posted from any thread and held, by their bytes, against the channel's
// bound until the page has taken them, each made ASCII for the page by the
// thread that posts it (see page_text.h). What is queued goes to the page in
// calls of at most half the bound, at most one call per display frame and
// never while the page is still taking the last one: the other half is room
// for the producers to fill the next call meanwhile, so a fast topic finds it
// ready when the page is. A message posted before another always reaches the
// page first.
class PageChannel : public std::enable_shared_from_this<PageChannel> {
public:
    // Hands messages to the page; `taken` is called, on the main thread, once
    // the page has them (or will never have them).
    using Deliverer = std::function<void(std::vector<std::string> messages, std::function<void()> taken)>;

    // The most held for the page at once; a call carries at most half of it.
    // Each call's texts are copied and converted in both processes: with 4 MB
    // calls the application's share of a tab's loading peak was 8 to 15 MB
    // higher, and a call's read made the page's frames longer; with 1 MB calls,
    // at one call a frame, the page's intake fell behind a fast topic.
    static constexpr std::size_t default_byte_bound = 4 << 20;
    static constexpr std::chrono::microseconds frame_interval { 16'667 };

    static std::shared_ptr<PageChannel> create(std::size_t byte_bound = default_byte_bound)
    {
        return std::shared_ptr<PageChannel>(new PageChannel(byte_bound));
    }

    // Any thread; never waits.
    void post(std::string message);
    // Any thread: waits while the channel holds its bound, unless `cancelled`
    // is or becomes set, then posts.
    void post_when_room(std::string message, std::atomic<bool> const& cancelled);

    // Main thread. Without a deliverer, messages wait in the queue.
    void set_deliverer(Deliverer deliverer);
    void clear_deliverer();

    // For tests: messages queued and not yet handed over; bytes queued or
    // with the page; the most bytes ever held; the bound.
    std::size_t queued() const;
    std::size_t held_bytes() const { return m_budget.held(); }
    std::size_t peak_held_bytes() const { return m_budget.peak(); }
    std::size_t byte_bound() const { return m_budget.bound(); }
    std::size_t call_byte_limit() const { return m_budget.bound() / 2; }

private:
    explicit PageChannel(std::size_t byte_bound)
        : m_budget(byte_bound)
    {
    }
    void enqueue(std::string message);
    void schedule_locked();
    void drain();
    void taken(std::uint64_t call);

    SendBudget m_budget;
    mutable std::mutex m_mutex;
    std::deque<std::string> m_messages;
    bool m_drain_scheduled = false;
    // The call the page is still taking, by number, and its bytes.
    bool m_in_flight = false;
    std::uint64_t m_call = 0;
    std::size_t m_in_flight_bytes = 0;
    std::chrono::steady_clock::time_point m_last_call {};
    Deliverer m_deliverer; // main thread only
};

// The backend's events go through the channel, after any answer posted before them.
class PageEventSink final : public EventSink {
public:
    explicit PageEventSink(std::shared_ptr<PageChannel> channel)
        : m_channel(std::move(channel))
    {
    }
    void send_event(std::string_view name, std::string payload_json) override;
    void send_event_when_room(std::string_view name, std::string payload_json, std::atomic<bool> const& cancelled) override;

private:
    std::shared_ptr<PageChannel> m_channel;
};

}
