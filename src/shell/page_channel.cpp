/*
 * Carries messages from posting threads to the page in batches. A post converts its text, reserves
 * its bytes in the budget and queues it; a drain on the main loop then moves a batch to the
 * deliverer, whose answer frees those bytes and schedules the next drain. The mutex guards the
 * queue, the deliverer and the scheduling flags, while the budget is reserved before it is locked
 * and released after it is unlocked.
 */
#include "shell/page_channel.h"

#include <glib.h>

#include "shell/bridge_protocol.h"
#include "shell/page_text.h"

namespace ovrel::shell {

namespace {

// A main-loop source that holds the channel alive until it ran.
void run_on_main_loop(std::shared_ptr<PageChannel> channel, guint delay_ms, void (*work)(PageChannel&))
{
    struct Call {
        std::shared_ptr<PageChannel> channel;
        void (*work)(PageChannel&);
    };
    auto* call = new Call { std::move(channel), work };
    auto run = [](gpointer data) -> gboolean {
        auto* call = static_cast<Call*>(data);
        call->work(*call->channel);
        return G_SOURCE_REMOVE;
    };
    auto destroy = [](gpointer data) { delete static_cast<Call*>(data); };
    if (delay_ms == 0)
        g_idle_add_full(G_PRIORITY_DEFAULT, run, call, destroy);
    else
        g_timeout_add_full(G_PRIORITY_DEFAULT, delay_ms, run, call, destroy);
}

}

// Each text is made ASCII for the page by the thread that posts it, so the
// main thread, which has the page's calls to make, only joins and checks them.
void PageChannel::post(std::string message)
{
    message = ascii_page_text(std::move(message));
    // Reserved after the conversion, which can change the size: drain() counts the converted
    // texts, and the release must match.
    m_budget.reserve(message.size());
    enqueue(std::move(message));
}

void PageChannel::post_when_room(std::string message, std::atomic<bool> const& cancelled)
{
    message = ascii_page_text(std::move(message));
    // Waits before m_mutex is taken, since taken() needs that lock to free room. The main thread
    // must not wait here, as drain() runs on it.
    m_budget.reserve_when_room(message.size(), cancelled);
    enqueue(std::move(message));
}

void PageChannel::enqueue(std::string message)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back(std::move(message));
    schedule_locked();
}

void PageChannel::schedule_locked()
{
    // The caller holds m_mutex. At most one drain is pending, and taken() schedules the next one
    // after a call in flight.
    if (m_drain_scheduled || m_in_flight || m_messages.empty())
        return;
    m_drain_scheduled = true;
    auto wait = m_last_call + frame_interval - std::chrono::steady_clock::now();
    // Rounded up so a drain never comes early: 5 ms after the last call, 11.667 ms remain and the
    // delay is 12 ms.
    auto delay_ms = wait.count() <= 0 ? 0 : std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    run_on_main_loop(shared_from_this(), static_cast<guint>(delay_ms), [](PageChannel& channel) { channel.drain(); });
}

void PageChannel::drain()
{
    std::vector<std::string> batch;
    std::uint64_t call = 0;
    Deliverer deliverer;
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the early return, or no later drain could be scheduled.
        m_drain_scheduled = false;
        if (!m_deliverer || m_in_flight || m_messages.empty())
            return;
        // Up to the call's limit, and always the first message, however large.
        std::size_t bytes = 0;
        auto next = m_messages.begin();
        for (; next != m_messages.end(); ++next) {
            // With a limit of 2 MB, texts of 1.5 MB and 1 MB go in two calls.
            if (!batch.empty() && bytes + next->size() > call_byte_limit())
                break;
            bytes += next->size();
            batch.push_back(std::move(*next));
        }
        m_messages.erase(m_messages.begin(), next);
        m_in_flight = true;
        m_in_flight_bytes = bytes;
        call = ++m_call;
        m_last_call = std::chrono::steady_clock::now();
        deliverer = m_deliverer;
    }
    // Called without the lock, because a deliverer may run the callback at once and taken() locks
    // m_mutex.
    deliverer(std::move(batch), [self = shared_from_this(), call] { self->taken(call); });
}

void PageChannel::taken(std::uint64_t call)
{
    std::size_t bytes = 0;
    {
        std::lock_guard lock(m_mutex);
        // A call from before the deliverer changed was written off already.
        if (!m_in_flight || call != m_call)
            return;
        m_in_flight = false;
        bytes = m_in_flight_bytes;
        m_in_flight_bytes = 0;
        schedule_locked();
    }
    m_budget.release(bytes);
}

void PageChannel::set_deliverer(Deliverer deliverer)
{
    std::lock_guard lock(m_mutex);
    m_deliverer = std::move(deliverer);
    // A drain that found no deliverer left the queue as it was, so it is restarted here.
    schedule_locked();
}

void PageChannel::clear_deliverer()
{
    // Only the call in flight is written off; queued messages stay, with their bytes still
    // reserved, for the next deliverer.
    std::size_t written_off = 0;
    {
        std::lock_guard lock(m_mutex);
        m_deliverer = nullptr;
        // A page that goes never answers for what it was taking.
        if (m_in_flight) {
            m_in_flight = false;
            written_off = m_in_flight_bytes;
            m_in_flight_bytes = 0;
        }
    }
    m_budget.release(written_off);
}

std::size_t PageChannel::queued() const
{
    std::lock_guard lock(m_mutex);
    return m_messages.size();
}

void PageEventSink::send_event(std::string_view name, std::string payload_json)
{
    m_channel->post(event_message(name, payload_json));
}

void PageEventSink::send_event_when_room(std::string_view name, std::string payload_json, std::atomic<bool> const& cancelled)
{
    m_channel->post_when_room(event_message(name, payload_json), cancelled);
}

}
