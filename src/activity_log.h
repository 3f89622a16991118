#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app_handle.h"
#include "error.h"

namespace ovrel {

struct BackendLogEvent {
    std::string level;
    std::string message;
    std::string category;
    std::optional<std::string> cluster_id;
    std::optional<std::string> details;
    std::optional<std::uint64_t> duration_ms;

    std::string to_json_text() const;
};

using MonotonicInstant = std::chrono::steady_clock::time_point;

namespace activity_log {

inline constexpr std::string_view event_name = "kafka-backend-log";

// Whole milliseconds, the sub-millisecond remainder dropped.
std::uint64_t elapsed_ms(std::chrono::nanoseconds elapsed);
std::uint64_t elapsed_ms_since(MonotonicInstant start);

void log_api_success(AppHandle const&, std::string_view operation, std::optional<std::string_view> cluster_id,
    std::optional<std::string> details, std::chrono::nanoseconds elapsed);
void log_api_error(AppHandle const&, std::string_view operation, std::optional<std::string_view> cluster_id,
    std::string_view error_text, std::chrono::nanoseconds elapsed);
// A turn in an operation that goes on, neither its success nor its failure
// (a consumer losing and regaining its brokers): the message is the
// operation name, a space and the outcome, at the given level.
void log_api_notice(AppHandle const&, std::string_view level, std::string_view operation, std::string_view outcome,
    std::optional<std::string_view> cluster_id, std::string details, std::chrono::nanoseconds elapsed);

template<typename T>
void log_result(AppHandle const& app, std::string_view operation, std::optional<std::string_view> cluster_id,
    Result<T> const& result, std::function<std::string(T const&)> const& details, MonotonicInstant start)
{
    auto elapsed = std::chrono::steady_clock::now() - start;
    if (result.has_value())
        log_api_success(app, operation, cluster_id, details(result.value()), elapsed);
    else
        log_api_error(app, operation, cluster_id, result.error().message(), elapsed);
}

}

}
