#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "types.h"

namespace ovrel {

// Arrays and objects nested deeper than this are refused in a line from
// outside. Copying, writing or comparing a value recurses once per level, so
// a line of a few hundred kilobytes could otherwise exhaust the stack.
inline constexpr std::size_t max_json_depth = 512;

// Whether an array or object opened inside this many others is one too many.
inline bool nests_too_deep(std::size_t enclosing_containers)
{
    return enclosing_containers >= max_json_depth;
}

struct JsonInput {
    // Discarded when the text is not JSON. When the text nests too deep, the
    // parts below the limit are left out and the rest is kept, so a caller
    // can still find out whom to answer.
    Json value;
    bool too_deep { false };
    // Why the text is not JSON, cut to a readable length; empty when it is.
    std::string error;
};

// Parses without recursing, so no depth of nesting can overflow the stack
// before the limit is seen.
JsonInput parse_json_input(std::string_view text);

// The value of one member of the outermost object, read from a text that
// need not be JSON as a whole (a bad string or number elsewhere, nesting
// never closed), so a caller can answer a message it cannot read. Strings
// and numbers are stepped over unjudged; a member after nesting that never
// closes is not found, nor one whose value is an array or object. Linear in
// the text's length.
std::optional<Json> read_outer_member(std::string_view text, std::string_view key);

// "JSON nested deeper than 512 levels"
std::string json_depth_error_text();

}
