/*
 * Checks the conversion between RFC 3339 text and milliseconds since 1970 in both directions, then
 * the round trip. Reading accepts numeric offsets and fractions of differing length and gives a
 * reason when it refuses; writing uses UTC with the offset +00:00. The tables sit on the edges of
 * the calendar: leap days, negative instants, and the first and last years that can be expressed.
 */
#include <gtest/gtest.h>

#include <limits>

#include "time_text.h"

using namespace ovrel;
using namespace std::chrono_literals;

TEST(time_text, reads_offsets_fractions_leap_days_and_times_before_1970)
{
    struct Case {
        char const* text;
        std::int64_t milliseconds;
    };
    // Midnight of 2024-01-01 in UTC is 1704067200000. An offset of +14:00 means the local clock is
    // ahead, so 14 hours (50400000) are subtracted, giving 1704016800000. Fractions are cut, not
    // rounded: .0009 gives 0 and .999999 gives 999.
    Case const cases[] = {
        // Offsets move the instant to UTC, across a day and a year.
        { "2024-01-01T00:00:00+14:00", 1704016800000 },
        { "2024-01-01T00:00:00-12:00", 1704110400000 },
        { "2024-01-01T00:00:00+23:59", 1703980860000 },
        { "2024-01-01T00:00:00-00:00", 1704067200000 },
        { "2024-12-31T23:30:00.5-01:00", 1735691400500 },
        // Fractions are read to the millisecond, whatever their length.
        { "1970-01-01T00:00:00.1Z", 100 },
        { "1970-01-01T00:00:00.12Z", 120 },
        { "1970-01-01T00:00:00.0009Z", 0 },
        { "1970-01-01T00:00:00.999999Z", 999 },
        // Leap days of the Gregorian rules.
        { "2000-02-29T00:00:00Z", 951782400000 },
        { "1600-02-29T12:00:00Z", -11670955200000 },
        { "2100-02-28T23:59:59Z", 4107542399000 },
        { "1900-03-01T00:00:00Z", -2203891200000 },
        // Before 1970, down to the first year the text can name.
        { "1969-07-20T20:17:40Z", -14182940000 },
        { "0001-01-01T00:00:00Z", -62135596800000 },
        { "9999-12-31T23:59:59.999Z", 253402300799999 },
    };
    for (auto const& c : cases) {
        auto parsed = parse_rfc3339_milliseconds(c.text);
        // The assertion must come before value() is used. The streamed error() is evaluated only
        // when the assertion fails, so it is not called on a successful result.
        ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
        EXPECT_EQ(parsed.value(), c.milliseconds) << c.text;
    }
}

TEST(time_text, unreadable_texts_give_their_reason)
{
    struct Case {
        char const* text;
        char const* reason;
    };
    // The reason depends on how the text fails. A well-formed field with an impossible value,
    // second 60 included, is out of range; a text that stops early is premature; +0100 has a digit
    // where the colon belongs; a space after Z is trailing input.
    Case const cases[] = {
        { "1900-02-29T00:00:00Z", "input is out of range" },
        { "2100-02-29T00:00:00Z", "input is out of range" },
        { "2024-02-30T00:00:00Z", "input is out of range" },
        { "2024-04-31T00:00:00Z", "input is out of range" },
        { "2024-00-10T00:00:00Z", "input is out of range" },
        { "2024-01-00T00:00:00Z", "input is out of range" },
        { "2024-01-01T00:00:60Z", "input is out of range" },
        { "2024-01-01T00:00:00+00:60", "input is out of range" },
        { "2024-01-01T00:00:00+01", "premature end of input" },
        { "2024-01-01T00:00:00+0100", "input contains invalid characters" },
        { "2024-1-01T00:00:00Z", "input contains invalid characters" },
        { "+2024-01-01T00:00:00Z", "input contains invalid characters" },
        { "2024-01-01T00:00:00.5", "premature end of input" },
        { "2024-01-01T00:00:00Z ", "trailing input" },
    };
    for (auto const& c : cases) {
        auto parsed = parse_rfc3339_milliseconds(c.text);
        ASSERT_FALSE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed.error(), c.reason) << c.text;
    }
}

TEST(time_text, writes_milliseconds_in_utc_with_a_signed_year_outside_four_digits)
{
    struct Case {
        std::int64_t milliseconds;
        char const* text;
    };
    // Negative values round down to the earlier second, so -1 becomes second 59 with .999. Years
    // outside 0 to 9999 carry a sign. An instant beyond the supported years is written as the
    // epoch text, so that text alone does not prove the value was 0.
    Case const cases[] = {
        { 0, "1970-01-01T00:00:00+00:00" },
        { 7, "1970-01-01T00:00:00.007+00:00" },
        { -1, "1969-12-31T23:59:59.999+00:00" },
        { -14182940000, "1969-07-20T20:17:40+00:00" },
        { 1709208000000, "2024-02-29T12:00:00+00:00" },
        { -11670955200000, "1600-02-29T12:00:00+00:00" },
        { 253402300799999, "9999-12-31T23:59:59.999+00:00" },
        { 253402300800000, "+10000-01-01T00:00:00+00:00" },
        { -62167219201000, "-0001-12-31T23:59:59+00:00" },
        // The last instants that have a text, and the first that have none.
        { 8210298412799999, "+262143-12-31T23:59:59.999+00:00" },
        { 8210298412800000, "1970-01-01T00:00:00+00:00" },
        { -8334632851200000, "-262144-01-01T00:00:00+00:00" },
        { -8334632851200001, "1970-01-01T00:00:00+00:00" },
        { std::numeric_limits<std::int64_t>::min(), "1970-01-01T00:00:00+00:00" },
        { std::numeric_limits<std::int64_t>::max(), "1970-01-01T00:00:00+00:00" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(format_rfc3339_milliseconds(c.milliseconds), c.text) << c.milliseconds;
        char buffer[rfc3339_capacity];
        // The returned length bounds the string, so this check does not depend on a terminating
        // NUL in the buffer.
        EXPECT_EQ(std::string(buffer, write_rfc3339_milliseconds(buffer, c.milliseconds)), c.text);
    }
}

TEST(time_text, written_texts_read_back_to_the_same_instant)
{
    // The last two values are the start of year 1 and the last millisecond of year 9999, where
    // four-digit years end.
    for (std::int64_t milliseconds : { 0LL, -1LL, 951782400999LL, -62135596800000LL, 253402300799999LL }) {
        auto read = parse_rfc3339_milliseconds(format_rfc3339_milliseconds(milliseconds));
        ASSERT_TRUE(read.has_value()) << milliseconds << ": " << read.error();
        EXPECT_EQ(read.value(), milliseconds);
    }
    // Going back 1500 microseconds from the epoch lands in the previous second with 998500
    // microseconds left, hence six fraction digits; one nanosecond back needs nine.
    auto before_1970 = std::chrono::system_clock::time_point {} - 1ns;
    EXPECT_EQ(format_rfc3339_utc(before_1970), "1969-12-31T23:59:59.999999999+00:00");
    EXPECT_EQ(format_rfc3339_utc(std::chrono::system_clock::time_point {} - 1500us), "1969-12-31T23:59:59.998500+00:00");
}
