/*
 * Feeds lists of bootstrap servers to bootstrap_servers_error, which returns nothing for a usable
 * list and otherwise one text for the first problem. Lengths at the limits and just past them are
 * built by helpers, so a case breaks one limit at a time.
 */
#include <gtest/gtest.h>

#include "bootstrap_servers.h"

using ovrel::bootstrap_servers_error;

namespace {

std::string label(std::size_t length) { return std::string(length, 'a'); }

// A name of the given length in labels of 63 characters.
std::string host_of_length(std::size_t length)
{
    std::string host;
    // Each round adds up to 63 characters, less one for the dot after the first label. For 253 the
    // host grows to 63, 127, 191 and then 253, the last label being 61 long. A length of 64 would
    // leave room for the dot alone, so callers choose lengths that leave a last label.
    while (host.size() < length)
        host += (host.empty() ? "" : ".") + label(std::min<std::size_t>(63, length - host.size() - (host.empty() ? 0 : 1)));
    return host;
}

}

TEST(bootstrap_servers, entries_within_what_a_host_and_port_can_be_are_accepted)
{
    // An empty list, an entry without a port and spaces around an entry are all fine. The later
    // entries sit exactly on the limits: a label of 63, a name of 253 and 100 servers.
    std::vector<std::string> const accepted[] = {
        {},
        { "localhost:9092" },
        { "broker-1.example.com:9092", " broker_2:1 ", "10.0.0.1:65535" },
        { "localhost" },
        { "PLAINTEXT://host:9092", "SASL_SSL://host:9093" },
        { "[::1]:9092", "[fe80::1%eth0]:9092", "::1" },
        { label(63) + ".com:9092" },
        { host_of_length(253) + ":9092" },
        std::vector<std::string>(100, "h:1"),
    };
    for (auto const& servers : accepted)
        EXPECT_EQ(bootstrap_servers_error(servers), std::nullopt) << (servers.empty() ? "" : servers[0]);
}

TEST(bootstrap_servers, an_entry_no_host_can_be_is_refused_with_its_place_and_reason)
{
    struct Case {
        std::vector<std::string> servers;
        std::string error;
    };
    // Places count from 1, and a quoted entry is cut after 60 characters with an ellipsis. The
    // port "0000009092" is refused although its value is in range. Forty entries of 212 characters
    // make 8480, so the total fails although each entry is valid alone. The ten-million entry also
    // gets the total's message, not the one about its host name, so the total is checked first.
    Case const cases[] = {
        { { "a:1", "" }, "Bootstrap server 2 is empty" },
        { { "   " }, "Bootstrap server 1 is empty" },
        { { ":9092" }, "Bootstrap server 1 \":9092\": no host name" },
        { { host_of_length(254) + ":1" }, "Bootstrap server 1 \"" + label(60) + "\xE2\x80\xA6\": host name longer than 253 characters" },
        { { label(64) + ".com" }, "Bootstrap server 1 \"" + label(60) + "\xE2\x80\xA6\": host name part longer than 63 characters" },
        { { "host:0" }, "Bootstrap server 1 \"host:0\": port must be a number from 1 to 65535" },
        { { "host:65536" }, "Bootstrap server 1 \"host:65536\": port must be a number from 1 to 65535" },
        { { "host:" }, "Bootstrap server 1 \"host:\": port must be a number from 1 to 65535" },
        { { "host:9a" }, "Bootstrap server 1 \"host:9a\": port must be a number from 1 to 65535" },
        { { "host:0000009092" }, "Bootstrap server 1 \"host:0000009092\": port must be a number from 1 to 65535" },
        { { "a b:1" }, "Bootstrap server 1 \"a b:1\": a host name holds only letters, digits, '-', '.' and '_'" },
        { { "a,b:1" }, "Bootstrap server 1 \"a,b:1\": a host name holds only letters, digits, '-', '.' and '_'" },
        { { std::string("a\0b:1", 5) }, "Bootstrap server 1 \"" + std::string("a\0b:1", 5) + "\": a host name holds only letters, digits, '-', '.' and '_'" },
        { { "[::1:9092" }, "Bootstrap server 1 \"[::1:9092\": an IPv6 address needs its closing ']'" },
        { { "[::1]x" }, "Bootstrap server 1 \"[::1]x\": only a port may follow an IPv6 address" },
        { { "[::g/]:1" }, "Bootstrap server 1 \"[::g/]:1\": an IPv6 address holds only hexadecimal digits and ':'" },
        { { "://h:1" }, "Bootstrap server 1 \"://h:1\": a protocol name holds only letters, digits and '_'" },
        { std::vector<std::string>(101, "h:1"), "Too many bootstrap servers: 101 (at most 100)" },
        { std::vector<std::string>(40, host_of_length(210) + ":1"), "Bootstrap servers are too long: 8480 characters in all (at most 8192)" },
        // The size that ended the process inside librdkafka.
        { { std::string(10'000'000, 'h') + ":9092" }, "Bootstrap servers are too long: 10000005 characters in all (at most 8192)" },
    };
    // The whole text is compared, so a change of wording in bootstrap_servers_error has to be
    // repeated here.
    for (auto const& c : cases)
        EXPECT_EQ(bootstrap_servers_error(c.servers), c.error);
}
