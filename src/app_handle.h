#pragma once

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

private:
    std::shared_ptr<EventSink> m_sink;
};

}
