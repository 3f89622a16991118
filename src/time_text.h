#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "error.h"

// RFC 3339 date and time texts: the ones the user interface sends, the ones
// the store keeps and the ones every message carries.
namespace ovrel {

// ---- Reading ------------------------------------------------------------------

// Milliseconds since the Unix epoch of an RFC 3339 date and time with its
// offset; the error is the reason the text does not read.
Result<std::int64_t, std::string> parse_rfc3339_milliseconds(std::string_view text);

// ---- Writing ------------------------------------------------------------------
//
// Every written text is in UTC with the offset +00:00. A year outside
// -262144..262143 has no text; the epoch stands in its place.

// As many fraction digits (none, 3, 6 or 9) as the non-zero digits need.
std::string format_rfc3339_utc(std::chrono::system_clock::time_point);
std::string rfc3339_utc_now();

// Milliseconds, written only when not zero.
std::string format_rfc3339_milliseconds(std::int64_t milliseconds_since_epoch);

// The same text written in place, for writers that build their text in a
// buffer: room for the longest text, and its parts.
inline constexpr std::size_t rfc3339_capacity = 48;

// Whole seconds and the millisecond remainder, by floor division.
std::pair<std::int64_t, unsigned> split_milliseconds(std::int64_t milliseconds);
// Writes YYYY-MM-DDTHH:MM:SS of the second, or nothing and false when its year
// has no text.
bool write_rfc3339_date_time(char*& out, std::int64_t seconds_since_epoch);
// Writes the milliseconds (when not zero) and the offset that follow the time.
char* write_rfc3339_milliseconds_and_offset(char* out, unsigned milliseconds);
// Writes the whole text and returns its end.
char* write_rfc3339_milliseconds(char* out, std::int64_t milliseconds_since_epoch);

}
