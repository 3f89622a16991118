#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ovrel {

// Bounds on a cluster's bootstrap server entries. librdkafka copies each
// host name onto its stack, so an entry beyond what a host name can be would
// end the process; the entries are checked before any client sees them.
inline constexpr std::size_t max_bootstrap_servers = 100;
inline constexpr std::size_t max_bootstrap_servers_length = 8192; // all entries together
inline constexpr std::size_t max_host_name_length = 253;
inline constexpr std::size_t max_host_label_length = 63;

// The reason the entries cannot be used, or nothing when each is
// [protocol://]host[:port] within the bounds. The host is a name, an IPv4
// address or an IPv6 address in brackets; the port is 1 to 65535.
std::optional<std::string> bootstrap_servers_error(std::vector<std::string> const& servers);

}
