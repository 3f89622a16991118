#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_handle.h"
#include "connection.h"
#include "error.h"
#include "types.h"

namespace ovrel {

using SharedFlag = std::shared_ptr<std::atomic<bool>>;

// The stop flag of a registry entry, shared with the entry's polling task.
// An entry that leaves the registry, by whatever path, sets it as it goes,
// so no polling task outlives its entry.
class EntryStopFlag {
public:
    EntryStopFlag() = default;
    EntryStopFlag(EntryStopFlag&&) noexcept = default;
    EntryStopFlag& operator=(EntryStopFlag&& other) noexcept
    {
        if (this != &other) {
            request_stop();
            m_flag = std::move(other.m_flag);
        }
        return *this;
    }
    ~EntryStopFlag() { request_stop(); }

    std::atomic<bool>* operator->() const { return m_flag.get(); }
    SharedFlag const& shared() const { return m_flag; }

private:
    // A moved-from flag has nothing left to stop.
    void request_stop()
    {
        if (m_flag)
            m_flag->store(true);
    }

    SharedFlag m_flag { std::make_shared<std::atomic<bool>>(false) };
};

// One running consumer. Its client handle and both flags are shared with its
// polling task.
struct ActiveConsumer {
    std::string id {};
    std::string cluster_id {};
    std::string topic {};
    KafkaClient consumer {};
    SharedFlag paused { std::make_shared<std::atomic<bool>>(false) };
    EntryStopFlag stop {};
    std::uint64_t buffer_limit { 0 };
    std::string group_id {};
    // Some assigned partition starts at the group's committed offset, so the
    // consumer cannot go on without the group.
    bool reads_committed_offsets { false };
};

struct ConsumerManager {
    std::map<std::string, ActiveConsumer> consumers;
};

// Counts the polling tasks still running, so the process can let them finish
// before it tears down what they send to.
class PollingTaskCount {
public:
    void started();
    void ended();
    // True when every task has ended within the time-out.
    bool wait_until_none(std::chrono::milliseconds timeout);

private:
    std::mutex m_mutex;
    std::condition_variable m_none_left;
    std::size_t m_running { 0 };
};

// The consumer registry behind its lock, shared by the commands, the polling
// tasks and the exit callback.
struct ConsumerRegistry {
    std::mutex mutex;
    ConsumerManager manager;
    PollingTaskCount polling_tasks;
};

namespace consumer {

inline constexpr std::uint64_t default_buffer_limit = 1000;
inline constexpr std::size_t batch_capacity = 100;
inline constexpr std::chrono::milliseconds tick_period { 100 };
inline constexpr std::chrono::milliseconds stop_wait { 100 };
inline constexpr std::chrono::milliseconds metadata_timeout { 5'000 };
inline constexpr std::chrono::milliseconds offsets_for_times_timeout { 10'000 };

inline constexpr std::string_view batch_event_name = "kafka-messages-batch";
inline constexpr std::string_view buffer_full_event_name = "kafka-consumer-buffer-full";
// Sent once when a consumer ends because of an error, before its activity-log
// entry: {"consumerId": id, "error": {"code": ..., "message": ...}}.
inline constexpr std::string_view error_event_name = "kafka-consumer-error";

std::shared_ptr<ConsumerRegistry> new_consumer_state();

Result<void, std::string> validate_topic_name(std::string_view name);

struct StartRequest {
    std::string cluster_id;
    std::string topic;
    ConsumeStartPosition start_from { StartBeginning {} };
    std::optional<std::vector<std::int32_t>> partitions;
    std::uint64_t buffer_limit { default_buffer_limit };
    std::optional<std::string> group_id;
};

// Builds the consumer's own client from the connection's configuration,
// assigns its partitions with their start positions and registers it.
// Yields the consumer id, or the failing step's text as a consumer error
// (an authorization error when the brokers refuse to describe the topic).
Result<std::string> start_consuming(ConsumerRegistry&, ClientConfig config, StartRequest const&);

// Starts the polling task of a registered consumer on a thread of its own.
Result<void> start_polling_task(std::shared_ptr<ConsumerRegistry> const&, AppHandle const&,
    std::string const& consumer_id);

Result<void> stop_consuming(ConsumerRegistry&, std::string const& cluster_id, std::string const& consumer_id);
Result<void> pause_consuming(ConsumerRegistry&, std::string const& cluster_id, std::string const& consumer_id);
Result<void> resume_consuming(ConsumerRegistry&, std::string const& cluster_id, std::string const& consumer_id);

// Stops and removes every consumer of the cluster, after letting their tasks
// send their last batches; waits 100 ms even when none matched.
void stop_all_for_cluster(ConsumerRegistry&, std::string_view cluster_id);

// Sets every consumer's stop flag, waiting for the registry's lock, then
// waits for the polling tasks to end. For the process's own shutdown.
bool stop_all_and_wait(ConsumerRegistry&, std::chrono::milliseconds timeout);

}

}
