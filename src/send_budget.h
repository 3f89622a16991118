#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace ovrel {

// The bytes a queue holds against its bound. Producers that may wait reserve
// room before they queue; everything else reserves at once and may go over.
// Bytes stay held until the consumer of the queue releases them.
class SendBudget {
public:
    explicit SendBudget(std::size_t bound)
        : m_bound(bound)
    {
    }

    // Waits until the bytes fit within the bound, or nothing is held (so one
    // text larger than the bound still goes, alone), then holds them. A set
    // `cancelled` ends the wait at once; the bytes are held all the same.
    void reserve_when_room(std::size_t bytes, std::atomic<bool> const& cancelled);
    void reserve(std::size_t bytes);
    void release(std::size_t bytes);

    std::size_t bound() const { return m_bound; }
    std::size_t held() const;
    // The most ever held at once; for tests.
    std::size_t peak() const;

private:
    // A waiter looks at its cancel flag this often; the flags are set by
    // code that knows nothing of the queue, so nobody wakes the waiter.
    static constexpr std::chrono::milliseconds cancel_check { 5 };

    void hold_locked(std::size_t bytes);

    std::size_t const m_bound;
    mutable std::mutex m_mutex;
    std::condition_variable m_room;
    std::size_t m_held { 0 };
    std::size_t m_peak { 0 };
};

}
