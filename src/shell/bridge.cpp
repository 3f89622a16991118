/*
 * Takes in the page's messages, hands each command to the backend, the credential store or the
 * shell's own commands, and posts the answers to the page channel. A message passes receive, which
 * checks its origin and picks the thread that parses it, and then route, which picks the handler
 * by name. Handlers get a Reply holding the request id and a share of the channel, so an answer
 * may come later and out of order, even after the bridge is gone.
 */
#include "shell/bridge.h"

#include <cstdio>
#include <thread>

#include <glib.h>

#include "shell/app_context.h"

namespace ovrel::shell {

CommandAnswer resolve_with(std::string json) { return CommandAnswer { true, std::move(json) }; }

CommandAnswer resolve_null() { return CommandAnswer { true, "null" }; }

CommandAnswer reject_with_text(std::string_view text)
{
    // The text becomes a quoted JSON string. Bytes that are not UTF-8 turn into U+FFFD; the
    // default handler would throw on them.
    return CommandAnswer { false, nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) };
}

CommandAnswer reject_with_code(std::string_view code, std::string_view message)
{
    // The ordered type keeps insertion order, so code is written before message.
    nlohmann::ordered_json error;
    error["code"] = std::string(code);
    error["message"] = std::string(message);
    return CommandAnswer { false, error.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) };
}

Reply Bridge::reply_for(std::uint64_t id)
{
    return [channel = m_channel, id](CommandAnswer answer) {
        channel->post(answer.resolved ? resolved_message(id, answer.json) : rejected_message(id, answer.json));
    };
}

// Gives the rejection for a write whose path does not equal, character for character, one in the
// chosen set; nullopt lets the request go on. The lookup does not use the path up, so one choice
// covers repeated writes.
std::optional<CommandAnswer> Bridge::refusal_of_unchosen_write(BridgeRequest const& request) const
{
    if (request.name != "kafka_write_file")
        return std::nullopt;
    auto path = request.args.find("path");
    // An unreadable path is the backend's to reject, with its argument text.
    if (path == request.args.end() || !path->is_string() || m_chosen_paths.contains(path->get_ref<std::string const&>()))
        return std::nullopt;
    return reject_with_code(error_code_text(ErrorCode::InternalError),
        "Failed to write file: only a file chosen in the save dialog can be written");
}

void Bridge::receive(std::string_view text, std::string_view origin)
{
    if (origin != app_origin) {
        std::fprintf(stderr, "ovrel: ignored a bridge message from another origin\n");
        return;
    }

    // A text of exactly 1048576 bytes is still parsed here; one byte more goes to a thread, unless
    // four are already being read.
    if (text.size() <= inline_parse_bytes || m_parses_in_flight->load() >= max_parses_in_flight) {
        route(parse_request(text));
        return;
    }
    // Counted before the thread starts, so the next large message already sees it; the worker
    // lowers the count.
    ++*m_parses_in_flight;
    // The thread owns a copy of the text, since the caller's buffer need not outlast this call.
    // The counter is shared because the thread may outlive the bridge.
    std::thread([alive = std::weak_ptr<Bridge*>(m_alive), in_flight = m_parses_in_flight, text = std::string(text)]() mutable {
        struct Parsed {
            std::weak_ptr<Bridge*> alive;
            Result<BridgeRequest, MalformedRequest> request;
        };
        auto* parsed = new Parsed { std::move(alive), parse_request(text) };
        // Frees the raw text, more than a megabyte, before the parsed request waits for the main
        // loop.
        std::string().swap(text);
        --*in_flight;
        // Runs on the main loop, where the handlers belong. If the bridge was destroyed meanwhile,
        // lock gives null and the message is dropped.
        auto run = [](gpointer data) -> gboolean {
            auto* parsed = static_cast<Parsed*>(data);
            if (auto bridge = parsed->alive.lock())
                (*bridge)->route(std::move(parsed->request));
            return G_SOURCE_REMOVE;
        };
        // Default priority puts this ahead of GTK's redraw idles. The destroy notify frees Parsed
        // even if run is never called.
        g_idle_add_full(G_PRIORITY_DEFAULT, run, parsed, [](gpointer data) { delete static_cast<Parsed*>(data); });
    }).detach();
}

void Bridge::route(Result<BridgeRequest, MalformedRequest> parsed)
{
    // receive lets only this origin through, so the grant check below can use the constant.
    std::string_view origin = app_origin;
    if (!parsed) {
        auto const& malformed = parsed.error();
        if (malformed.id)
            m_channel->post(rejected_text_message(*malformed.id, malformed.text));
        else
            std::fprintf(stderr, "ovrel: dropped a bridge message: %s\n", malformed.text.c_str());
        return;
    }

    auto request = std::move(parsed.value());
    switch (route_of(request.name)) {
    case RequestRoute::Backend: {
        auto reply = reply_for(request.id);
        // Has to come before the dispatch, which moves the arguments it reads out of the request.
        if (auto refusal = refusal_of_unchosen_write(request)) {
            reply(std::move(*refusal));
            return;
        }
        if (!m_backend.dispatch_command(request.name, std::move(request.args), reply))
            reply(reject_with_text(command_not_found_text(request.name)));
        return;
    }
    case RequestRoute::Credential:
        m_credentials.run(request, reply_for(request.id));
        return;
    case RequestRoute::Shell:
        // A name the shell does not have is unknown, like any other name;
        // a shell command outside the grants is refused as not allowed.
        if (!is_shell_command(request.name)) {
            m_channel->post(rejected_text_message(request.id, command_not_found_text(request.name)));
            return;
        }
        if (auto granted = m_grants.check(request.name, m_window_label, origin); !granted) {
            m_channel->post(rejected_text_message(request.id, granted.error().text));
            return;
        }
        m_shell_commands.run(request, reply_for(request.id));
        return;
    }
}

}
