/*
 * Checks bootstrap server entries before they are used and words the first problem found for the
 * user. The bounds on the whole list come first, then each entry is trimmed and split by
 * entry_error into protocol, host and port, with host_error and port_error judging the parts.
 * Throughout, an empty optional means no error. Nothing is resolved or contacted, and the entries
 * themselves are left unchanged.
 */
#include "bootstrap_servers.h"

#include <algorithm>
#include <string_view>

#include "text_bounds.h"

namespace ovrel {

namespace {

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
// Wider than hexadecimal: '.' admits an embedded IPv4 address and '%' a zone, whose name may hold
// any letter, as in fe80::1%eth0.
bool is_hex_or_colon(char c) { return is_alnum(c) || c == ':' || c == '.' || c == '%'; }

// Strips spaces and tabs only. The result is a view into the caller's text, so it must not outlive
// it.
std::string_view trimmed(std::string_view text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::optional<std::string> host_error(std::string_view host, bool bracketed)
{
    if (host.empty())
        return std::string("no host name");
    if (host.size() > max_host_name_length)
        return "host name longer than " + std::to_string(max_host_name_length) + " characters";
    if (bracketed) {
        if (!std::all_of(host.begin(), host.end(), is_hex_or_colon))
            return std::string("an IPv6 address holds only hexadecimal digits and ':'");
        return std::nullopt;
    }
    if (!std::all_of(host.begin(), host.end(), [](char c) { return is_alnum(c) || c == '-' || c == '.' || c == '_'; }))
        return std::string("a host name holds only letters, digits, '-', '.' and '_'");
    // Walks the parts between dots. For "a.bc" the parts are 0 to 1 and 2 to 4; then start becomes
    // 5, past the size of 4, and the loop ends. Without the min, a last part would end at npos and
    // look far too long.
    for (std::size_t start = 0; start <= host.size();) {
        auto end = std::min(host.find('.', start), host.size());
        if (end - start > max_host_label_length)
            return "host name part longer than " + std::to_string(max_host_label_length) + " characters";
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> port_error(std::string_view port)
{
    // At most five digits, so std::stoi below cannot throw: the largest value it sees is 99999.
    bool digits = !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535)
        return std::string("port must be a number from 1 to 65535");
    return std::nullopt;
}

std::optional<std::string> entry_error(std::string_view entry)
{
    if (auto scheme = entry.find("://"); scheme != std::string_view::npos) {
        auto name = entry.substr(0, scheme);
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return is_alnum(c) || c == '_'; }))
            return std::string("a protocol name holds only letters, digits and '_'");
        entry.remove_prefix(scheme + 3);
    }
    // For "[::1]:9092" the closing bracket is at 4, so the host is "::1" and the rest ":9092".
    // Brackets are handled before colons are counted, as the address has colons of its own.
    if (entry.starts_with('[')) {
        auto close = entry.find(']');
        if (close == std::string_view::npos)
            return std::string("an IPv6 address needs its closing ']'");
        auto rest = entry.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return std::string("only a port may follow an IPv6 address");
        if (auto error = host_error(entry.substr(1, close - 1), true))
            return error;
        return rest.empty() ? std::nullopt : port_error(rest.substr(1));
    }
    // More than one colon without brackets: a bare IPv6 address, with no port.
    if (std::count(entry.begin(), entry.end(), ':') > 1)
        return host_error(entry, true);
    auto colon = entry.find(':');
    if (auto error = host_error(entry.substr(0, colon), false))
        return error;
    // A colon with nothing after it is an error, not a missing port, because port_error refuses an
    // empty text.
    return colon == std::string_view::npos ? std::nullopt : port_error(entry.substr(colon + 1));
}

}

std::optional<std::string> bootstrap_servers_error(std::vector<std::string> const& servers)
{
    // Count and total length are tested before any entry is parsed, which bounds the work on a
    // huge list. An empty list passes.
    if (servers.size() > max_bootstrap_servers)
        return "Too many bootstrap servers: " + std::to_string(servers.size()) + " (at most "
            + std::to_string(max_bootstrap_servers) + ")";
    std::size_t total = 0;
    for (auto const& server : servers)
        total += server.size();
    if (total > max_bootstrap_servers_length)
        return "Bootstrap servers are too long: " + std::to_string(total) + " characters in all (at most "
            + std::to_string(max_bootstrap_servers_length) + ")";
    for (std::size_t index = 0; index < servers.size(); ++index) {
        auto entry = trimmed(servers[index]);
        // Counted from 1 for the reader: servers[0] is "Bootstrap server 1".
        auto number = "Bootstrap server " + std::to_string(index + 1);
        if (entry.empty())
            return number + " is empty";
        if (auto error = entry_error(entry))
            return number + " \"" + cut_for_echo(entry, 60) + "\": " + *error;
    }
    return std::nullopt;
}

}
