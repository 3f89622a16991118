/*
 * Reads text arguments out of a command's JSON object; the required and optional readers differ
 * only in how they treat a missing key, and share bounded_text for the value's own checks.
 */
#include "shell/arguments.h"

#include "shell/bridge_protocol.h"

namespace ovrel::shell {

namespace {

ShellResult<std::string> bounded_text(std::string_view command, nlohmann::json const& value, char const* key, std::size_t max_bytes)
{
    if (!value.is_string())
        return Failure(argument_text(command, key, "expected a string"));
    auto const& text = value.get_ref<std::string const&>();
    // The limit counts UTF-8 bytes, not characters: "é" takes 2. A text of exactly max_bytes
    // passes.
    if (text.size() > max_bytes)
        return Failure(argument_text(command, key, "longer than " + std::to_string(max_bytes) + " bytes"));
    if (text.find('\0') != std::string::npos)
        return Failure(argument_text(command, key, "text holds a NUL character"));
    return text;
}

}

ShellResult<std::string> required_text(std::string_view command, nlohmann::json const& args, char const* key, std::size_t max_bytes)
{
    auto it = args.find(key);
    if (it == args.end() || it->is_null())
        return Failure(argument_text(command, key, std::string("missing required key ") + key));
    return bounded_text(command, *it, key, max_bytes);
}

ShellResult<std::optional<std::string>> optional_text(std::string_view command, nlohmann::json const& args, char const* key,
    std::size_t max_bytes)
{
    auto it = args.find(key);
    // An explicit null counts as absent. A present value of the wrong type still fails below
    // instead of being taken as absent.
    if (it == args.end() || it->is_null())
        return std::optional<std::string>();
    return std::optional<std::string>(TRY(bounded_text(command, *it, key, max_bytes)));
}

}
