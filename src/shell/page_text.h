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

// How many leading bytes of the text ascii_page_text would keep as they are;
// the whole size when it would change nothing.
std::size_t ascii_prefix_length(std::string_view text);

// ascii_page_text taking the text, which it hands back as it was when nothing needs a change.
std::string ascii_page_text(std::string&& text);

// ascii_page_text for a text whose first ascii_prefix bytes are known to need no change.
std::string ascii_page_text(std::string_view text, std::size_t ascii_prefix);

}
