#pragma once

#include <chrono>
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

// How many requests of a long run are out at once, how long each may take
// (librdkafka's request time-out, coordinator look-ups included) and how often
// one that met a stale or unreachable coordinator is sent again.
struct RequestWindow {
    std::size_t in_flight { 64 };
    std::chrono::milliseconds timeout { 10'000 };
    int attempts { 3 };
};

// An answer of a stale coordinator or a lost connection, worth a second try.
bool is_retriable(rd_kafka_resp_err_t);

// Asks for one topic's metadata, which renews the client's cached partition
// leaders and their epochs. librdkafka 2.10.0 sends ListOffsets the cached
// epoch and renews nothing on an answer of a newer one (FENCED_LEADER_EPOCH),
// nor for a leader it forgot (a broker a metadata answer left out): an admin
// client's cache only ages out in minutes.
void refresh_topic_metadata(rd_kafka_t*, std::string const& topic, std::chrono::milliseconds timeout);

// Sends count requests, at most window.in_flight at a time, each with a time-out
// of its own, and answers each one's result event or failure by its index: one
// slow or failing request fails only itself. A request whose event fails with a
// retriable error, or for which retry(event) holds, is sent again up to
// window.attempts times in all.
std::vector<Result<AdminEvent, std::string>> await_admin_each(rd_kafka_t* admin_client,
    rd_kafka_event_type_t expected, std::size_t count, RequestWindow const& window,
    std::function<void(std::size_t, rd_kafka_AdminOptions_t const*, rd_kafka_queue_t*)> const& send,
    std::function<bool(rd_kafka_event_t*)> const& retry = {});

}
