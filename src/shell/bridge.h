#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib.h"
#include "shell/bridge_protocol.h"
#include "shell/chosen_paths.h"
#include "shell/grants.h"
#include "shell/page_channel.h"

namespace ovrel::shell {

// Answers one call exactly once; shell handlers call it on the main thread.
using Reply = std::function<void(CommandAnswer)>;

CommandAnswer resolve_with(std::string json);
CommandAnswer resolve_null();
CommandAnswer reject_with_text(std::string_view text);
CommandAnswer reject_with_code(std::string_view code, std::string_view message);

// Something that answers calls the shell routes to it: the credential store,
// the shell's own commands.
class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    virtual void run(BridgeRequest const& request, Reply reply) = 0;
};

// Page -> shell: reads each message, sends it where its name belongs and posts
// the answer to the page channel. kafka_write_file reaches the backend only
// for a path the save dialog returned.
class Bridge {
public:
    Bridge(CapabilityGrants const& grants, std::string window_label, Backend& backend, ChosenPaths const& chosen_paths,
        CommandHandler& credentials, CommandHandler& shell_commands, std::shared_ptr<PageChannel> channel)
        : m_grants(grants)
        , m_window_label(std::move(window_label))
        , m_backend(backend)
        , m_chosen_paths(chosen_paths)
        , m_credentials(credentials)
        , m_shell_commands(shell_commands)
        , m_channel(std::move(channel))
    {
    }

    // Main thread. Messages from any origin but the application's are dropped
    // unanswered. A message larger than inline_parse_bytes is read on a thread
    // of its own and handled on the main loop once read, so the window keeps
    // drawing meanwhile; a message may then be answered after later ones.
    void receive(std::string_view text, std::string_view origin);

    static constexpr std::size_t inline_parse_bytes = 1u << 20;
    // Large messages read at once off the main thread; more wait on it.
    static constexpr int max_parses_in_flight = 4;

private:
    void route(Result<BridgeRequest, MalformedRequest> parsed);
    Reply reply_for(std::uint64_t id);
    std::optional<CommandAnswer> refusal_of_unchosen_write(BridgeRequest const& request) const;

    CapabilityGrants const& m_grants;
    std::string m_window_label;
    Backend& m_backend;
    ChosenPaths const& m_chosen_paths;
    CommandHandler& m_credentials;
    CommandHandler& m_shell_commands;
    std::shared_ptr<PageChannel> m_channel;
    // Tells a message read off the main thread whether the bridge still exists.
    std::shared_ptr<Bridge*> m_alive { std::make_shared<Bridge*>(this) };
    std::shared_ptr<std::atomic<int>> m_parses_in_flight { std::make_shared<std::atomic<int>>(0) };
};

}
