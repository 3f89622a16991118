// The arguments of the page call that hands queued messages to the page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glib.h>

#include "shell/page_call.h"

using namespace ovrel::shell;

namespace {

// The `messages` argument as the page's receiving function sees it.
std::string messages_argument(GVariant* arguments)
{
    GVariantPtr text(g_variant_lookup_value(arguments, "messages", G_VARIANT_TYPE_STRING));
    if (!text)
        return "<no messages argument>";
    gsize length = 0;
    char const* data = g_variant_get_string(text.get(), &length);
    return std::string(data, length);
}

}

TEST(page_call_arguments, are_owned_by_the_caller_not_floating)
{
    // The web view reads the arguments without taking a floating reference:
    // a floating one would never be freed, nor the texts it holds.
    GVariantPtr arguments = page_call_arguments({ R"({"event":"a"})", R"({"event":"b"})" });
    ASSERT_TRUE(arguments);
    EXPECT_FALSE(g_variant_is_floating(arguments.get()));
    EXPECT_TRUE(g_variant_is_of_type(arguments.get(), G_VARIANT_TYPE_VARDICT));
}

TEST(page_call_arguments, join_the_texts_in_order_by_the_record_separator)
{
    struct Case {
        char const* what;
        std::vector<std::string> messages;
        std::string joined;
    };
    std::vector<Case> const cases = {
        { "one text", { R"({"id":1})" }, R"({"id":1})" },
        { "three texts", { "[1]", "[2]", "[3]" }, "[1]\x1e[2]\x1e[3]" },
        { "an empty text among others", { "a", "", "b" }, "a\x1e\x1e" "b" },
        { "text beyond ASCII, escaped", { "\"gr\xc3\xbc\xc3\x9f\"", "\"\xe2\x82\xac\"" }, "\"gr\\u00fc\\u00df\"\x1e\"\\u20ac\"" },
        { "invalid UTF-8, replaced", { "a\xff", "b" }, "a\\ufffd\x1e" "b" },
        { "a NUL byte, replaced rather than cutting the rest off", { std::string("a\0b", 3), "c" }, "a\\ufffd" "b\x1e" "c" },
    };
    for (auto const& test : cases) {
        GVariantPtr arguments = page_call_arguments(test.messages);
        EXPECT_EQ(messages_argument(arguments.get()), test.joined) << test.what;
    }
}

TEST(page_call_arguments, carry_a_large_batch_whole)
{
    std::vector<std::string> messages;
    std::string expected;
    for (int i = 0; i < 20'000; ++i) {
        messages.push_back("{\"n\":" + std::to_string(i) + ",\"text\":\"" + std::string(200, 'm') + "\"}");
        expected += (i > 0 ? "\x1e" : "") + messages.back();
    }
    GVariantPtr arguments = page_call_arguments(std::move(messages));
    EXPECT_EQ(messages_argument(arguments.get()), expected);
}
