/*
 * Holds the fixed list of shell commands and decides whether a window and page origin may call one
 * of them. create checks the configured capabilities once and is the way to obtain a
 * CapabilityGrants, so check can rely on known command names and well-formed origins. All
 * comparisons are exact, without wildcards.
 */
#include "shell/grants.h"

#include <algorithm>

namespace ovrel::shell {

namespace {

constexpr std::string_view names[] = {
    "window_minimize",
    "window_toggle_maximize",
    "window_close",
    "window_start_dragging",
    "dialog_save",
    "open_url",
    "updater_check",
    "updater_download",
    "updater_download_and_install",
    "updater_install",
};

bool contains(std::vector<std::string> const& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}

std::span<std::string_view const> shell_command_names() { return names; }

bool is_shell_command(std::string_view name)
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::string command_not_allowed_text(std::string_view command)
{
    return "command " + std::string(command) + " not allowed";
}

ShellResult<CapabilityGrants> CapabilityGrants::create(std::vector<Capability> capabilities)
{
    for (auto const& capability : capabilities) {
        for (auto const& command : capability.commands) {
            if (!is_shell_command(command))
                return Failure("capability " + capability.identifier + " grants " + command + ", which the shell does not have");
        }
        for (auto const& origin : capability.origins) {
            if (origin.empty() || origin.back() == '/')
                return Failure("capability " + capability.identifier + " names the origin \"" + origin + "\"; write it as scheme://host");
        }
    }
    return CapabilityGrants(std::move(capabilities));
}

ShellResult<void> CapabilityGrants::check(std::string_view command, std::string_view window_label, std::string_view origin) const
{
    // One capability has to match in window, origin and command together; a window from one and a
    // command from another do not add up to a grant.
    for (auto const& capability : m_capabilities) {
        if (contains(capability.windows, window_label) && contains(capability.origins, origin) && capability.commands.contains(command))
            return Success {};
    }
    return Failure(command_not_allowed_text(command));
}

}
