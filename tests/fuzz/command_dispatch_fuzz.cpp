// Runs lines of "<command> <JSON arguments>" through the command table, as
// the page or the headless driver would send them, for every command that
// reaches no broker (no cluster is ever connected here). Every answer and
// every event must be JSON, and the store must stay readable.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "lib.h"
#include "settings.h"

namespace {

class CheckingSink final : public ovrel::EventSink {
public:
    void send_event(std::string_view name, std::string payload_json) override
    {
        if (name.empty())
            ovrel::fuzz::fail("an event without a name", payload_json);
        if (!nlohmann::json::accept(payload_json))
            ovrel::fuzz::fail("an event payload that is not JSON", std::string(name) + " " + payload_json);
    }
};

// These two open a client to the servers they are given.
bool reaches_the_network(std::string_view command)
{
    return command == "kafka_connect" || command == "kafka_test_connection";
}

// A disconnect always waits a moment for the cluster's consumers to stop, so
// one per input keeps the run fast.
bool g_disconnected = false;

std::filesystem::path g_config;
std::filesystem::path g_exports;
ovrel::CommandContext* g_context = nullptr;

// Keeps an export inside the scratch directory: the path becomes relative to
// it and loses its ".." steps.
void confine_export_path(nlohmann::json& args)
{
    if (!args.is_object())
        return;
    auto path = args.find("path");
    if (path == args.end() || !path->is_string())
        return;
    std::string confined = g_exports.string();
    std::string_view rest = path->get_ref<std::string const&>();
    while (!rest.empty()) {
        auto slash = rest.find('/');
        auto step = rest.substr(0, slash);
        if (!step.empty() && step != "..")
            confined += "/" + std::string(step);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
        if (rest.empty())
            confined += "/";
    }
    *path = confined;
}

void run_line(std::string_view line)
{
    auto space = line.find(' ');
    auto name = line.substr(0, space);
    if (reaches_the_network(name))
        return;
    if (name == "kafka_disconnect" && std::exchange(g_disconnected, true))
        return;
    auto args_text = space == std::string_view::npos ? std::string_view("null") : line.substr(space + 1);
    auto args = nlohmann::json::parse(args_text, nullptr, false);
    if (args.is_discarded())
        return;
    if (name == "kafka_write_file")
        confine_export_path(args);
    auto answer = ovrel::run_command(*g_context, name, args);
    if (!nlohmann::json::accept(answer.json))
        ovrel::fuzz::fail("an answer that is not JSON", std::string(line) + "\n" + answer.json);
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_config = ovrel::fuzz::use_scratch_config_home();
    g_exports = ovrel::fuzz::scratch_directory() / "exports";
    static ovrel::CommandContext context {
        .connections = ovrel::KafkaMultiState { ovrel::KafkaConnectionManager::create() },
        .consumers = ovrel::ConsumerStateWrapper { ovrel::consumer::new_consumer_state() },
        .app = ovrel::AppHandle(std::make_shared<CheckingSink>()),
    };
    g_context = &context;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    ovrel::fuzz::empty_directory(g_config);
    ovrel::fuzz::empty_directory(g_exports);
    g_disconnected = false;

    std::string_view input(reinterpret_cast<char const*>(data), size);
    while (!input.empty()) {
        auto end = input.find('\n');
        run_line(input.substr(0, end));
        if (end == std::string_view::npos)
            break;
        input.remove_prefix(end + 1);
    }

    auto clusters = ovrel::settings::list_clusters();
    if (!clusters)
        ovrel::fuzz::fail("the store no longer reads", clusters.error());
    return 0;
}
