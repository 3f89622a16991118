/*
 * Reports the outcome of backend operations to the user interface as JSON events. The public log
 * functions settle the level and the wording, send_api gathers them into a BackendLogEvent, and
 * send turns that into JSON text and emits it under event_name. Nothing is kept between calls, and
 * a handle without a sink drops the event.
 */
#include "activity_log.h"

#include <nlohmann/json.hpp>

namespace ovrel {

namespace {

// An unset optional becomes JSON null rather than a missing key, so the object has the same keys
// for each event.
template<typename T>
nlohmann::ordered_json value_or_null(std::optional<T> const& value)
{
    if (value)
        return *value;
    return nullptr;
}

}

std::string BackendLogEvent::to_json_text() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["level"] = level;
    object["message"] = message;
    object["category"] = category;
    object["clusterId"] = value_or_null(cluster_id);
    object["details"] = value_or_null(details);
    object["durationMs"] = value_or_null(duration_ms);
    // Compact, on one line. With the replace handler, bytes that are not valid UTF-8, which an
    // error text may hold, become the replacement character; the default handler would throw here.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace activity_log {

std::uint64_t elapsed_ms(std::chrono::nanoseconds elapsed)
{
    // A negative span would wrap to a huge number in the unsigned casts below.
    if (elapsed.count() < 0)
        return 0;
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    // 1,234,567,890 ns splits into 1 s and 234,567,890 ns, which gives 1000 + 234 = 1234 ms.
    auto subsecond_nanos = (elapsed - seconds).count();
    return static_cast<std::uint64_t>(seconds.count()) * 1000 + static_cast<std::uint64_t>(subsecond_nanos) / 1'000'000;
}

std::uint64_t elapsed_ms_since(MonotonicInstant start)
{
    return elapsed_ms(std::chrono::steady_clock::now() - start);
}

static void send(AppHandle const& app, BackendLogEvent const& event)
{
    app.emit(event_name, event.to_json_text());
}

static std::optional<std::string> to_owned(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    return std::string(*text);
}

static void send_api(AppHandle const& app, std::string_view level, std::string_view operation, std::string_view outcome,
    std::optional<std::string_view> cluster_id, std::optional<std::string> details, std::chrono::nanoseconds elapsed)
{
    send(app,
        BackendLogEvent {
            .level = std::string(level),
            .message = std::string(operation) + " " + std::string(outcome),
            .category = "api",
            .cluster_id = to_owned(cluster_id),
            .details = std::move(details),
            .duration_ms = elapsed_ms(elapsed),
        });
}

void log_api_success(AppHandle const& app, std::string_view operation, std::optional<std::string_view> cluster_id,
    std::optional<std::string> details, std::chrono::nanoseconds elapsed)
{
    send_api(app, "info", operation, "completed", cluster_id, std::move(details), elapsed);
}

void log_api_error(AppHandle const& app, std::string_view operation, std::optional<std::string_view> cluster_id,
    std::string_view error_text, std::chrono::nanoseconds elapsed)
{
    // The error text travels in the details; the message stays the operation name and "failed".
    send_api(app, "error", operation, "failed", cluster_id, std::string(error_text), elapsed);
}

void log_api_notice(AppHandle const& app, std::string_view level, std::string_view operation, std::string_view outcome,
    std::optional<std::string_view> cluster_id, std::string details, std::chrono::nanoseconds elapsed)
{
    send_api(app, level, operation, outcome, cluster_id, std::move(details), elapsed);
}

}

}
