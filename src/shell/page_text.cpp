#include "shell/page_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <glib.h>

namespace ovrel::shell {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";
constexpr gunichar replacement_character = 0xfffd;

// NUL too is passed on as U+FFFD: no JSON text holds one, and the page's text would end there.
bool is_ascii(char c)
{
    return c != '\0' && static_cast<unsigned char>(c) < 0x80;
}

void append_escape(std::string& out, gunichar unit)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(hex_digits[(unit >> shift) & 0xf]);
}

void append_escaped(std::string& out, gunichar character)
{
    if (character < 0x10000) {
        append_escape(out, character);
        return;
    }
    character -= 0x10000;
    append_escape(out, 0xd800 + (character >> 10));
    append_escape(out, 0xdc00 + (character & 0x3ff));
}

}

// Eight bytes at a time: a call's texts are megabytes, and nearly all of them ASCII.
std::size_t ascii_prefix_length(std::string_view text)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        // A byte of 0x80 or more, or a NUL among the eight.
        if ((word & highs) != 0 || ((word - ones) & ~word & highs) != 0)
            break;
    }
    // Either fewer than eight bytes are left or the next eight hold the first byte to change, so
    // this finds the exact place in a few steps.
    auto rest = text.substr(at);
    return at + static_cast<std::size_t>(std::find_if_not(rest.begin(), rest.end(), is_ascii) - rest.begin());
}

std::string ascii_page_text(std::string_view text)
{
    return ascii_page_text(text, ascii_prefix_length(text));
}

std::string ascii_page_text(std::string&& text)
{
    std::size_t ascii_prefix = ascii_prefix_length(text);
    return ascii_prefix == text.size() ? std::move(text) : ascii_page_text(text, ascii_prefix);
}

std::string ascii_page_text(std::string_view text, std::size_t ascii_prefix)
{
    if (ascii_prefix >= text.size())
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    out.append(text.substr(0, ascii_prefix));
    char const* at = text.data() + ascii_prefix;
    char const* end = text.data() + text.size();
    while (at < end) {
        if (is_ascii(*at)) {
            // The byte at the cursor has just passed is_ascii, so the run is at least one long and
            // the loop cannot stall.
            std::size_t run = ascii_prefix_length({ at, static_cast<std::size_t>(end - at) });
            out.append(at, run);
            at += run;
            continue;
        }
        gunichar character = g_utf8_get_char_validated(at, end - at);
        // The two values mean an invalid and an incomplete sequence. Only one byte is skipped, so
        // a three-byte character cut after its second byte gives two U+FFFD.
        if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) {
            append_escape(out, replacement_character);
            ++at;
            continue;
        }
        append_escaped(out, character);
        at = g_utf8_next_char(at);
    }
    return out;
}

}
