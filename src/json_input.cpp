#include "json_input.h"

namespace ovrel {

JsonInput parse_json_input(std::string_view text)
{
    JsonInput input;
    // The depth the parser reports is the number of containers around the value.
    auto keep = [&input](int depth, Json::parse_event_t event, Json&) {
        bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && nests_too_deep(static_cast<std::size_t>(depth))) {
            input.too_deep = true;
            return false;
        }
        return true;
    };
    input.value = Json::parse(text.begin(), text.end(), keep, false);
    return input;
}

std::string json_depth_error_text()
{
    return "JSON nested deeper than " + std::to_string(max_json_depth) + " levels";
}

}
