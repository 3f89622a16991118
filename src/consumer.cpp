#include "consumer.h"

#include <chrono>
#include <thread>

namespace ovrel::consumer {

std::shared_ptr<ConsumerRegistry> new_consumer_state()
{
    return std::make_shared<ConsumerRegistry>();
}

void stop_all_for_cluster(ConsumerRegistry&, std::string_view)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}
