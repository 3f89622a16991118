#include "shell/arguments.h"

#include "shell/bridge_protocol.h"

namespace ovrel::shell {

ShellResult<std::string> required_text(std::string_view command, nlohmann::json const& args, char const* key)
{
    auto it = args.find(key);
    if (it == args.end() || it->is_null())
        return Failure(argument_text(command, key, std::string("missing required key ") + key));
    if (!it->is_string())
        return Failure(argument_text(command, key, "expected a string"));
    return it->get<std::string>();
}

ShellResult<std::optional<std::string>> optional_text(std::string_view command, nlohmann::json const& args, char const* key)
{
    auto it = args.find(key);
    if (it == args.end() || it->is_null())
        return std::optional<std::string>();
    if (!it->is_string())
        return Failure(argument_text(command, key, "expected a string"));
    return std::optional<std::string>(it->get<std::string>());
}

}
