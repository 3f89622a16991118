#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <librdkafka/rdkafka.h>

#include "error.h"
#include "kafka_handles.h"

namespace ovrel::admin_request {

using AdminEvent = KafkaHandle<rd_kafka_event_t, rd_kafka_event_destroy>;

// Sends one admin request with a queue of its own and waits for its result
// event; librdkafka completes it from a thread of its own. The options carry
// the operation time-out and nothing else. A request-level failure comes back
// as librdkafka's text.
Result<AdminEvent, std::string> await_admin_result(rd_kafka_t* admin_client, rd_kafka_event_type_t expected,
    std::function<void(rd_kafka_AdminOptions_t const*, rd_kafka_queue_t*)> const& send);

// The same for several requests of one kind sent at once, so they are answered
// side by side: send(i, …) sends the i-th of them. The result events come
// back in the order sent; the first failed one fails them all.
Result<std::vector<AdminEvent>, std::string> await_admin_results(rd_kafka_t* admin_client,
    rd_kafka_event_type_t expected, std::size_t count,
    std::function<void(std::size_t, rd_kafka_AdminOptions_t const*, rd_kafka_queue_t*)> const& send);

}
