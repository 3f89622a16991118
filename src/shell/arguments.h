#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/result.h"

namespace ovrel::shell {

// Reading the arguments of the shell's own commands; failures are the plain
// texts the page receives, in the same form as the backend's.
ShellResult<std::string> required_text(std::string_view command, nlohmann::json const& args, char const* key);
ShellResult<std::optional<std::string>> optional_text(std::string_view command, nlohmann::json const& args, char const* key);

}
