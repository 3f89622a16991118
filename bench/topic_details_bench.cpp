// Topic details of a 5,000-partition topic on the bench broker
// (OVREL_KAFKA_PLAINTEXT): as the command reads them, and, for comparison,
// with one watermark query per partition in turn.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "connection.h"
#include "topics.h"

namespace {

// Compares two ways of reading a large topic on a real broker. Both benchmarks share one topic,
// created on first use and deleted when the program exits, and its setup stays outside the timed
// loops. If the setup fails, its error text is kept and each benchmark reports it and skips. The
// first times the details and configuration calls together, the second only the watermark queries,
// made one at a time over a single consumer.
constexpr int partition_count = 5'000;

// The constructor reports failure through error and returns early; an empty error means the topic
// is ready for use.
struct BenchTopic {
    std::shared_ptr<ovrel::KafkaConnectionManager> connections = ovrel::KafkaConnectionManager::create();
    std::string cluster_id = "bench";
    // The clock reading makes the name new for each run, so a topic left by an earlier one does
    // not get in the way.
    std::string name = "bench-details-" + std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    std::string error;

    BenchTopic()
    {
        char const* server = std::getenv("OVREL_KAFKA_PLAINTEXT");
        if (!server || !*server) {
            error = "OVREL_KAFKA_PLAINTEXT unset: no bench broker";
            return;
        }
        auto connected = connections->connect(cluster_id, ovrel::KafkaCluster { .bootstrap_servers = { server } },
            std::nullopt, std::nullopt);
        if (!connected) {
            error = connected.error();
            return;
        }
        auto admin = connections->get_admin_client(cluster_id);
        auto created = ovrel::topics::create_topic(admin.value().get(), name, partition_count, 1, std::nullopt);
        if (!created) {
            error = created.error();
            return;
        }
        // Until every partition has a leader and its offsets are read.
        for (int attempt = 0; attempt < 120; ++attempt) {
            auto details = ovrel::topics::get_topic_details_multi(*connections, cluster_id, name);
            if (details && details->partition_count == partition_count && !details->messages_complete
                && details->offline_partitions == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        error = "the topic's partitions did not all get a leader";
    }

    ~BenchTopic()
    {
        // Runs after a failed setup too, so a topic that was created but never became ready is
        // also removed. The result is dropped, as nothing could act on it at exit.
        if (auto admin = connections->get_admin_client(cluster_id))
            (void)ovrel::topics::delete_topic(admin.value().get(), name);
    }
};

BenchTopic& bench_topic()
{
    // Built at the first call and kept until exit, so both benchmarks see the same topic and it is
    // created only once.
    static BenchTopic topic;
    return topic;
}

void topic_details_as_the_command_reads_them(benchmark::State& state)
{
    auto& topic = bench_topic();
    if (!topic.error.empty()) {
        state.SkipWithError(topic.error.c_str());
        return;
    }
    for (auto _ : state) {
        auto details = ovrel::topics::get_topic_details_multi(*topic.connections, topic.cluster_id, topic.name);
        auto config = ovrel::topics::fetch_topic_config(*topic.connections, topic.cluster_id, topic.name);
        if (!details || details->partition_count != partition_count || details->messages_complete) {
            // Stops the benchmark instead of reporting a time for an answer that does not cover
            // the topic.
            state.SkipWithError("incomplete details");
            return;
        }
        benchmark::DoNotOptimize(config);
    }
}

// The former way's watermarks alone: one low/high query per partition, one after another.
void topic_details_one_partition_at_a_time(benchmark::State& state)
{
    auto& topic = bench_topic();
    if (!topic.error.empty()) {
        state.SkipWithError(topic.error.c_str());
        return;
    }
    for (auto _ : state) {
        auto queried = topic.connections->with_consumer(topic.cluster_id, [&](rd_kafka_t* consumer) -> ovrel::Result<int, std::string> {
            int answered = 0;
            for (int partition = 0; partition < partition_count; ++partition) {
                std::int64_t low = 0;
                std::int64_t high = 0;
                // Each query blocks until its answer or 5 seconds, so the round trips add up over
                // 5,000 partitions. A failed one is left out of the count and the loop goes on.
                if (rd_kafka_query_watermark_offsets(consumer, topic.name.c_str(), partition, &low, &high, 5'000)
                    == RD_KAFKA_RESP_ERR_NO_ERROR)
                    ++answered;
            }
            return answered;
        });
        benchmark::DoNotOptimize(queried);
    }
}

}

BENCHMARK(topic_details_as_the_command_reads_them)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// One pass already makes 5,000 queries, so it is fixed at a single iteration, while the first
// benchmark repeats for at least a second.
BENCHMARK(topic_details_one_partition_at_a_time)->Unit(benchmark::kMillisecond)->Iterations(1);
