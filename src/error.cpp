/*
 * Turns an error into what a caller receives: a fixed code text and a JSON object of code and
 * message.
 */
#include "error.h"

#include <array>

namespace ovrel {

std::string_view error_code_text(ErrorCode code)
{
    // Indexed by the enum's value, so the entries keep ErrorCode's declaration order.
    static constexpr std::array<std::string_view, 9> texts {
        "CONNECTION_ERROR",
        "NOT_CONNECTED",
        "NOT_FOUND",
        "AUTH_ERROR",
        "TOPIC_ERROR",
        "CONSUMER_ERROR",
        "CONFIG_ERROR",
        "INTERNAL_ERROR",
        "READ_ONLY",
    };
    return texts[static_cast<std::size_t>(code)];
}

nlohmann::ordered_json OvrelError::to_json() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["code"] = error_code_text(m_code);
    object["message"] = m_message;
    return object;
}

}
