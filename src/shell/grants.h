#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace ovrel::shell {

// Every command the shell itself answers (the credential commands and the
// backend's kafka_ commands are not among them and need no grant).
std::span<std::string_view const> shell_command_names();
bool is_shell_command(std::string_view name);

// One grant: which windows and page origins may call which shell commands.
struct Capability {
    std::string identifier;
    std::vector<std::string> windows;
    std::vector<std::string> origins;
    std::set<std::string, std::less<>> commands;
};

class CapabilityGrants {
public:
    // Refuses a grant of a command the shell does not have, so a typo in the
    // configuration fails the build's start-up check instead of granting nothing.
    static ShellResult<CapabilityGrants> create(std::vector<Capability> capabilities);

    // Success, or the plain text the page receives as the call's rejection.
    ShellResult<void> check(std::string_view command, std::string_view window_label, std::string_view origin) const;

    std::vector<Capability> const& capabilities() const { return m_capabilities; }

private:
    explicit CapabilityGrants(std::vector<Capability> capabilities)
        : m_capabilities(std::move(capabilities))
    {
    }

    std::vector<Capability> m_capabilities;
};

std::string command_not_allowed_text(std::string_view command);

}
