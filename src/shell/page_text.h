#pragma once

#include <string>
#include <string_view>

namespace ovrel::shell {

// The JSON texts for the page, made wholly ASCII: every character beyond
// ASCII written as its \u escape (a pair for one beyond the BMP), each byte
// that is not UTF-8, and NUL, as U+FFFD. The web view keeps a text that is ASCII in
// one byte per character, and so every string parsed from it that needs no
// more; one such character anywhere would make it keep the whole text, and
// every string parsed from it, in two. Only valid where bytes beyond ASCII
// can stand only inside JSON strings, as in JSON texts.
std::string ascii_page_text(std::string_view text);

// Whether the text is already what ascii_page_text would make of it.
bool is_ascii_text(std::string_view text);

}
