#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/page_text.h"

using namespace ovrel::shell;
using Json = nlohmann::json;

namespace {

bool all_ascii(std::string const& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}

TEST(page_text, writes_each_character_beyond_ascii_as_its_escape)
{
    struct Case {
        std::string text;
        std::string ascii;
    };
    Case const cases[] = {
        { R"({"value":"plain"})", R"({"value":"plain"})" },
        { "", "" },
        { "\"caf\xc3\xa9\"", R"("caf\u00e9")" },
        { "\"\xe2\x82\xac 5\"", R"("\u20ac 5")" },
        { "\"\xef\xbf\xbf\"", R"("\uffff")" },
        // Beyond the BMP: a surrogate pair, as JSON writes it.
        { "\"\xf0\x9f\x98\x80!\"", R"("\ud83d\ude00!")" },
        // Escapes already there stay as they are.
        { R"("a\"b\\\u00e9")", R"("a\"b\\\u00e9")" },
        // A byte that is not UTF-8 reads as U+FFFD, as the page would have seen it.
        { "\"a\xff" "b\"", R"("a\ufffdb")" },
        { "\"\xe2\x82\"", R"("\ufffd\ufffd")" },
        { "\"\xc3\"", R"("\ufffd")" },
        // No JSON text holds a NUL; the page's text would end there.
        { std::string("\"a\0b\"", 5), R"("a\ufffdb")" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(ascii_page_text(c.text), c.ascii) << c.text;
        // The prefix that needs no change is the whole text exactly when nothing changes.
        EXPECT_EQ(ascii_prefix_length(c.text) == c.text.size(), c.text == c.ascii) << c.text;
    }
}

TEST(page_text, reads_as_the_same_json_and_holds_only_ascii)
{
    Json const message = {
        { "event", "kafka-messages-batch" },
        { "payload",
            { { "consumerId", "c-1" },
                { "messages",
                    Json::array({ { { "key", "Stra\xc3\x9f" "e" }, { "value", "{\"price\":\"5 \xe2\x82\xac\"}" } },
                        { { "key", "\xe6\x97\xa5\xe6\x9c\xac" }, { "value", "\xf0\x9f\x9a\x80 plain \\ \"quoted\"\x1f" } } }) } } },
    };
    // Joined by the record separator, as the page gets them.
    std::string const text = message.dump() + "\x1e" + message.dump();
    std::string const ascii = ascii_page_text(text);
    EXPECT_TRUE(all_ascii(ascii));
    auto const separator = ascii.find('\x1e');
    ASSERT_NE(separator, std::string::npos);
    EXPECT_EQ(Json::parse(ascii.substr(0, separator)), message);
    EXPECT_EQ(Json::parse(ascii.substr(separator + 1)), message);
}

TEST(page_text, finds_where_the_ascii_ends_at_any_place_in_a_long_text)
{
    std::string const breaks[] = { "\xc3\xa9", std::string(1, '\0'), "\xff", "\x80" };
    for (auto const& other : breaks) {
        for (std::size_t place = 0; place < 40; ++place) {
            std::string text = std::string(place, 'a') + other + std::string(40, 'b');
            EXPECT_EQ(ascii_prefix_length(text), place) << "at " << place;
            std::string const converted = ascii_page_text(text);
            EXPECT_TRUE(all_ascii(converted));
            EXPECT_EQ(converted.substr(0, place), text.substr(0, place));
            EXPECT_EQ(converted.substr(converted.size() - 40), std::string(40, 'b'));
        }
    }
    std::string const plain(45, 'x');
    EXPECT_EQ(ascii_prefix_length(plain), plain.size());
    std::string moved = plain;
    EXPECT_EQ(ascii_page_text(std::move(moved)), plain);
}
