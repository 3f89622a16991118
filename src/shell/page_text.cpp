#include "shell/page_text.h"

#include <algorithm>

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

bool is_ascii_text(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), is_ascii);
}

std::string ascii_page_text(std::string_view text)
{
    auto first = std::find_if_not(text.begin(), text.end(), is_ascii);
    if (first == text.end())
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    out.append(text.begin(), first);
    char const* at = text.data() + (first - text.begin());
    char const* end = text.data() + text.size();
    while (at < end) {
        if (is_ascii(*at)) {
            out.push_back(*at++);
            continue;
        }
        gunichar character = g_utf8_get_char_validated(at, end - at);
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
