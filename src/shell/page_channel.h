#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib.h"

namespace ovrel::shell {

// The one ordered road from the shell to the page. Answers and events are
// posted from any thread; one idle source on the main loop hands everything
// queued so far, in order, to the deliverer. A message posted before another
// always reaches the page first.
class PageChannel : public std::enable_shared_from_this<PageChannel> {
public:
    using Deliverer = std::function<void(std::vector<std::string>)>;

    static std::shared_ptr<PageChannel> create() { return std::shared_ptr<PageChannel>(new PageChannel); }

    // Any thread.
    void post(std::string message);

    // Main thread. Without a deliverer, messages wait in the queue.
    void set_deliverer(Deliverer deliverer);
    void clear_deliverer();

    // Messages queued and not yet delivered; for tests.
    std::size_t queued() const;

private:
    PageChannel() = default;
    void schedule_locked();
    void drain();

    mutable std::mutex m_mutex;
    std::deque<std::string> m_messages;
    bool m_drain_scheduled = false;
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

private:
    std::shared_ptr<PageChannel> m_channel;
};

}
