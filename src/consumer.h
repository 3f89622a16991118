#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ovrel {

struct ActiveConsumer {
    std::string cluster_id;
    std::string topic;
    std::shared_ptr<std::atomic<bool>> stop { std::make_shared<std::atomic<bool>>(false) };
    std::shared_ptr<std::atomic<bool>> paused { std::make_shared<std::atomic<bool>>(false) };
};

struct ConsumerManager {
    std::map<std::string, ActiveConsumer> consumers;
};

// The consumer registry behind its lock, shared by the commands and the exit callback.
struct ConsumerRegistry {
    std::mutex mutex;
    ConsumerManager manager;
};

namespace consumer {

std::shared_ptr<ConsumerRegistry> new_consumer_state();
void stop_all_for_cluster(ConsumerRegistry&, std::string_view cluster_id);

}

}
