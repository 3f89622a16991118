/*
 * Counts and cuts UTF-8 texts by code point and words the errors for texts that break a limit.
 */
#include "text_bounds.h"

namespace ovrel {

namespace {

// Continuation bytes have the form 10xxxxxx: "é" is C3 A9, where A9 & C0 gives 80 but C3 & C0
// gives C0.
bool continues_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}

std::size_t character_count(std::string_view text)
{
    std::size_t count = 0;
    for (char byte : text)
        count += !continues_character(byte);
    return count;
}

std::string cut_for_echo(std::string_view text, std::size_t max_chars)
{
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (continues_character(text[at]))
            continue;
        // Cuts only when one more character starts, so a text of exactly max_chars returns without
        // the ellipsis, and the cut never splits a character.
        if (seen == max_chars)
            return std::string(text.substr(0, at)) + "\u2026";
        ++seen;
    }
    return std::string(text);
}

std::optional<std::string> length_error(std::string_view what, std::string_view text, std::size_t max_chars)
{
    // Bytes bound characters from above, so most texts need no count.
    if (text.size() <= max_chars)
        return std::nullopt;
    auto count = character_count(text);
    if (count <= max_chars)
        return std::nullopt;
    return std::string(what) + " is too long: " + std::to_string(count) + " characters (at most " + std::to_string(max_chars)
        + ")";
}

std::optional<std::string> nul_error(std::string_view what, std::string_view text)
{
    if (text.find('\0') == std::string_view::npos)
        return std::nullopt;
    return std::string(what) + " holds a NUL character";
}

}
