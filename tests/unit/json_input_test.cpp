#include <gtest/gtest.h>

#include "json_input.h"

using ovrel::Json;
using ovrel::parse_json_input;

namespace {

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
