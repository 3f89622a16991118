/*
 * Checks how origin_of() cuts an address down to scheme, host and port, and which addresses
 * is_app_uri() takes for the application's own. An address without a host, or a text that is no
 * address, has the empty origin.
 */
#include <gtest/gtest.h>

#include "shell/main_window.h"

using namespace ovrel::shell;

TEST(page_origin, is_scheme_host_and_port_of_an_address)
{
    struct Case {
        char const* uri;
        char const* origin;
    };
    Case const cases[] = {
        { "ovrel://localhost/index.html", "ovrel://localhost" },
        { "ovrel://localhost/assets/index-abc.js?x=1#y", "ovrel://localhost" },
        { "ovrel://localhost:8080/index.html", "ovrel://localhost:8080" },
        { "https://example.com/path", "https://example.com" },
        { "file:///etc/passwd", "" },
        { "about:blank", "" },
        { "not an address", "" },
        { "", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(origin_of(c.uri), c.origin) << c.uri;
}

TEST(page_origin, of_the_application_is_ovrel_localhost_and_nothing_like_it)
{
    for (auto uri : { "ovrel://localhost/index.html", "ovrel://localhost/", "ovrel://localhost/assets/x.css" })
        EXPECT_TRUE(is_app_uri(uri)) << uri;
    for (auto uri : { "ovrel://localhost:1/index.html", "ovrel://localhost.example.com/", "ovrel://evil/index.html",
             "https://localhost/index.html", "http://localhost/", "blob:ovrel://localhost/0b9a", "ovrel:/localhost/index.html",
             "ovrel://user@evil/index.html", "file:///index.html", "" })
        EXPECT_FALSE(is_app_uri(uri)) << uri;
}
