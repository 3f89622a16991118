#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app_handle.h"
#include "commands.h"

namespace asio {
class thread_pool;
}

namespace ovrel {

// The answer of one call: resolved with the result's JSON text, or rejected
// with the rejection's JSON text (an error object, or a plain JSON string
// when the bridge refused the call before its body ran).
struct CommandAnswer {
    bool resolved { false };
    std::string json;
};

using AnswerChannel = std::function<void(CommandAnswer)>;

// Everything a command body may receive besides its arguments.
struct CommandContext {
    KafkaMultiState connections;
    ConsumerStateWrapper consumers;
    AppHandle app;
};

// The backend as the shell and the headless driver see it: the two shared
// states, the worker pool and the command dispatcher.
class Backend {
public:
    static std::unique_ptr<Backend> create(std::shared_ptr<EventSink> sink);
    ~Backend();

    Backend(Backend const&) = delete;
    Backend& operator=(Backend const&) = delete;

    // Starts the call's task and returns true at once, or returns false for
    // a name outside the command table (nothing starts).
    bool dispatch_command(std::string_view name, nlohmann::json args, AnswerChannel answer);

    // The exit callback: asks every running consumer to stop, without waiting
    // for the registry's lock or for the consumers.
    void on_exit();

    // Waits until every dispatched call has been answered.
    void wait_idle();

    CommandContext const& context() const { return m_context; }

private:
    explicit Backend(std::shared_ptr<EventSink> sink);

    CommandContext m_context;
    std::unique_ptr<asio::thread_pool> m_pool;
    std::mutex m_pending_mutex;
    std::condition_variable m_pending_done;
    std::size_t m_pending { 0 };
};

// The bridge's plain text for a name that is not a command.
std::string command_not_found_text(std::string_view name);

// Runs one call synchronously on the calling thread; the dispatcher's tasks
// use it, and so do tests. Unknown names answer the not-found text.
CommandAnswer run_command(CommandContext const&, std::string_view name, nlohmann::json const& args);

bool is_command_name(std::string_view name);

// Sets every consumer's stop flag if the registry's lock is free at once.
void request_stop_of_all_consumers(ConsumerRegistry&);

}
