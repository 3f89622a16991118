#include "admin_request.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "connection.h"
#include "kafka_handles.h"

namespace ovrel::admin_request {

namespace {

// librdkafka always answers an admin request, at the latest when its request
// time-out has passed; the bound here only guards against a lost answer.
constexpr int admin_answer_bound_ms = 60'000;

AdminOptions admin_options(rd_kafka_t* admin_client)
{
    AdminOptions options(rd_kafka_AdminOptions_new(admin_client, RD_KAFKA_ADMIN_OP_ANY));
    char ignored[256];
    rd_kafka_AdminOptions_set_operation_timeout(options.get(),
        static_cast<int>(connection::admin_operation_timeout.count()), ignored, sizeof ignored);
    return options;
}

}

Result<std::vector<AdminEvent>, std::string> await_admin_results(rd_kafka_t* admin_client,
    rd_kafka_event_type_t expected, std::size_t count,
    std::function<void(std::size_t, rd_kafka_AdminOptions_t const*, rd_kafka_queue_t*)> const& send)
{
    KafkaQueue queue(rd_kafka_queue_new(admin_client));
    // Each request carries the address of its index, which its result event gives back.
    std::vector<std::size_t> indexes(count);
    for (std::size_t i = 0; i < count; ++i) {
        indexes[i] = i;
        auto options = admin_options(admin_client);
        rd_kafka_AdminOptions_set_opaque(options.get(), &indexes[i]);
        send(i, options.get(), queue.get());
    }
    std::vector<AdminEvent> events(count);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(admin_answer_bound_ms);
    for (std::size_t received = 0; received < count; ++received) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        AdminEvent event(rd_kafka_queue_poll(queue.get(), static_cast<int>(std::max<std::int64_t>(left.count(), 0))));
        if (!event)
            return std::string(rd_kafka_err2str(RD_KAFKA_RESP_ERR__TIMED_OUT));
        if (rd_kafka_event_error(event.get()) != RD_KAFKA_RESP_ERR_NO_ERROR)
            return std::string(rd_kafka_event_error_string(event.get()));
        auto const* index = static_cast<std::size_t const*>(rd_kafka_event_opaque(event.get()));
        if (rd_kafka_event_type(event.get()) != expected || !index || *index >= count)
            return std::string(rd_kafka_err2str(RD_KAFKA_RESP_ERR__FAIL));
        events[*index] = std::move(event);
    }
    return events;
}

Result<AdminEvent, std::string> await_admin_result(rd_kafka_t* admin_client, rd_kafka_event_type_t expected,
    std::function<void(rd_kafka_AdminOptions_t const*, rd_kafka_queue_t*)> const& send)
{
    auto events = TRY(await_admin_results(admin_client, expected, 1,
        [&](std::size_t, rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) { send(options, queue); }));
    return std::move(events.front());
}

}
