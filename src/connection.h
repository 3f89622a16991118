#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ovrel {

class KafkaConnection;

// The connection registry: one connection per connected cluster.
class KafkaConnectionManager {
public:
    static std::shared_ptr<KafkaConnectionManager> create() { return std::shared_ptr<KafkaConnectionManager>(new KafkaConnectionManager); }

private:
    KafkaConnectionManager() = default;

    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<KafkaConnection>> m_connections;
};

}
