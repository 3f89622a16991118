/*
 * Keeps a byte count under one mutex, where each release wakes the producers waiting for room.
 */
#include "send_budget.h"

#include <algorithm>

namespace ovrel {

void SendBudget::reserve_when_room(std::size_t bytes, std::atomic<bool> const& cancelled)
{
    std::unique_lock lock(m_mutex);
    // With a bound of 100 and 80 held, 30 bytes wait until at most 70 stay held.
    while (m_held > 0 && m_held + bytes > m_bound && !cancelled.load())
        m_room.wait_for(lock, cancel_check);
    hold_locked(bytes);
}

void SendBudget::reserve(std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    hold_locked(bytes);
}

void SendBudget::release(std::size_t bytes)
{
    {
        std::lock_guard lock(m_mutex);
        // Releasing more than is held stops at zero, as the unsigned count would otherwise wrap.
        m_held -= std::min(bytes, m_held);
    }
    m_room.notify_all();
}

std::size_t SendBudget::held() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::size_t SendBudget::peak() const
{
    std::lock_guard lock(m_mutex);
    return m_peak;
}

// The caller must already hold m_mutex.
void SendBudget::hold_locked(std::size_t bytes)
{
    m_held += bytes;
    m_peak = std::max(m_peak, m_held);
}

}
