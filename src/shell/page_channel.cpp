#include "shell/page_channel.h"

#include <glib.h>

#include "shell/bridge_protocol.h"

namespace ovrel::shell {

void PageChannel::post(std::string message)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back(std::move(message));
    schedule_locked();
}

void PageChannel::schedule_locked()
{
    if (m_drain_scheduled)
        return;
    m_drain_scheduled = true;
    // The idle source holds the channel alive until it ran.
    auto* self = new std::shared_ptr<PageChannel>(shared_from_this());
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::shared_ptr<PageChannel>*>(data))->drain();
            return G_SOURCE_REMOVE;
        },
        self, [](gpointer data) { delete static_cast<std::shared_ptr<PageChannel>*>(data); });
}

void PageChannel::drain()
{
    std::vector<std::string> batch;
    {
        std::lock_guard lock(m_mutex);
        m_drain_scheduled = false;
        if (!m_deliverer)
            return;
        batch.assign(std::make_move_iterator(m_messages.begin()), std::make_move_iterator(m_messages.end()));
        m_messages.clear();
    }
    if (!batch.empty())
        m_deliverer(std::move(batch));
}

void PageChannel::set_deliverer(Deliverer deliverer)
{
    std::lock_guard lock(m_mutex);
    m_deliverer = std::move(deliverer);
    if (!m_messages.empty())
        schedule_locked();
}

void PageChannel::clear_deliverer()
{
    std::lock_guard lock(m_mutex);
    m_deliverer = nullptr;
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

}
