/*
 * Pins how text is cut for an echo, measured against a limit and searched for NUL. Lengths are in
 * characters, not UTF-8 bytes, and a text exactly at its bound passes unchanged.
 */
#include <gtest/gtest.h>

#include "text_bounds.h"

using namespace ovrel;

TEST(text_bounds, an_echo_keeps_whole_characters_up_to_the_bound_then_marks_the_cut)
{
    struct Case {
        std::string text;
        std::size_t bound;
        std::string echo;
    };
    // The accented letter takes two bytes and the emoji four, so counting bytes would split them.
    // With bound 2 the emoji case keeps two whole characters, and the ellipsis comes on top of the
    // bound.
    Case const cases[] = {
        { "", 3, "" },
        { "abc", 3, "abc" },
        { "abcd", 3, "abc\u2026" },
        { "\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9\u00e9" },
        { "\u00e9\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9\u00e9\u2026" },
        { "a\U0001F600b", 2, "a\U0001F600\u2026" },
        { std::string(100'000'000, 'x'), max_echo_chars, std::string(200, 'x') + "\u2026" },
    };
    // Only the first 20 bytes go into a failure message, since one case is 100 million long.
    for (auto const& c : cases)
        EXPECT_EQ(cut_for_echo(c.text, c.bound), c.echo) << c.text.substr(0, 20);
}

TEST(text_bounds, lengths_count_characters_and_nul_is_found_anywhere)
{
    EXPECT_EQ(length_error("Cluster name", std::string(200, 'a'), 200), std::nullopt);
    std::string two_hundred_e_acute;
    for (int i = 0; i < 200; ++i)
        two_hundred_e_acute += "\u00e9";
    EXPECT_EQ(length_error("Cluster name", two_hundred_e_acute, 200), std::nullopt);
    EXPECT_EQ(length_error("Cluster name", two_hundred_e_acute + "e", 200), "Cluster name is too long: 201 characters (at most 200)");
    EXPECT_EQ(nul_error("topic name", "plain"), std::nullopt);
    // The explicit length 9 carries the text past its NUL; without it the string would end at
    // "nul".
    EXPECT_EQ(nul_error("topic name", std::string("nul\0topic", 9)), "topic name holds a NUL character");
    EXPECT_EQ(nul_error("topic name", std::string(1, '\0')), "topic name holds a NUL character");
}
