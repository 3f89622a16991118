// ovrel-throughput: fills a topic with a mix of messages, then reads it whole
// three ways and compares them: kcat writing JSON, kcat writing raw values,
// and ovrel-headless streaming it in "kafka-messages-batch" events.
//
//   ovrel-throughput produce <broker> <topic> <messages> <partitions>
//   ovrel-throughput measure <broker> <topic> <messages> <ovrel-headless> [runs]

#include <librdkafka/rdkafka.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Works in two separate steps chosen in main. Producing creates a topic and fills it from a seeded
// generator; measuring starts each reader as a child process, times it by the steady clock and
// takes its peak memory when it is reaped. Each run goes through kcat twice and ovrel-headless
// once, and the medians over all runs are compared. The message count given to measure has to be
// the number the topic holds, since the rates are computed from it. Failures the helpers detect
// end the whole program through die, so no failed run enters the figures.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

[[noreturn]] void die(std::string const& message)
{
    std::fprintf(stderr, "ovrel-throughput: %s\n", message.c_str());
    std::exit(1);
}

// Settings are applied after the broker address, and an unknown name or bad value ends the
// program. On success rd_kafka_new takes over the configuration object, so it must not be
// destroyed here.
rd_kafka_t* new_client(rd_kafka_type_t type, std::string const& broker,
    std::vector<std::pair<char const*, char const*>> const& settings)
{
    char error[512];
    rd_kafka_conf_t* conf = rd_kafka_conf_new();
    auto set = [&](char const* name, char const* value) {
        if (rd_kafka_conf_set(conf, name, value, error, sizeof error) != RD_KAFKA_CONF_OK)
            die(error);
    };
    set("bootstrap.servers", broker.c_str());
    for (auto const& [name, value] : settings)
        set(name, value);
    rd_kafka_t* client = rd_kafka_new(type, conf, error, sizeof error);
    if (!client)
        die(error);
    return client;
}

// The admin call is asynchronous: it returns at once and the outcome arrives as an event on the
// queue, waited for up to 30 seconds. The request can be destroyed before that, as librdkafka
// keeps its own copy.
void create_topic(rd_kafka_t* client, std::string const& topic, int partitions)
{
    char error[512];
    rd_kafka_NewTopic_t* request = rd_kafka_NewTopic_new(topic.c_str(), partitions, 1, error, sizeof error);
    if (!request)
        die(error);
    rd_kafka_queue_t* queue = rd_kafka_queue_new(client);
    rd_kafka_CreateTopics(client, &request, 1, nullptr, queue);
    rd_kafka_NewTopic_destroy(request);
    rd_kafka_event_t* event = rd_kafka_queue_poll(queue, 30'000);
    if (!event)
        die("no answer to CreateTopics");
    std::size_t count = 0;
    // The results belong to the event, so they and their error strings must be used before the
    // event is destroyed.
    auto const* results = rd_kafka_CreateTopics_result_topics(rd_kafka_event_CreateTopics_result(event), &count);
    // The count is tested before results[0] is read. A topic that already exists is an error too,
    // so each fill needs a new topic name and old messages cannot add to the count.
    if (rd_kafka_event_error(event) || count != 1 || rd_kafka_topic_result_error(results[0]))
        die("creating the topic failed: " + std::string(count == 1 ? rd_kafka_topic_result_error_string(results[0]) : rd_kafka_event_error_string(event)));
    rd_kafka_event_destroy(event);
    rd_kafka_queue_destroy(queue);
}

// ---- The message mix ---------------------------------------------------------------

struct MixedMessage {
    // No key is sent as a null key, which Kafka tells apart from an empty one.
    std::optional<std::string> key;
    std::string value;
    std::vector<std::pair<std::string, std::string>> headers;
};

// About 200 bytes each: mostly JSON objects, plain text, 5 % binary; keys on
// nine in ten, headers on one in five.
class MessageMix {
public:
    // All randomness comes from one generator with a fixed seed, so every fill repeats the same
    // sequence. Adding, removing or reordering a draw changes all messages after it, and results
    // would no longer compare with those of earlier topics.
    MixedMessage next()
    {
        MixedMessage message;
        auto draw = m_random() % 100;
        std::uint64_t number = m_random();
        // Of the draws 0 to 99, 0 to 4 give binary, 5 to 39 plain text (35 %) and 40 to 99 JSON
        // (60 %).
        if (draw < 5)
            message.value = binary(200);
        else if (draw < 40)
            message.value = text(number);
        else
            message.value = json_object(number);
        // Up to 100,000 distinct keys. For a JSON value the customer id is the same remainder, so
        // key and body agree.
        if (m_random() % 10 != 0)
            message.key = "user-" + std::to_string(number % 100'000);
        if (m_random() % 5 == 0) {
            message.headers.emplace_back("trace-id", std::to_string(number));
            message.headers.emplace_back("source", "bench");
        }
        return message;
    }

private:
    std::string binary(std::size_t size)
    {
        std::string bytes(size, '\0');
        for (auto& byte : bytes)
            byte = static_cast<char>(m_random() | 0x80);
        return bytes;
    }

    // Writes a space wherever the length so far is a multiple of 7 and an x elsewhere, giving
    // word-like runs: an empty text padded to 8 becomes a space, six x and a space. A text already
    // long enough is returned unchanged.
    static std::string pad(std::string text, std::size_t size)
    {
        while (text.size() < size)
            text += text.size() % 7 ? 'x' : ' ';
        return text;
    }

    static std::string text(std::uint64_t number)
    {
        return pad("Payment " + std::to_string(number % 1'000'000) + " accepted for café order, customer notified by e-mail; ", 200);
    }

    static std::string json_object(std::uint64_t number)
    {
        json object = {
            { "orderId", "ord-" + std::to_string(number % 10'000'000) },
            { "customer", { { "id", number % 100'000 }, { "tier", number % 3 ? "gold" : "silver" } } },
            { "amount", static_cast<double>(number % 100'000) / 100.0 },
            { "items", json::array({ { { "sku", "A-1" }, { "qty", 2 } }, { { "sku", "B-7" }, { "qty", 1 } } }) },
        };
        std::string text = object.dump();
        // The note member itself adds 10 bytes (comma, name, colon and two quotes), hence 190: an
        // object of 130 bytes gets a note of 60 and ends at 200. The test keeps the unsigned
        // subtraction from wrapping when the object is already longer.
        object["note"] = pad("", text.size() < 190 ? 190 - text.size() : 0);
        return object.dump();
    }

    std::mt19937_64 m_random { 20240611 };
};

int produce(std::string const& broker, std::string const& topic, long count, int partitions)
{
    rd_kafka_t* producer = new_client(RD_KAFKA_PRODUCER, broker,
        { { "linger.ms", "20" }, { "batch.num.messages", "10000" }, { "queue.buffering.max.messages", "1000000" },
            { "queue.buffering.max.kbytes", "1048576" }, { "log_level", "3" } });
    // Done before the first message so that the topic has the requested partitions, and before the
    // clock starts so that its creation is not timed.
    create_topic(producer, topic, partitions);
    MessageMix mix;
    auto started = Clock::now();
    for (long i = 0; i < count; ++i) {
        MixedMessage message = mix.next();
        // A successful rd_kafka_producev takes ownership of the headers; a failed one leaves them
        // with the caller. That is why they are built once, outside the retry loop, and not
        // destroyed after success.
        rd_kafka_headers_t* headers = rd_kafka_headers_new(message.headers.size());
        for (auto const& [name, value] : message.headers)
            rd_kafka_header_add(headers, name.data(), static_cast<ssize_t>(name.size()), value.data(), static_cast<ssize_t>(value.size()));
        void const* key = message.key ? message.key->data() : nullptr;
        std::size_t key_size = message.key ? message.key->size() : 0;
        while (true) {
            // The copy flag is needed because the value lives in a local that is gone by the next
            // iteration, while sending happens later in the background.
            auto error = rd_kafka_producev(producer, RD_KAFKA_V_TOPIC(topic.c_str()), RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY),
                RD_KAFKA_V_KEY(key, key_size), RD_KAFKA_V_VALUE(message.value.data(), message.value.size()),
                RD_KAFKA_V_HEADERS(headers), RD_KAFKA_V_END);
            if (error == RD_KAFKA_RESP_ERR_NO_ERROR)
                break;
            // A full local queue is temporary: polling waits up to 10 ms while room is made, and
            // the same message is offered again. Other errors end the fill.
            if (error != RD_KAFKA_RESP_ERR__QUEUE_FULL)
                die(std::string("producing failed: ") + rd_kafka_err2str(error));
            rd_kafka_poll(producer, 10);
        }
        rd_kafka_poll(producer, 0);
    }
    // Producing only queues messages, so the wait for the queue to empty, up to two minutes,
    // belongs to the measured time. Destroying the producer earlier would drop what is still
    // queued.
    if (rd_kafka_flush(producer, 120'000) != RD_KAFKA_RESP_ERR_NO_ERROR)
        die("not every message was delivered");
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("produced %ld messages into %s (%d partitions) in %.1f s\n", count, topic.c_str(), partitions, seconds);
    rd_kafka_destroy(producer);
    return 0;
}

// ---- Measuring --------------------------------------------------------------------------

struct RunResult {
    double seconds { 0 };
    // In KiB, the unit in which Linux reports ru_maxrss.
    long peak_kib { 0 };
};

// A negative stdin_fd leaves the child with this program's own standard input. Descriptors opened
// close-on-exec can be passed, since the duplicates made on 0 and 1 do not inherit that flag.
pid_t spawn(std::vector<std::string> const& argv, int stdin_fd, int stdout_fd, std::vector<std::string> const& extra_env = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdin_fd, 0);
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    std::vector<char*> args;
    for (auto const& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The extra variables go first because getenv returns the first match, so they win over an
    // inherited variable of the same name.
    std::vector<std::string> environment(extra_env);
    for (char** variable = environ; *variable; ++variable)
        environment.emplace_back(*variable);
    // Pointers are taken only once the list is complete; a later insertion could move the strings
    // and leave them dangling.
    std::vector<char*> env;
    for (auto const& variable : environment)
        env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    pid_t pid = 0;
    // A bare name such as kcat is looked up on PATH, a name with a slash is used as it is.
    if (posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), env.data()) != 0)
        die("cannot start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

long wait_for(pid_t pid, std::string const& what)
{
    int status = 0;
    rusage usage {};
    // wait4 reports the usage of this one child, where getrusage would give the largest of all
    // children reaped so far and mix the readers. A signal or a non-zero exit code ends the
    // program.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die(what + " failed");
    return usage.ru_maxrss;
}

RunResult run_kcat(std::string const& broker, std::string const& topic, bool as_json)
{
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // With -e kcat exits at the end of the topic; without it the wait below would not return.
    std::vector<std::string> argv { "kcat", "-C", "-b", broker, "-t", topic, "-o", "beginning", "-e" };
    if (as_json)
        argv.push_back("-J");
    argv.push_back("-q");
    auto started = Clock::now();
    pid_t pid = spawn(argv, -1, null_fd);
    long peak = wait_for(pid, "kcat");
    close(null_fd);
    return { std::chrono::duration<double>(Clock::now() - started).count(), peak };
}

// Talks to ovrel-headless over its standard input and output.
class Headless {
public:
    Headless(std::string const& path, std::filesystem::path const& config_home)
    {
        // Close-on-exec, so the child holds no copy of the ends it must see closed.
        int to_child[2], from_child[2];
        if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)
            die("pipe");
        m_pid = spawn({ path }, to_child[0], from_child[1], { "XDG_CONFIG_HOME=" + config_home.string() });
        // The parent must drop its copies of the child's ends: while it held the write end,
        // reading would never see the end of output.
        close(to_child[0]);
        close(from_child[1]);
        m_in = to_child[1];
        m_out = from_child[0];
        m_buffer.resize(1 << 20);
    }

    void send(json const& request)
    {
        // A compact dump holds no raw line break, so the one added here marks the end of the
        // request.
        std::string line = request.dump() + "\n";
        if (write(m_in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            die("writing to ovrel-headless failed");
    }

    // Reads lines until the handler returns true; false at the end of output.
    template<typename Handler>
    bool read_until(Handler&& handler)
    {
        // The unread bytes lie between m_start and m_end. Whole lines are handed over first, and
        // more is read only when none is left. Lines behind the accepted one stay buffered for the
        // next call, so events arriving together with an answer are not lost.
        while (true) {
            auto newline = static_cast<char*>(std::memchr(m_buffer.data() + m_start, '\n', m_end - m_start));
            if (newline) {
                // The view points into the buffer and is valid only during the handler call, as
                // later reads may move or reallocate the bytes.
                std::string_view line(m_buffer.data() + m_start, newline - (m_buffer.data() + m_start));
                m_start = newline - m_buffer.data() + 1;
                if (handler(line))
                    return true;
                continue;
            }
            // Only an unfinished line remains here; moving it to the front frees the rest of the
            // buffer.
            if (m_start > 0) {
                std::memmove(m_buffer.data(), m_buffer.data() + m_start, m_end - m_start);
                m_end -= m_start;
                m_start = 0;
            }
            // One unfinished line fills the whole buffer, so it is doubled to let lines of any
            // length through.
            if (m_end == m_buffer.size())
                m_buffer.resize(m_buffer.size() * 2);
            ssize_t got = read(m_out, m_buffer.data() + m_end, m_buffer.size() - m_end);
            if (got <= 0)
                return false;
            m_end += static_cast<std::size_t>(got);
        }
    }

    json answer_to(int id)
    {
        json answer;
        // Events and other answers read on the way are discarded, and only lines starting with the
        // id member are parsed. Do not call this while batches are to be counted.
        bool found = read_until([&](std::string_view line) {
            if (line.rfind("{\"id\":", 0) != 0)
                return false;
            auto parsed = json::parse(line);
            if (parsed["id"] != id)
                return false;
            answer = parsed;
            return true;
        });
        if (!found || !answer.contains("ok"))
            die("command " + std::to_string(id) + " failed: " + answer.dump());
        return answer["ok"];
    }

    long finish()
    {
        // The order matters: closing the input signals the end to the child, and draining its
        // output keeps it from blocking on a full pipe before it can exit and be waited for.
        close(m_in);
        read_until([](std::string_view) { return false; });
        close(m_out);
        return wait_for(m_pid, "ovrel-headless");
    }

private:
    pid_t m_pid { 0 };
    int m_in { -1 };
    int m_out { -1 };
    std::vector<char> m_buffer;
    std::size_t m_start { 0 };
    std::size_t m_end { 0 };
};

// The batch size of a "kafka-messages-batch" line, written last in its payload.
std::optional<long> batch_size_of(std::string_view line)
{
    constexpr std::string_view prefix = "{\"event\":\"kafka-messages-batch\"";
    constexpr std::string_view key = "\"batchSize\":";
    if (line.rfind(prefix, 0) != 0)
        return std::nullopt;
    // Searching from the end finds the size without parsing or scanning the messages: a line
    // ending in "batchSize":100}} gives 100, as strtol stops at the brace.
    auto at = line.rfind(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    return std::strtol(line.data() + at + key.size(), nullptr, 10);
}

RunResult run_headless(std::string const& path, std::string const& broker, std::string const& topic, long count)
{
    auto config_home = std::filesystem::temp_directory_path() / ("ovrel-throughput-" + std::to_string(getpid()));
    std::filesystem::create_directories(config_home);
    // Starting the child, saving the cluster and connecting are all timed, as kcat's own start and
    // connection are.
    auto started = Clock::now();
    Headless headless(path, config_home);
    headless.send({ { "id", 1 }, { "cmd", "kafka_save_cluster" },
        { "args", { { "name", "bench" }, { "bootstrapServers", { broker } }, { "authMethod", "NONE" }, { "authConfig", { { "type", "None" } } } } } });
    std::string cluster_id = headless.answer_to(1)["clusterId"];
    headless.send({ { "id", 2 }, { "cmd", "kafka_connect" }, { "args", { { "clusterId", cluster_id } } } });
    headless.answer_to(2);
    headless.send({ { "id", 3 }, { "cmd", "kafka_start_consuming" },
        { "args", { { "clusterId", cluster_id }, { "topicName", topic }, { "startFrom", { { "type", "beginning" } } },
                      { "bufferLimit", count * 10 } } } });
    // The answer to request 3 is not awaited, because answer_to would throw away batches that come
    // before it.
    long received = 0;
    bool complete = headless.read_until([&](std::string_view line) {
        if (auto size = batch_size_of(line))
            received += *size;
        return received >= count;
    });
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // An overshoot fails as well: with 1,000 expected, going from 950 to 1,050 in one batch ends
    // the program. The time was taken above, so shutting the child down is not part of it.
    if (!complete || received != count)
        die("ovrel-headless delivered " + std::to_string(received) + " of " + std::to_string(count) + " messages");
    long peak = headless.finish();
    std::filesystem::remove_all(config_home);
    return { seconds, peak };
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even number of values this is the upper of the middle two: 1, 2, 3, 4 gives 3. The
    // list must not be empty.
    return values[values.size() / 2];
}

int measure(std::string const& broker, std::string const& topic, long count, std::string const& headless, int runs)
{
    std::vector<double> kcat_json, kcat_raw, ovrel;
    long ovrel_peak_kib = 0;
    for (int run = 1; run <= runs; ++run) {
        // The readers take turns within each run, so a slow spell of the broker is less likely to
        // fall on one of them alone.
        auto as_json = run_kcat(broker, topic, true);
        auto raw = run_kcat(broker, topic, false);
        auto streamed = run_headless(headless, broker, topic, count);
        kcat_json.push_back(count / as_json.seconds);
        kcat_raw.push_back(count / raw.seconds);
        ovrel.push_back(count / streamed.seconds);
        // The memory figure is the largest of all runs, not a median.
        ovrel_peak_kib = std::max(ovrel_peak_kib, streamed.peak_kib);
        std::printf("run %d: kcat -J %.0f msg/s, kcat raw %.0f msg/s, ovrel-headless %.0f msg/s (peak %.1f MiB)\n", run,
            kcat_json.back(), kcat_raw.back(), ovrel.back(), streamed.peak_kib / 1024.0);
        std::fflush(stdout);
    }
    double json_rate = median(kcat_json), raw_rate = median(kcat_raw), ovrel_rate = median(ovrel);
    std::printf("\n%ld messages, median of %d runs:\n", count, runs);
    std::printf("  (1) kcat -J to /dev/null         %10.0f messages/s\n", json_rate);
    std::printf("  (2) kcat raw to /dev/null        %10.0f messages/s\n", raw_rate);
    std::printf("  (3) ovrel-headless batch events  %10.0f messages/s\n", ovrel_rate);
    // The targets are only printed; missing them does not change the exit code.
    std::printf("  ratio 3/1 %.2f (target >= 1.0), ratio 3/2 %.2f (target >= 0.6)\n", ovrel_rate / json_rate, ovrel_rate / raw_rate);
    std::printf("  peak resident memory of (3): %.1f MiB\n", ovrel_peak_kib / 1024.0);
    return 0;
}

}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Without a partition count the topic gets 6 partitions; measuring without a run count does 3
    // runs.
    if (args.size() == 4 && args[0] == "produce")
        return produce(args[1], args[2], std::stol(args[3]), 6);
    if (args.size() == 5 && args[0] == "produce")
        return produce(args[1], args[2], std::stol(args[3]), std::stoi(args[4]));
    if ((args.size() == 5 || args.size() == 6) && args[0] == "measure")
        return measure(args[1], args[2], std::stol(args[3]), args[4], args.size() == 6 ? std::stoi(args[5]) : 3);
    std::fprintf(stderr,
        "usage: ovrel-throughput produce <broker> <topic> <messages> [partitions]\n"
        "       ovrel-throughput measure <broker> <topic> <messages> <ovrel-headless> [runs]\n");
    return 2;
}
