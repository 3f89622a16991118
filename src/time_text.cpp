/*
 * Converts between RFC 3339 texts and counts since the Unix epoch. Reading walks the text once
 * with a TextReader that remembers its first failure, then checks the ranges and subtracts the
 * offset. Writing splits the instant into whole seconds and a non-negative fraction, turns the
 * seconds into a civil date and appends characters through a moving output pointer. The writers
 * that take a pointer add no terminator and rely on the caller for the room.
 */
#include "time_text.h"

#include <cstring>
#include <optional>

namespace ovrel {

// ---- Reading ------------------------------------------------------------------

namespace {

// A forward cursor with a sticky error: after a failure, digits and one_of consume nothing and
// yield 0, so a caller may chain reads and look at error() once at the end. Until then a 0 may be
// a placeholder, not a value read.
class TextReader {
public:
    explicit TextReader(std::string_view text)
        : m_text(text)
    {
    }

    std::optional<std::string> error() const { return m_error; }
    bool at_end() const { return m_position == m_text.size(); }

    // Reads exactly count digits, leading zeros included; a shorter run is a failure.
    int digits(std::size_t count)
    {
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!check_more())
                return 0;
            char c = m_text[m_position];
            if (c < '0' || c > '9') {
                fail("input contains invalid characters");
                return 0;
            }
            value = value * 10 + (c - '0');
            ++m_position;
        }
        return value;
    }

    // Reads one of the characters; yields it, or 0 after recording a failure.
    char one_of(std::string_view accepted)
    {
        if (!check_more())
            return 0;
        char c = m_text[m_position];
        if (accepted.find(c) == std::string_view::npos) {
            fail("input contains invalid characters");
            return 0;
        }
        ++m_position;
        return c;
    }

    // False once an error is recorded, which matters to fraction_milliseconds: its loop does not
    // look at the error itself.
    bool next_is(char c) const { return !m_error && m_position < m_text.size() && m_text[m_position] == c; }

    // The fraction's digits as milliseconds; digits past the third are dropped.
    int fraction_milliseconds()
    {
        int milliseconds = 0;
        std::size_t count = 0;
        while (m_position < m_text.size() && m_text[m_position] >= '0' && m_text[m_position] <= '9') {
            if (count < 3)
                milliseconds = milliseconds * 10 + (m_text[m_position] - '0');
            ++count;
            ++m_position;
        }
        // A point needs at least one digit after it; check_more tells a text that ends here from
        // one with a wrong character.
        if (count == 0) {
            if (check_more())
                fail("input contains invalid characters");
            return 0;
        }
        // Scales short fractions up: ".5" reads 5 and becomes 500, while ".1239" has already
        // stopped at 123.
        for (; count < 3; ++count)
            milliseconds *= 10;
        return milliseconds;
    }

    // Keeps the first reason, since later ones would only follow from it. Returns false so that
    // check_more can pass the result straight on.
    bool fail(std::string reason)
    {
        if (!m_error)
            m_error = std::move(reason);
        return false;
    }

private:
    bool check_more()
    {
        if (m_error)
            return false;
        if (m_position >= m_text.size())
            return fail("premature end of input");
        return true;
    }

    std::string_view m_text;
    std::size_t m_position { 0 };
    std::optional<std::string> m_error;
};

}

Result<std::int64_t, std::string> parse_rfc3339_milliseconds(std::string_view text)
{
    using namespace std::chrono;
    TextReader reader(text);
    int year_number = reader.digits(4);
    reader.one_of("-");
    int month_number = reader.digits(2);
    reader.one_of("-");
    int day_number = reader.digits(2);
    // A blank in place of the "T" is accepted as well.
    reader.one_of("Tt ");
    int hour = reader.digits(2);
    reader.one_of(":");
    int minute = reader.digits(2);
    reader.one_of(":");
    int second = reader.digits(2);
    int milliseconds = 0;
    if (reader.next_is('.')) {
        reader.one_of(".");
        milliseconds = reader.fraction_milliseconds();
    }
    int offset_minutes = 0;
    char zone = reader.one_of("Zz+-");
    if (zone == '+' || zone == '-') {
        int offset_hours = reader.digits(2);
        reader.one_of(":");
        int offset_rest = reader.digits(2);
        // The range is judged only on digits that were really read, so a malformed offset keeps
        // its own reason.
        if (!reader.error() && (offset_hours > 23 || offset_rest > 59))
            reader.fail("input is out of range");
        offset_minutes = (offset_hours * 60 + offset_rest) * (zone == '-' ? -1 : 1);
    }
    if (!reader.error() && !reader.at_end())
        reader.fail("trailing input");
    // Must come before the date is built, because after a failure the numbers may be placeholder
    // zeros.
    if (auto error = reader.error())
        return *error;
    // Four digits keep the year well inside the civil calendar's range.
    year_month_day date { year { year_number }, month { static_cast<unsigned>(month_number) },
        day { static_cast<unsigned>(day_number) } };
    // ok() knows month lengths and leap years, so 30 February is refused here, as is a leap second
    // written as 60.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::string("input is out of range");
    // The text gives local time, so the offset is subtracted: 12:30 at +02:00 is 10:30 UTC. The
    // 64-bit first operand keeps the whole sum in 64 bits.
    std::int64_t seconds = std::int64_t { sys_days(date).time_since_epoch().count() } * 86400 + hour * 3600
        + minute * 60 + second - offset_minutes * 60;
    return seconds * 1000 + milliseconds;
}

// ---- Writing ------------------------------------------------------------------

namespace {

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's
// algorithm), in 64 bits: the standard calendar's years end at 32767, and a
// message's time can lie far beyond.
CivilDate civil_from_days(std::int64_t days)
{
    // Moves day 0 to 0000-03-01. With years starting in March, a leap day is the last day of its
    // year. For 1970-01-01, days becomes 719468, which gives era 4, year_of_era 369, day_of_year
    // 306 and mp 10: day 1, month 1, and year 1969 raised to 1970.
    days += 719468;
    // An era is 400 years, or 146097 days; the subtraction makes the division round down for
    // negative days, so day_of_era stays in 0..146096.
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    auto day_of_era = static_cast<std::uint64_t>(days - era * 146097);
    std::uint64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400;
    std::uint64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    std::uint64_t mp = (5 * day_of_year + 2) / 153;
    auto day = static_cast<unsigned>(day_of_year - (153 * mp + 2) / 5 + 1);
    auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return { year + (month <= 2 ? 1 : 0), month, day };
}

constexpr std::int64_t earliest_year = -262144;
constexpr std::int64_t latest_year = 262143;
constexpr std::string_view epoch_text = "1970-01-01T00:00:00";

// Pads with zeros to width but never truncates: 7 at width 3 gives 007, and 12345 at width 4 stays
// whole. Digits come out lowest first, so they are buffered and copied in reverse.
char* write_digits(char* out, std::uint64_t value, int width)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int pad = count; pad < width; ++pad)
        *out++ = '0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// Needs a value below 100.
char* write_two_digits(char* out, unsigned value)
{
    *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

// The fraction, when not zero, and the offset that end every text.
char* write_fraction_and_offset(char* out, std::uint32_t fraction, int digits)
{
    // The width must match the fraction's unit, since padding gives the digits their place: 5
    // milliseconds at width 3 is ".005".
    if (fraction != 0) {
        *out++ = '.';
        out = write_digits(out, fraction, digits);
    }
    std::memcpy(out, "+00:00", 6);
    return out + 6;
}

// The date and time of the second, or the epoch's when its year has no text;
// false in that case, and the fraction is then left out.
bool write_date_time_or_epoch(char*& out, std::int64_t seconds)
{
    // Relies on a failed write leaving out untouched, so the epoch starts where the date would
    // have.
    if (write_rfc3339_date_time(out, seconds))
        return true;
    std::memcpy(out, epoch_text.data(), epoch_text.size());
    out += epoch_text.size();
    return false;
}

}

std::pair<std::int64_t, unsigned> split_milliseconds(std::int64_t milliseconds)
{
    std::int64_t seconds = milliseconds / 1000;
    std::int64_t millis = milliseconds % 1000;
    // Division truncates toward zero, so a negative remainder borrows a second: -1 gives second -1
    // and 999 milliseconds.
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    return { seconds, static_cast<unsigned>(millis) };
}

bool write_rfc3339_date_time(char*& out, std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t second_of_day = seconds % 86400;
    // The same borrow for days: second -1 is day -1 at 86399, or 1969-12-31T23:59:59.
    if (second_of_day < 0) {
        second_of_day += 86400;
        days -= 1;
    }
    CivilDate date = civil_from_days(days);
    // Tested before the first character is written, so false means the buffer is unchanged.
    if (date.year < earliest_year || date.year > latest_year)
        return false;
    // Years outside four digits carry a sign, and negative ones are padded as well: 10000 gives
    // "+10000" and -5 gives "-0005".
    if (date.year >= 0 && date.year <= 9999) {
        out = write_digits(out, static_cast<std::uint64_t>(date.year), 4);
    } else {
        *out++ = date.year < 0 ? '-' : '+';
        out = write_digits(out, static_cast<std::uint64_t>(date.year < 0 ? -date.year : date.year), 4);
    }
    *out++ = '-';
    out = write_two_digits(out, date.month);
    *out++ = '-';
    out = write_two_digits(out, date.day);
    *out++ = 'T';
    auto of_day = static_cast<unsigned>(second_of_day);
    out = write_two_digits(out, of_day / 3600);
    *out++ = ':';
    out = write_two_digits(out, of_day / 60 % 60);
    *out++ = ':';
    out = write_two_digits(out, of_day % 60);
    return true;
}

char* write_rfc3339_milliseconds_and_offset(char* out, unsigned milliseconds)
{
    return write_fraction_and_offset(out, milliseconds, 3);
}

char* write_rfc3339_milliseconds(char* out, std::int64_t milliseconds_since_epoch)
{
    auto [seconds, millis] = split_milliseconds(milliseconds_since_epoch);
    if (!write_date_time_or_epoch(out, seconds))
        millis = 0;
    return write_rfc3339_milliseconds_and_offset(out, millis);
}

std::string format_rfc3339_milliseconds(std::int64_t milliseconds_since_epoch)
{
    char text[rfc3339_capacity];
    char* end = write_rfc3339_milliseconds(text, milliseconds_since_epoch);
    return std::string(text, end);
}

std::string format_rfc3339_utc(std::chrono::system_clock::time_point instant)
{
    using namespace std::chrono;
    auto since_epoch = duration_cast<nanoseconds>(instant.time_since_epoch());
    // floor, not truncation, keeps nanos non-negative before 1970: a quarter second before the
    // epoch is second -1 plus 750000000.
    auto whole_seconds = floor<seconds>(since_epoch);
    auto nanos = static_cast<std::uint32_t>((since_epoch - whole_seconds).count());

    // The longest text, a signed six-digit year with nine fraction digits, takes 38 characters.
    char text[rfc3339_capacity];
    char* out = text;
    if (!write_date_time_or_epoch(out, whole_seconds.count()))
        nanos = 0;
    // Takes the coarsest unit that loses nothing: 120000000 gives ".120", 1500000 gives ".001500"
    // and 1500 gives ".000001500". Zero also lands in the first case and writes no fraction.
    if (nanos % 1'000'000 == 0)
        out = write_fraction_and_offset(out, nanos / 1'000'000, 3);
    else if (nanos % 1'000 == 0)
        out = write_fraction_and_offset(out, nanos / 1'000, 6);
    else
        out = write_fraction_and_offset(out, nanos, 9);
    return std::string(text, out);
}

std::string rfc3339_utc_now()
{
    return format_rfc3339_utc(std::chrono::system_clock::now());
}

}
