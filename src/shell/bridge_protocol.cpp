/*
 * Turns the page's JSON text into a checked request, decides by name who answers it, and builds
 * the JSON texts that go back. Parsing goes from the cheapest check to the finest: size, nesting
 * depth, syntax, then id, name and arguments. A failure keeps the request id wherever one can be
 * recovered, because only a rejection with an id reaches the waiting call. The outgoing builders
 * join finished JSON pieces as text and do not parse them again.
 */
#include "shell/bridge_protocol.h"

#include <cmath>

#include "json_input.h"
#include "text_bounds.h"

namespace ovrel::shell {

namespace {

using Json = nlohmann::json;

// Ids are JavaScript numbers, so only whole numbers a double holds exactly count.
std::optional<std::uint64_t> read_id(Json const& message)
{
    // JSON numbers arrive as unsigned, signed or floating, so each kind is read its own way. 7 and
    // 7.0 both give 7, while -1, 7.5 and the string "7" give no id. The floating limit is 2^53,
    // and the range test comes before the cast because casting an out-of-range double is
    // undefined.
    auto it = message.find("id");
    if (it == message.end())
        return std::nullopt;
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>();
    if (it->is_number_integer()) {
        auto value = it->get<std::int64_t>();
        return value >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(value)) : std::nullopt;
    }
    if (it->is_number_float()) {
        double value = it->get<double>();
        if (value >= 0 && value <= 9007199254740992.0 && std::floor(value) == value)
            return static_cast<std::uint64_t>(value);
    }
    return std::nullopt;
}

// The id of a message that does not read as a whole, when the part before
// the flaw holds one.
std::optional<std::uint64_t> id_of_unreadable(std::string_view text)
{
    auto id = read_outer_member(text, "id");
    if (!id)
        return std::nullopt;
    // Wrapped in a one-member object so that read_id applies the same number rules as for a whole
    // message.
    return read_id(Json { { "id", std::move(*id) } });
}

std::string_view or_null(std::string_view json) { return json.empty() ? std::string_view("null") : json; }

}

Result<BridgeRequest, MalformedRequest> parse_request(std::string_view text)
{
    // Tested before any parsing, so an oversized text never becomes a JSON tree. Exactly 67108864
    // bytes still pass.
    if (text.size() > max_bridge_message_bytes)
        return MalformedRequest { id_of_unreadable(text), bridge_message_size_text(text.size()) };
    auto input = parse_json_input(text);
    Json message = std::move(input.value);
    // Depth comes before the syntax test, so a message nested too deeply gets the depth text
    // whether or not a value was left. The id comes from that value if it is an object, else from
    // the raw text.
    if (input.too_deep)
        return MalformedRequest { message.is_object() ? read_id(message) : id_of_unreadable(text), "bridge message is " + json_depth_error_text() };
    if (message.is_discarded())
        return MalformedRequest { id_of_unreadable(text), "bridge message is not JSON: " + input.error };
    if (!message.is_object())
        return MalformedRequest { std::nullopt, "bridge message is not an object" };

    // From here on the id is known to be usable, and each later failure carries it.
    auto id = read_id(message);
    if (!id)
        return MalformedRequest { std::nullopt, "bridge message has no usable id" };

    auto name = message.find("name");
    if (name == message.end() || !name->is_string() || name->get_ref<std::string const&>().empty())
        return MalformedRequest { id, "bridge message has no command name" };

    BridgeRequest request;
    request.id = *id;
    request.name = name->get<std::string>();
    // Missing and null arguments both become an empty object, so handlers can look up keys without
    // checking the type first.
    auto args = message.find("args");
    if (args == message.end() || args->is_null())
        request.args = Json::object();
    else if (args->is_object())
        request.args = std::move(*args);
    else
        return MalformedRequest { id, "arguments of " + cut_for_echo(request.name) + " must be an object" };
    return request;
}

std::string bridge_message_size_text(std::size_t size)
{
    return "bridge message is too large: " + std::to_string(size) + " bytes (at most "
        + std::to_string(max_bridge_message_bytes) + ")";
}

RequestRoute route_of(std::string_view name)
{
    // The prefix alone decides: an unknown kafka_ name still goes to the backend, and its
    // dispatcher reports it as not found.
    if (name.starts_with("kafka_"))
        return RequestRoute::Backend;
    if (name == "store_credential" || name == "get_credential" || name == "delete_credential")
        return RequestRoute::Credential;
    return RequestRoute::Shell;
}

std::string resolved_message(std::uint64_t id, std::string_view value_json)
{
    // With id 7 and an empty value this gives {"id":7,"ok":true,"value":null}. The value has to be
    // valid JSON already, since nothing here quotes or checks it.
    std::string message = "{\"id\":" + std::to_string(id) + ",\"ok\":true,\"value\":";
    message += or_null(value_json);
    message += '}';
    return message;
}

std::string rejected_message(std::uint64_t id, std::string_view error_json)
{
    std::string message = "{\"id\":" + std::to_string(id) + ",\"ok\":false,\"error\":";
    message += or_null(error_json);
    message += '}';
    return message;
}

std::string rejected_text_message(std::uint64_t id, std::string_view text)
{
    // Plain text has to be quoted and escaped first, because rejected_message inserts its argument
    // as it is.
    return rejected_message(id, Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string event_message(std::string_view name, std::string_view payload_json)
{
    std::string quoted_name = Json(std::string(name)).dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string_view payload = or_null(payload_json);
    // Sized once: a message can be a whole batch of messages, and growing into
    // it would leave each queued event holding up to twice its bytes.
    std::string message;
    // The fixed parts take 9, 11 and 1 characters, 21 in all, so 22 covers them and the appends
    // below do not reallocate.
    message.reserve(quoted_name.size() + payload.size() + 22);
    message += "{\"event\":";
    message += quoted_name;
    message += ",\"payload\":";
    message += payload;
    message += '}';
    return message;
}

std::string argument_text(std::string_view command, std::string_view key, std::string_view expectation)
{
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(expectation);
}

}
