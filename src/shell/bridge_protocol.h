#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/result.h"

namespace ovrel::shell {

// One call of the page: {"id": <number>, "name": "<command>", "args": {...}}.
struct BridgeRequest {
    std::uint64_t id = 0;
    std::string name;
    nlohmann::json args;
};

// A message that is not a call. With an id it is answered by a rejection that
// carries the text; without one there is nobody to answer.
struct MalformedRequest {
    std::optional<std::uint64_t> id;
    std::string text;
};

// The largest message the page may send: it bounds the memory one call holds
// while it is read (in time linear in its size), and an export of a full
// message buffer still fits.
inline constexpr std::size_t max_bridge_message_bytes = 64u << 20;

// "bridge message is too large: <n> bytes (at most 67108864)"
std::string bridge_message_size_text(std::size_t size);

Result<BridgeRequest, MalformedRequest> parse_request(std::string_view text);

enum class RequestRoute {
    Backend,    // kafka_ commands, answered by the backend's dispatcher
    Credential, // store_credential, get_credential, delete_credential
    Shell,      // everything else: the shell's own commands, under grants
};

RequestRoute route_of(std::string_view name);

// Messages for window.__ovrelBridge.receive. The JSON texts are the backend's
// own and are placed as they are; an empty text stands for null.
std::string resolved_message(std::uint64_t id, std::string_view value_json);
std::string rejected_message(std::uint64_t id, std::string_view error_json);
std::string rejected_text_message(std::uint64_t id, std::string_view text);
std::string event_message(std::string_view name, std::string_view payload_json);

// The plain text of a rejection for an argument a shell command cannot use.
std::string argument_text(std::string_view command, std::string_view key, std::string_view expectation);

}
