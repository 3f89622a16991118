/*
 * Pins down which addresses check_openable_url lets through: four schemes, matched without regard
 * to case, and only with something after them.
 */
#include <gtest/gtest.h>

#include "shell/url_opener.h"

using namespace ovrel::shell;

TEST(url_opener, opens_mailto_tel_http_and_https_addresses)
{
    for (std::string_view url : { "https://kafka.apache.org/documentation/", "http://localhost:8080/", "HTTPS://Example.com",
             "mailto:ops@example.com", "mailto:ops@example.com?subject=Kafka", "tel:+49-30-1234567" })
        EXPECT_TRUE(check_openable_url(url).has_value()) << url;
}

TEST(url_opener, refuses_every_other_address_with_a_plain_text)
{
    for (std::string_view url : { "", "file:///etc/passwd", "javascript:alert(1)", "data:text/html,<b>x</b>", "ovrel://localhost/index.html",
             "ftp://example.com/", "smb://server/share", "https://", "http:///path", "mailto:", "tel:", "/relative/path", "example.com",
             "vbscript:msgbox", "\xff\xfe" }) {
        auto checked = check_openable_url(url);
        ASSERT_FALSE(checked.has_value()) << url;
        // One fixed text serves all refusals, so the refused address is not repeated in it.
        EXPECT_EQ(checked.error().text, "open_url only opens mailto:, tel:, http: and https: addresses");
    }
}
