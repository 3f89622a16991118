#include "admin_request.h"

#include "connection.h"

namespace ovrel::admin_request {

namespace {

struct QueueDeleter {
    void operator()(rd_kafka_queue_t* queue) const { rd_kafka_queue_destroy(queue); }
};
struct OptionsDeleter {
    void operator()(rd_kafka_AdminOptions_t* options) const { rd_kafka_AdminOptions_destroy(options); }
};
using AdminOptions = std::unique_ptr<rd_kafka_AdminOptions_t, OptionsDeleter>;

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

Result<AdminEvent, std::string> await_admin_result(rd_kafka_t* admin_client, rd_kafka_event_type_t expected,
    std::function<void(rd_kafka_AdminOptions_t const*, rd_kafka_queue_t*)> const& send)
{
    std::unique_ptr<rd_kafka_queue_t, QueueDeleter> queue(rd_kafka_queue_new(admin_client));
    auto options = admin_options(admin_client);
    send(options.get(), queue.get());
    AdminEvent event(rd_kafka_queue_poll(queue.get(), admin_answer_bound_ms));
    if (!event)
        return std::string(rd_kafka_err2str(RD_KAFKA_RESP_ERR__TIMED_OUT));
    if (rd_kafka_event_error(event.get()) != RD_KAFKA_RESP_ERR_NO_ERROR)
        return std::string(rd_kafka_event_error_string(event.get()));
    if (rd_kafka_event_type(event.get()) != expected)
        return std::string(rd_kafka_err2str(RD_KAFKA_RESP_ERR__FAIL));
    return event;
}

}
