// ovrel-headless: the backend without a window, for integration tests and
// benchmarks. One JSON request per input line; answers and events are written
// one JSON object per output line, in the order they happen.

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "json_input.h"
#include "lib.h"

namespace {

using ovrel::Json;

class LineWriter {
public:
    void write(std::string const& line)
    {
        std::lock_guard lock(m_mutex);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

private:
    std::mutex m_mutex;
};

class HeadlessEventSink final : public ovrel::EventSink {
public:
    explicit HeadlessEventSink(LineWriter& writer)
        : m_writer(writer)
    {
    }

    void send_event(std::string_view name, std::string payload_json) override
    {
        std::string line = "{\"event\":";
        line += ovrel::to_compact_json(ovrel::OrderedJson(std::string(name)));
        line += ",\"payload\":";
        line += payload_json;
        line += "}";
        m_writer.write(line);
    }

private:
    LineWriter& m_writer;
};

std::string answer_line(Json const& id, bool resolved, std::string const& body)
{
    std::string line = "{\"id\":";
    line += id.dump(-1, ' ', false, Json::error_handler_t::replace);
    line += resolved ? ",\"ok\":" : ",\"err\":";
    line += body;
    line += "}";
    return line;
}

std::string error_text_json(std::string const& text)
{
    return ovrel::to_compact_json(ovrel::OrderedJson(text));
}

// The id of a request refused for its nesting, when it is a plain value; a
// structured one may have lost its deeper parts and is not echoed.
Json plain_id_of(Json const& request)
{
    if (!request.is_object())
        return nullptr;
    auto id = request.find("id");
    return id != request.end() && id->is_primitive() ? *id : Json(nullptr);
}

}

int main()
{
    std::ios::sync_with_stdio(false);
    LineWriter writer;
    auto backend = ovrel::Backend::create(std::make_shared<HeadlessEventSink>(writer));

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        auto input = ovrel::parse_json_input(line);
        Json request = std::move(input.value);
        if (input.too_deep) {
            writer.write(answer_line(plain_id_of(request), false, error_text_json("invalid request: " + ovrel::json_depth_error_text())));
            continue;
        }
        if (request.is_discarded() || !request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
            // A line that does not read is still answered to the id it names.
            Json id = request.is_object() && request.contains("id") ? request["id"]
                : request.is_discarded()                            ? ovrel::read_outer_member(line, "id").value_or(nullptr)
                                                                    : Json(nullptr);
            writer.write(answer_line(id, false, error_text_json("invalid request: expected {\"id\", \"cmd\", \"args\"}")));
            continue;
        }
        Json id = request.contains("id") ? request["id"] : Json(nullptr);
        auto name = request["cmd"].get<std::string>();
        Json args = request.contains("args") ? request["args"] : Json::object();
        bool handled = backend->dispatch_command(name, std::move(args), [&writer, id](ovrel::CommandAnswer answer) {
            writer.write(answer_line(id, answer.resolved, answer.json));
        });
        if (!handled)
            writer.write(answer_line(id, false, error_text_json(ovrel::command_not_found_text(name))));
    }

    backend->on_exit();
    backend->wait_idle();
    return 0;
}
