#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace ovrel {

// Where backend events go: the web view, the headless driver's output, or a
// test recorder. Implementations are thread-safe and never throw.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void send_event(std::string_view name, std::string payload_json) = 0;

    // For producers that can slow down: waits while the sink holds as much
    // as its bound allows, then sends. A set `cancelled` ends the wait and
    // sends at once. A sink without a bound sends at once.
    virtual void send_event_when_room(std::string_view name, std::string payload_json, std::atomic<bool> const& cancelled)
    {
        (void)cancelled;
        send_event(name, std::move(payload_json));
    }
};

// What a command uses to reach the user interface: a broadcast of named
// events. A handle without a sink drops events, as sending to no window does.
class AppHandle {
public:
    AppHandle() = default;
    explicit AppHandle(std::shared_ptr<EventSink> sink)
        : m_sink(std::move(sink))
    {
    }

    void emit(std::string_view name, std::string payload_json) const
    {
        if (m_sink)
            m_sink->send_event(name, std::move(payload_json));
    }

    // Emits once the sink has room, or at once when `cancelled` is set.
    void emit_when_room(std::string_view name, std::string payload_json, std::atomic<bool> const& cancelled) const
    {
        if (m_sink)
            m_sink->send_event_when_room(name, std::move(payload_json), cancelled);
    }

private:
    std::shared_ptr<EventSink> m_sink;
};

}
