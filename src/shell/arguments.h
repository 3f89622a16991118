#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/result.h"

namespace ovrel::shell {

// Reading the arguments of the shell's own commands; failures are the plain
// texts the page receives, in the same form as the backend's.
// A text holding NUL is refused (it reaches the system as a C string, which
// would end there), and so is one longer than max_bytes:
// "invalid args `<key>` for command `<command>`: longer than <n> bytes".
inline constexpr std::size_t unbounded_text = static_cast<std::size_t>(-1);
ShellResult<std::string> required_text(std::string_view command, nlohmann::json const& args, char const* key,
    std::size_t max_bytes = unbounded_text);
ShellResult<std::optional<std::string>> optional_text(std::string_view command, nlohmann::json const& args, char const* key,
    std::size_t max_bytes = unbounded_text);

}
