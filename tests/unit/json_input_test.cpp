/*
 * Tests the reading of JSON text that may be nested too deep, broken or very long.
 * `parse_json_input` gives back a value, a `too_deep` flag and an error text, and the tests keep
 * two outcomes apart: text that is valid but too deep still yields a value, while text that is not
 * JSON yields a discarded one. `read_outer_member` is tested separately, as it finds an id in text
 * that the parser refuses.
 */
#include <gtest/gtest.h>

#include "json_input.h"

using ovrel::Json;
using ovrel::parse_json_input;

namespace {

// Puts `inner` in the middle of `depth` arrays: a depth of 2 and "1" give [[1]].
std::string nested_arrays(std::size_t depth, std::string_view inner = "")
{
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

}

TEST(json_input, refuses_nesting_past_the_limit_and_reads_everything_up_to_it)
{
    struct Case {
        std::string text;
        bool too_deep;
    };
    // The limit counts objects and arrays alike: one object around 511 arrays makes 512 levels and
    // passes, around 512 arrays it makes 513 and does not.
    Case const cases[] = {
        { nested_arrays(512), false },
        { nested_arrays(513), true },
        { nested_arrays(100'000), true },
        { "{\"a\":" + nested_arrays(511, "1") + "}", false },
        { "{\"a\":" + nested_arrays(512, "1") + "}", true },
        // Brackets inside a string are text, not nesting.
        { "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", false },
    };
    for (auto const& c : cases) {
        auto input = parse_json_input(c.text);
        EXPECT_EQ(input.too_deep, c.too_deep) << c.text.size();
        EXPECT_FALSE(input.value.is_discarded()) << c.text.size();
    }
    EXPECT_EQ(parse_json_input(nested_arrays(512)).value.dump(), nested_arrays(512));
}

TEST(json_input, keeps_the_shallow_members_of_a_value_that_nests_too_deep)
{
    auto input = parse_json_input(R"({"id": 7, "args": {"deep": )" + nested_arrays(100'000) + R"(, "shallow": 1}})");
    ASSERT_TRUE(input.too_deep);
    ASSERT_TRUE(input.value.is_object());
    EXPECT_EQ(input.value["id"], 7);
    EXPECT_EQ(input.value["args"]["shallow"], 1);
    // What is left of the deep member stops at the limit.
    auto const* level = &input.value["args"]["deep"];
    // Starts at 2 for the outer object and `args`. The loop adds one for each array that still
    // holds another, and the innermost array left is empty and not counted. With a limit of 512
    // the arrays fill levels 3 to 512, so 509 are counted and the result is 511.
    std::size_t depth = 2;
    while (level->is_array() && !level->empty()) {
        level = &(*level)[0];
        ++depth;
    }
    EXPECT_EQ(depth, ovrel::max_json_depth - 1);
}

TEST(json_input, that_is_not_json_is_discarded_whatever_its_depth)
{
    for (std::string text : { std::string("not json"), std::string("{\"a\": 1"), std::string(100'000, '[') })
        EXPECT_TRUE(parse_json_input(text).value.is_discarded()) << text.substr(0, 20);
}

TEST(json_input, a_long_array_of_objects_reads_whole_and_in_order)
{
    constexpr int count = 200'000;
    std::string text = "{\"id\": 3, \"headers\": [";
    for (int i = 0; i < count; ++i)
        text += (i ? ",{\"key\":\"k" : "{\"key\":\"k") + std::to_string(i) + "\",\"value\":[" + std::to_string(i) + "]}";
    text += "]}";
    auto input = parse_json_input(text);
    ASSERT_FALSE(input.value.is_discarded());
    ASSERT_EQ(input.value["headers"].size(), static_cast<std::size_t>(count));
    EXPECT_EQ(input.value["headers"][count - 1], (Json { { "key", "k" + std::to_string(count - 1) }, { "value", { count - 1 } } }));
    EXPECT_EQ(input.value["id"], 3);
}

TEST(json_input, a_text_that_does_not_read_says_why_in_a_short_text)
{
    struct Case {
        std::string text;
        std::string reason;
    };
    // The explicit length 12 keeps the text behind the NUL, where a plain literal would end. In
    // the last case the bad character is at column 100009: 7 characters open the object and the
    // string, 100,000 follow, then the backslash and the q.
    Case const cases[] = {
        { R"({"a": "\ud800"})", "syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF" },
        { "{\"a\": 1e400}", "number overflow parsing '1e400'" },
        { std::string("{\"a\": \"x\0y\"}", 12), "syntax error while parsing value - invalid string: control character U+0000 (NUL) must be escaped" },
        { "{\"a\": [[[", "syntax error while parsing value - unexpected end of input" },
        { "{\"a\": \"" + std::string(100'000, 'x') + "\\q\"}", "column 100009: syntax error while parsing value - invalid string: forbidden character after backslash" },
    };
    for (auto const& c : cases) {
        auto input = parse_json_input(c.text);
        EXPECT_TRUE(input.value.is_discarded());
        EXPECT_NE(input.error.find(c.reason), std::string::npos) << input.error;
        // Bounds the size in bytes, so that a long input is not echoed whole in its error.
        EXPECT_LE(input.error.size(), 203u) << input.error;
    }
    EXPECT_EQ(parse_json_input("{\"a\": 1}").error, "");
}

TEST(json_input, a_scalar_member_of_the_outer_object_is_found_before_any_flaw)
{
    struct Case {
        std::string text;
        std::optional<Json> id;
    };
    // The member must sit directly in the outer object and be a scalar. Brackets and escaped
    // quotes inside strings must not move the level, as with id 8 behind the text `"}`. An id
    // inside an inner object or array does not count, so 12 is not found behind four open
    // brackets, while 10 is found as it comes before them.
    Case const cases[] = {
        { R"({"id": 7, "args": {"a": "\ud800"}})", Json(7) },
        { R"({"name": "x", "args": {"n": 1e400, "s": "\"}"}, "id": 8})", Json(8) },
        { std::string("{\"id\":9,\"args\":\"a\0b\"}", 21), Json(9) },
        { R"({"id": 10, "args": {"a": [[[[)", Json(10) },
        { R"( { "args" : [1, {"id": 1}, "]"] , "id" : "eleven" } )", Json("eleven") },
        { R"({"id": 1e400})", std::nullopt },
        { R"({"id": {"n": 1}})", std::nullopt },
        { R"({"args": [[[[, "id": 12})", std::nullopt },
        { R"([{"id": 13}])", std::nullopt },
        { R"({"idx": 14})", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(ovrel::read_outer_member(c.text, "id"), c.id) << c.text;
}
