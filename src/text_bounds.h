#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ovrel {

// A text from outside quoted back in an error is cut to this many
// characters, so a huge unknown name never comes back whole.
inline constexpr std::size_t max_echo_chars = 200;

// The text as it is when it has at most max_chars characters (code points
// of UTF-8), else its first max_chars characters and "…".
std::string cut_for_echo(std::string_view text, std::size_t max_chars = max_echo_chars);

// Code points of a UTF-8 text (bytes that do not continue one).
std::size_t character_count(std::string_view text);

// "<what> is too long: <n> characters (at most <max>)", or nothing when the
// text is short enough.
std::optional<std::string> length_error(std::string_view what, std::string_view text, std::size_t max_chars);

// "<what> holds a NUL character", or nothing when it holds none: a text
// handed on as a C string would lose everything after one.
std::optional<std::string> nul_error(std::string_view what, std::string_view text);

}
