/*
 * Runs librdkafka's asynchronous admin requests and waits for their result events. A caller passes
 * a send function, which gets the options and a queue made for that call; the answers are polled
 * from that queue and matched to their requests by an index carried as the opaque pointer. One way
 * of waiting treats a group as a whole and stops at its first failure, the other keeps a window of
 * requests moving, retries some and gives each its own result. The rest decides which errors merit
 * a retry and renews a topic's cached metadata.
 */
#include "admin_request.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <utility>

#include "connection.h"
#include "kafka_handles.h"

namespace ovrel::admin_request {

namespace {

// librdkafka always answers an admin request, at the latest when its request
// time-out has passed; the bound here only guards against a lost answer.
constexpr int admin_answer_bound_ms = 60'000;

// RD_KAFKA_ADMIN_OP_ANY lets the same options serve any kind of admin request, so the callers'
// send functions need not say which one they make.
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
    // A queue of its own keeps the answers of this call apart from those of others using the same
    // client at the same time.
    KafkaQueue queue(rd_kafka_queue_new(admin_client));
    // Each request carries the address of its index, which its result event gives back.
    std::vector<std::size_t> indexes(count);
    for (std::size_t i = 0; i < count; ++i) {
        indexes[i] = i;
        auto options = admin_options(admin_client);
        // The vector has its full size before the loop and is not resized, so the address stays
        // good while requests are out.
        rd_kafka_AdminOptions_set_opaque(options.get(), &indexes[i]);
        send(i, options.get(), queue.get());
    }
    std::vector<AdminEvent> events(count);
    // One deadline for the whole group: the time spent on the first answer is gone for the later
    // ones.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(admin_answer_bound_ms);
    for (std::size_t received = 0; received < count; ++received) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Past the deadline the wait is 0, not negative: 250 ms late gives max(-250, 0) = 0, which
        // still picks up an event already queued. librdkafka takes -1 as waiting without end.
        AdminEvent event(rd_kafka_queue_poll(queue.get(), static_cast<int>(std::max<std::int64_t>(left.count(), 0))));
        if (!event)
            return std::string(rd_kafka_err2str(RD_KAFKA_RESP_ERR__TIMED_OUT));
        if (rd_kafka_event_error(event.get()) != RD_KAFKA_RESP_ERR_NO_ERROR)
            return std::string(rd_kafka_event_error_string(event.get()));
        auto const* index = static_cast<std::size_t const*>(rd_kafka_event_opaque(event.get()));
        if (rd_kafka_event_type(event.get()) != expected || !index || *index >= count)
            return std::string(rd_kafka_err2str(RD_KAFKA_RESP_ERR__FAIL));
        // Answers arrive in any order; if the third request is answered first, its event goes to
        // events[2], so the order sent is kept.
        events[*index] = std::move(event);
    }
    return events;
}

bool is_retriable(rd_kafka_resp_err_t error)
{
    // These errors pass with time: a coordinator or leader has moved, is being chosen or is still
    // loading, or the connection was lost. Others, such as a refused authorization, would come
    // back the same, so they count as final.
    switch (error) {
    case RD_KAFKA_RESP_ERR_NOT_COORDINATOR:
    case RD_KAFKA_RESP_ERR_COORDINATOR_NOT_AVAILABLE:
    case RD_KAFKA_RESP_ERR_COORDINATOR_LOAD_IN_PROGRESS:
    case RD_KAFKA_RESP_ERR_NOT_LEADER_OR_FOLLOWER:
    case RD_KAFKA_RESP_ERR_LEADER_NOT_AVAILABLE:
    case RD_KAFKA_RESP_ERR__TRANSPORT:
    case RD_KAFKA_RESP_ERR__WAIT_COORD:
        return true;
    default:
        return false;
    }
}

void refresh_topic_metadata(rd_kafka_t* client, std::string const& name, std::chrono::milliseconds timeout)
{
    KafkaTopic topic(rd_kafka_topic_new(client, name.c_str(), nullptr));
    // The flag 0 with a topic handle asks for that topic alone. The answer is freed unread, since
    // only the renewed cache is wanted, and a failure is passed over in silence.
    rd_kafka_metadata_t const* metadata = nullptr;
    if (topic && rd_kafka_metadata(client, 0, topic.get(), &metadata, static_cast<int>(timeout.count()))
            == RD_KAFKA_RESP_ERR_NO_ERROR)
        rd_kafka_metadata_destroy(metadata);
}

std::vector<Result<AdminEvent, std::string>> await_admin_each(rd_kafka_t* admin_client,
    rd_kafka_event_type_t expected, std::size_t count, RequestWindow const& window,
    std::function<void(std::size_t, rd_kafka_AdminOptions_t const*, rd_kafka_queue_t*)> const& send,
    std::function<bool(rd_kafka_event_t*)> const& retry)
{
    // Each result starts out as a time-out and is overwritten when its final answer comes, so a
    // request without one needs no handling of its own.
    std::vector<Result<AdminEvent, std::string>> results;
    results.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        results.emplace_back(std::string(rd_kafka_err2str(RD_KAFKA_RESP_ERR__TIMED_OUT)));
    if (count == 0)
        return results;
    KafkaQueue queue(rd_kafka_queue_new(admin_client));
    // Each request carries the address of its index, which its result event
    // gives back; the indexes outlive the queue's last answer.
    std::vector<std::size_t> indexes(count);
    std::vector<int> attempts(count, 0);
    // Used for first sends and retries alike, so attempts[i] counts all sends of request i.
    auto send_one = [&](std::size_t i) {
        indexes[i] = i;
        ++attempts[i];
        AdminOptions options(rd_kafka_AdminOptions_new(admin_client, RD_KAFKA_ADMIN_OP_ANY));
        char ignored[256];
        auto timeout = static_cast<int>(window.timeout.count());
        rd_kafka_AdminOptions_set_request_timeout(options.get(), timeout, ignored, sizeof ignored);
        rd_kafka_AdminOptions_set_operation_timeout(options.get(), timeout, ignored, sizeof ignored);
        rd_kafka_AdminOptions_set_opaque(options.get(), &indexes[i]);
        send(i, options.get(), queue.get());
    };
    using Clock = std::chrono::steady_clock;
    // A retry waits a moment, so a coordinator that is being elected can settle.
    constexpr auto retry_pause = std::chrono::milliseconds(300);
    std::deque<std::pair<Clock::time_point, std::size_t>> retries;
    std::size_t next = 0;
    std::size_t out = 0;
    // With a window of 0, fill() would send nothing and the loop would end at once with time-outs
    // only.
    auto in_flight = std::max<std::size_t>(window.in_flight, 1);
    auto fill = [&] {
        for (; next < count && out < in_flight; ++next, ++out)
            send_one(next);
    };
    fill();
    // librdkafka answers every request by its time-out; this only guards
    // against an answer that never comes.
    auto const bound = window.timeout + std::chrono::seconds(5);
    // Goes on while an answer is due or a retry is waiting. Requests not yet sent need no test
    // here, as fill() runs after each accepted answer.
    while (out > 0 || !retries.empty()) {
        auto now = Clock::now();
        while (!retries.empty() && retries.front().first <= now) {
            send_one(retries.front().second);
            retries.pop_front();
            ++out;
        }
        // Sleeps until the first retry in line is due. The cast drops part of a millisecond, so 1
        // ms is added: with 0.4 ms left the wait is 1 ms, where 0 would make the loop spin.
        auto wait = retries.empty() ? bound
                                    : std::min<std::chrono::milliseconds>(bound,
                                          std::chrono::duration_cast<std::chrono::milliseconds>(
                                              retries.front().first - now)
                                              + std::chrono::milliseconds(1));
        AdminEvent event(rd_kafka_queue_poll(queue.get(), static_cast<int>(wait.count())));
        // With a retry waiting, an empty poll may just mean that its time has come. With none
        // waiting, the whole bound has passed without an answer, so the loop gives up.
        if (!event) {
            if (retries.empty())
                break;
            continue;
        }
        auto const* index = static_cast<std::size_t const*>(rd_kafka_event_opaque(event.get()));
        if (rd_kafka_event_type(event.get()) != expected || !index || *index >= count)
            continue;
        auto i = *index;
        --out;
        auto error = rd_kafka_event_error(event.get());
        // A request-level error is judged by its code alone; only an event without one is shown to
        // retry(), which can look at the errors inside it. An empty retry function is tested
        // first, because calling it would throw.
        bool again = error != RD_KAFKA_RESP_ERR_NO_ERROR ? is_retriable(error) : retry && retry(event.get());
        // The pause grows with the sends made: with 3 attempts, 300 ms after the first and 600 ms
        // after the second. The third answer is kept as it is, so an event that retry() still
        // objects to is stored as a result, and the caller must read its inner errors.
        if (again && attempts[i] < window.attempts)
            retries.emplace_back(Clock::now() + retry_pause * attempts[i], i);
        else if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
            results[i] = std::string(rd_kafka_event_error_string(event.get()));
        else
            results[i] = std::move(event);
        fill();
    }
    // Requests never sent (the answers stopped) keep the time-out.
    return results;
}

Result<AdminEvent, std::string> await_admin_result(rd_kafka_t* admin_client, rd_kafka_event_type_t expected,
    std::function<void(rd_kafka_AdminOptions_t const*, rd_kafka_queue_t*)> const& send)
{
    // Exactly one request is sent, so on success there is a front event to move out.
    auto events = TRY(await_admin_results(admin_client, expected, 1,
        [&](std::size_t, rd_kafka_AdminOptions_t const* options, rd_kafka_queue_t* queue) { send(options, queue); }));
    return std::move(events.front());
}

}
