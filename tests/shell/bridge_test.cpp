/*
 * Follows a page call through the shell: JSON text becomes a request or an error, its origin and
 * name decide which handler gets it, and the answer returns as JSON through the page channel. The
 * early tests call the parser, the router and the message writers directly. The channel and bridge
 * tests turn the default GLib main context by hand, and messages reach the collector only while
 * that loop runs. The bridge fixture pairs a real backend with recording handlers for credential
 * and shell commands, and counts answers cumulatively within one test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "shell/bridge.h"
#include "shell/bridge_protocol.h"
#include "shell/page_channel.h"
#include "shell/save_dialog.h"

using namespace ovrel;
using namespace ovrel::shell;
using Json = nlohmann::json;

// ---- Reading the page's messages --------------------------------------------

TEST(bridge_request, is_read_from_id_name_and_args)
{
    auto request = parse_request(R"({"id": 7, "name": "kafka_list_topics", "args": {"clusterId": "c1"}})");
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request.value().id, 7u);
    EXPECT_EQ(request.value().name, "kafka_list_topics");
    EXPECT_EQ(request.value().args, Json({ { "clusterId", "c1" } }));
}

TEST(bridge_request, without_args_or_with_null_args_has_an_empty_argument_object)
{
    // A missing args and a null args both have to come out as an object, so a handler can look up
    // keys without first checking the type.
    for (auto text : { R"({"id": 1, "name": "window_close"})", R"({"id": 1, "name": "window_close", "args": null})" }) {
        auto request = parse_request(text);
        ASSERT_TRUE(request.has_value()) << text;
        EXPECT_EQ(request.value().args, Json::object()) << text;
    }
}

TEST(bridge_request, accepts_ids_as_javascript_numbers_up_to_two_to_the_fifty_three)
{
    // JavaScript numbers are doubles, which hold every integer exactly only up to 2^53 =
    // 9007199254740992, so the last case sits right on that limit. The text 3.0 is a
    // floating-point value to the JSON parser and still has to become the integer 3. Zero counts
    // as an id too.
    EXPECT_EQ(parse_request(R"({"id": 0, "name": "x"})").value().id, 0u);
    EXPECT_EQ(parse_request(R"({"id": 3.0, "name": "x"})").value().id, 3u);
    EXPECT_EQ(parse_request(R"({"id": 9007199254740992, "name": "x"})").value().id, 9007199254740992u);
}

TEST(bridge_request, that_is_malformed_is_answered_when_it_has_an_id_and_dropped_when_not)
{
    struct Case {
        char const* text;
        bool answerable;
    };
    // The first eight cases have no id that reads as a non-negative whole number, so an answer
    // could not be matched to a call. The last five carry id 1 and fail on the name or the args,
    // so the error has to keep that id.
    Case const cases[] = {
        { "", false },
        { "not json", false },
        { "[1, 2]", false },
        { "\"a string\"", false },
        { R"({"name": "kafka_list_clusters"})", false },
        { R"({"id": -1, "name": "kafka_list_clusters"})", false },
        { R"({"id": 1.5, "name": "kafka_list_clusters"})", false },
        { R"({"id": "1", "name": "kafka_list_clusters"})", false },
        { R"({"id": 1})", true },
        { R"({"id": 1, "name": ""})", true },
        { R"({"id": 1, "name": 42})", true },
        { R"({"id": 1, "name": "kafka_list_clusters", "args": [1]})", true },
        { R"({"id": 1, "name": "kafka_list_clusters", "args": "clusterId"})", true },
    };
    for (auto const& c : cases) {
        auto request = parse_request(c.text);
        ASSERT_FALSE(request.has_value()) << c.text;
        EXPECT_EQ(request.error().id.has_value(), c.answerable) << c.text;
        EXPECT_FALSE(request.error().text.empty()) << c.text;
    }
}

TEST(bridge_request, that_nests_too_deep_is_refused_and_answered_when_its_id_reads)
{
    // The brackets balance, so it is the depth of 100,000 against the limit of 512 that makes the
    // text fail. In the first message the id stands before the deep value and is still recovered;
    // in the second the deep value is the id itself, so the error carries none.
    std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    auto in_args = parse_request(R"({"id": 8, "name": "kafka_list_clusters", "args": {"x": )" + deep + "}}");
    ASSERT_FALSE(in_args.has_value());
    EXPECT_EQ(in_args.error().id, std::optional<std::uint64_t>(8));
    EXPECT_EQ(in_args.error().text, "bridge message is JSON nested deeper than 512 levels");
    auto in_id = parse_request(R"({"id": )" + deep + R"(, "name": "kafka_list_clusters"})");
    ASSERT_FALSE(in_id.has_value());
    EXPECT_FALSE(in_id.error().id.has_value());
}

TEST(bridge_request, is_routed_by_its_name)
{
    // Backend names are told by a case-sensitive prefix: the bare kafka_ matches and Kafka_connect
    // does not. Credential names are matched whole, so list_credentials takes the shell route just
    // as window_close does.
    EXPECT_EQ(route_of("kafka_list_clusters"), RequestRoute::Backend);
    EXPECT_EQ(route_of("kafka_"), RequestRoute::Backend);
    EXPECT_EQ(route_of("Kafka_connect"), RequestRoute::Shell);
    EXPECT_EQ(route_of("store_credential"), RequestRoute::Credential);
    EXPECT_EQ(route_of("get_credential"), RequestRoute::Credential);
    EXPECT_EQ(route_of("delete_credential"), RequestRoute::Credential);
    EXPECT_EQ(route_of("list_credentials"), RequestRoute::Shell);
    EXPECT_EQ(route_of("window_close"), RequestRoute::Shell);
}

// ---- Writing the shell's messages -------------------------------------------

TEST(bridge_message, carries_answers_and_events_as_json_the_page_can_parse)
{
    // Both sides are parsed before they are compared, so key order and spacing do not matter. The
    // value, error and payload arguments here are already JSON text and are embedded as they are.
    EXPECT_EQ(Json::parse(resolved_message(3, R"({"clusters":[]})")), Json::parse(R"({"id":3,"ok":true,"value":{"clusters":[]}})"));
    EXPECT_EQ(Json::parse(resolved_message(3, "")), Json::parse(R"({"id":3,"ok":true,"value":null})"));
    EXPECT_EQ(Json::parse(rejected_message(4, R"({"code":"NOT_FOUND","message":"m"})")),
        Json::parse(R"({"id":4,"ok":false,"error":{"code":"NOT_FOUND","message":"m"}})"));
    // This writer takes plain text instead of JSON, so it has to quote and escape it; the inner
    // quotes would otherwise end the JSON string early.
    EXPECT_EQ(Json::parse(rejected_text_message(5, "command \"x\" </script> not found")),
        Json({ { "id", 5 }, { "ok", false }, { "error", "command \"x\" </script> not found" } }));
    EXPECT_EQ(Json::parse(event_message("kafka-backend-log", R"({"level":"info"})")),
        Json::parse(R"({"event":"kafka-backend-log","payload":{"level":"info"}})"));
}

// A queued event is a whole batch of messages; it holds its own bytes, not
// twice as many from growing into them.
TEST(bridge_message, an_event_holds_about_its_own_size)
{
    // The payload is 1 MiB of spaces between brackets, 1,048,578 bytes, and parses to an empty
    // array. A string grown by doubling can end up with nearly twice the capacity it needs, while
    // the check allows fewer than 64 spare bytes.
    std::string payload = "[" + std::string(1 << 20, ' ') + "]";
    std::string message = event_message("kafka-message-batch", payload);
    EXPECT_EQ(Json::parse(message)["payload"], Json::array());
    EXPECT_LT(message.capacity(), message.size() + 64);
}

// ---- The channel to the page ------------------------------------------------

namespace {

// Runs the default main context until the deliverer has seen `count` messages.
class Collector {
public:
    // The deliverer appends to m_messages without a lock. That relies on it running in the main
    // context, which the test thread itself turns in wait_for and settle.
    explicit Collector(std::shared_ptr<PageChannel> channel)
        : m_channel(std::move(channel))
    {
        m_channel->set_deliverer([this](std::vector<std::string> batch, std::function<void()> taken) {
            for (auto& message : batch)
                m_messages.push_back(std::move(message));
            // Called only after the messages have been moved out, since it tells the channel that
            // the batch has been consumed.
            taken();
        });
    }
    // The deliverer captures this, and the channel is shared and can outlive the collector, so it
    // must be removed before m_messages goes away.
    ~Collector() { m_channel->clear_deliverer(); }

    // The count is a running total since construction, not the number of new messages, because
    // m_messages is never emptied. On timeout the result is shorter than asked, and one batch can
    // also make it longer, so callers check the size before they index into it.
    std::vector<Json> wait_for(std::size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_messages.size() < count && std::chrono::steady_clock::now() < deadline) {
            // With FALSE the iteration does not block and reports whether it dispatched something.
            // Only an idle pass sleeps, so the deadline is still checked when no source is ready.
            if (!g_main_context_iteration(nullptr, FALSE))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::vector<Json> parsed;
        for (auto const& message : m_messages)
            parsed.push_back(Json::parse(message));
        return parsed;
    }

    // Lets queued work run, then tells how many messages arrived.
    std::size_t settle()
    {
        // When silence is expected there is no count to wait for, so the loop runs for the full
        // 100 ms even if messages arrive early.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (std::chrono::steady_clock::now() < until) {
            if (!g_main_context_iteration(nullptr, FALSE))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return m_messages.size();
    }

    // The texts as the page is handed them.
    std::vector<std::string> const& texts() const { return m_messages; }

private:
    std::shared_ptr<PageChannel> m_channel;
    std::vector<std::string> m_messages;
};

}

TEST(page_channel, delivers_everything_in_the_order_it_was_posted_from_many_threads)
{
    auto channel = PageChannel::create();
    Collector collector(channel);
    constexpr int threads = 4, per_thread = 250;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        // t is copied because the loop changes it while earlier threads still run. The channel can
        // be captured by reference since the threads are joined before it goes out of scope.
        posters.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i)
                channel->post(resolved_message(static_cast<std::uint64_t>(t * per_thread + i), "null"));
        });
    }
    // The main context is not turned until the threads have finished, so post has to queue and
    // return; if it waited for delivery, these joins would hang.
    for (auto& poster : posters)
        poster.join();
    auto messages = collector.wait_for(threads * per_thread);
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(threads * per_thread));
    // Each thread's own messages keep their order.
    std::vector<int> last(threads, -1);
    for (auto const& message : messages) {
        // The id encodes its sender: message 5 of thread 2 has id 2 * 250 + 5 = 505, and 505 / 250
        // gives 2 back. Starting last at -1 lets id 0 pass, and the strict comparison also catches
        // a message delivered twice.
        int id = message["id"].get<int>();
        int thread = id / per_thread;
        EXPECT_GT(id, last[thread]);
        last[thread] = id;
    }
}

TEST(page_channel, delivers_an_answer_before_an_event_posted_after_it)
{
    auto channel = PageChannel::create();
    Collector collector(channel);
    PageEventSink sink(channel);
    // Answers go straight to the channel and the event goes through the sink, so the posting order
    // survives only if both feed the same queue.
    channel->post(resolved_message(1, R"({"topics":[]})"));
    sink.send_event("kafka-backend-log", R"({"level":"info"})");
    channel->post(resolved_message(2, "null"));
    auto messages = collector.wait_for(3);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0]["id"], 1);
    EXPECT_EQ(messages[1]["event"], "kafka-backend-log");
    EXPECT_EQ(messages[2]["id"], 2);
}

TEST(page_channel, hands_the_page_ascii_texts_that_read_as_what_each_thread_posted)
{
    auto channel = PageChannel::create();
    Collector collector(channel);
    PageEventSink sink(channel);
    std::atomic<bool> never { false };
    // The literal is split after \x9f because a hex escape takes in as many hex digits as follow,
    // and the letter e is one of them.
    Json const answer = { { "name", "Stra\xc3\x9f" "e \xf0\x9f\x9a\x80" } };
    Json const event = { { "value", "5 \xe2\x82\xac" } };
    std::thread poster([&] {
        channel->post(resolved_message(1, answer.dump()));
        sink.send_event_when_room("kafka-messages-batch", event.dump(), never);
        // A byte that is not UTF-8 reads as U+FFFD.
        sink.send_event("kafka-backend-log", "{\"message\":\"a\xff\"}");
    });
    poster.join();
    auto messages = collector.wait_for(3);
    ASSERT_EQ(messages.size(), 3u);
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and would
    // pass the comparison with 0x80.
    for (auto const& text : collector.texts())
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c != 0 && static_cast<unsigned char>(c) < 0x80; })) << text;
    EXPECT_EQ(messages[0]["value"], answer);
    EXPECT_EQ(messages[1]["payload"], event);
    // EF BF BD is the UTF-8 form of U+FFFD, here in place of the single byte FF that was sent.
    EXPECT_EQ(messages[2]["payload"]["message"], "a\xef\xbf\xbd");
    // What the channel holds is what the page is handed.
    EXPECT_EQ(channel->held_bytes(), 0u);
}

TEST(page_channel, keeps_messages_until_a_page_can_take_them)
{
    auto channel = PageChannel::create();
    channel->post(resolved_message(1, "null"));
    // No deliverer is set yet, so turning the loop must not lose the message. The collector below
    // then receives it without a further post, which means that setting a deliverer has to start
    // delivery by itself.
    for (int i = 0; i < 10; ++i)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(channel->queued(), 1u);
    Collector collector(channel);
    EXPECT_EQ(collector.wait_for(1).size(), 1u);
    EXPECT_EQ(channel->queued(), 0u);
}

// ---- Routing ----------------------------------------------------------------

namespace {

// Replies before run returns, with one fixed JSON string, and keeps the names in call order. Tests
// read names to prove which route a command took, or that a refused one never got here.
class RecordingHandler final : public CommandHandler {
public:
    void run(BridgeRequest const& request, Reply reply) override
    {
        names.push_back(request.name);
        reply(resolve_with(R"("handled")"));
    }
    std::vector<std::string> names;
};

// Members are destroyed in reverse order, so the declaration order matters: the bridge goes first,
// before the grants, backend and handlers it was built from, and the collector goes before the
// channel it detaches from.
class bridge_routing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Grants two shell commands to the window main at one origin. window_minimize is left out,
        // which lets a test tell a known but refused command from an unknown one.
        auto made = CapabilityGrants::create({ Capability { "test", { "main" }, { "ovrel://localhost" }, { "dialog_save", "window_close" } } });
        ASSERT_TRUE(made.has_value());
        grants.emplace(std::move(made.value()));
        backend = Backend::create(std::make_shared<PageEventSink>(channel));
        bridge.emplace(*grants, "main", *backend, chosen_paths, credentials, shell_commands, channel);
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, and the backend is then
        // still null. Otherwise its work has to finish before the members are destroyed.
        if (backend)
            backend->wait_idle();
    }

    // Sends one message and waits for exactly one more answer than before. Use it only where an
    // answer is due: a dropped message would wait out the 5 second timeout, fail the size check
    // and return an older answer, if there is one.
    Json call(std::string const& text, std::string_view origin = "ovrel://localhost")
    {
        bridge->receive(text, origin);
        auto messages = collector.wait_for(++expected);
        EXPECT_EQ(messages.size(), expected) << text;
        return messages.empty() ? Json() : messages.back();
    }

    std::shared_ptr<PageChannel> channel = PageChannel::create();
    Collector collector { channel };
    std::size_t expected = 0;
    std::optional<CapabilityGrants> grants;
    std::unique_ptr<Backend> backend;
    ChosenPaths chosen_paths;
    RecordingHandler credentials;
    RecordingHandler shell_commands;
    std::optional<Bridge> bridge;
};

}

TEST_F(bridge_routing, rejects_a_kafka_name_outside_the_command_table_with_the_plain_not_found_text)
{
    // These names share the backend's prefix, so the backend route gets them, yet the page must
    // see the same plain text error as for an unknown shell command.
    for (std::string name : { "kafka_list_topic", "kafka_connects", "kafka_" }) {
        auto answer = call(Json({ { "id", 10 }, { "name", name }, { "args", Json::object() } }).dump());
        EXPECT_EQ(answer, Json({ { "id", 10 }, { "ok", false }, { "error", command_not_found_text(name) } }));
    }
}

TEST_F(bridge_routing, hands_kafka_commands_to_the_backend_and_posts_its_answer)
{
    // With empty args the command fails while its arguments are read, so no broker is needed. An
    // error naming both clusterId and the command shows that the backend looked at it.
    auto answer = call(R"({"id": 11, "name": "kafka_connect", "args": {}})");
    EXPECT_EQ(answer["id"], 11);
    EXPECT_EQ(answer["ok"], false);
    ASSERT_TRUE(answer["error"].is_string());
    EXPECT_NE(answer["error"].get<std::string>().find("clusterId"), std::string::npos);
    EXPECT_NE(answer["error"].get<std::string>().find("kafka_connect"), std::string::npos);
    EXPECT_TRUE(shell_commands.names.empty());
}

TEST_F(bridge_routing, runs_granted_shell_commands_and_refuses_the_others)
{
    EXPECT_EQ(call(R"({"id": 12, "name": "dialog_save", "args": {}})"), Json::parse(R"({"id":12,"ok":true,"value":"handled"})"));
    // A known command without a grant is refused as not allowed, whereas the two names below are
    // not known at all and get the not found text. Kafka_connect lands there because the backend
    // prefix is case-sensitive.
    EXPECT_EQ(call(R"({"id": 13, "name": "window_minimize"})"),
        Json({ { "id", 13 }, { "ok", false }, { "error", "command window_minimize not allowed" } }));
    EXPECT_EQ(call(R"({"id": 14, "name": "window_set_title"})"),
        Json({ { "id", 14 }, { "ok", false }, { "error", command_not_found_text("window_set_title") } }));
    EXPECT_EQ(call(R"({"id": 15, "name": "Kafka_connect"})"),
        Json({ { "id", 15 }, { "ok", false }, { "error", command_not_found_text("Kafka_connect") } }));
    EXPECT_EQ(shell_commands.names, std::vector<std::string> { "dialog_save" });
}

TEST_F(bridge_routing, hands_the_credential_commands_to_the_credential_store_without_grants)
{
    // The fixture's grants list none of these names and they still succeed, so this route does not
    // consult the command grants.
    for (std::string name : { "store_credential", "get_credential", "delete_credential" })
        EXPECT_EQ(call(Json({ { "id", 20 }, { "name", name } }).dump())["ok"], true) << name;
    EXPECT_EQ(credentials.names, (std::vector<std::string> { "store_credential", "get_credential", "delete_credential" }));
    EXPECT_TRUE(shell_commands.names.empty());
}

TEST_F(bridge_routing, answers_a_malformed_call_with_a_rejection_that_names_the_problem)
{
    auto answer = call(R"({"id": 30, "name": "kafka_list_clusters", "args": [1]})");
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["error"], "arguments of kafka_list_clusters must be an object");
    EXPECT_EQ(call(R"({"id": 31})")["error"], "bridge message has no command name");
}

TEST_F(bridge_routing, refuses_a_call_nested_too_deep_and_answers_the_next_one)
{
    std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    auto refused = call(R"({"id": 32, "name": "kafka_list_clusters", "args": {"x": )" + deep + "}}");
    EXPECT_EQ(refused, Json({ { "id", 32 }, { "ok", false }, { "error", "bridge message is JSON nested deeper than 512 levels" } }));
    // Sent with receive instead of call because its id cannot be read and no answer is due;
    // expected must stay unchanged for the next call to count correctly.
    bridge->receive(R"({"id": )" + deep + R"(, "name": "window_close"})", "ovrel://localhost");
    auto answered = call(R"({"id": 33, "name": "dialog_save", "args": {}})");
    EXPECT_EQ(answered["id"], 33);
    EXPECT_EQ(answered["ok"], true);
    EXPECT_EQ(shell_commands.names, std::vector<std::string> { "dialog_save" });
}

TEST_F(bridge_routing, answers_nothing_to_messages_without_an_id_or_from_another_origin)
{
    bridge->receive("not json", "ovrel://localhost");
    bridge->receive(R"({"name": "window_close"})", "ovrel://localhost");
    // These three have readable ids and would be answered from the granted origin, one on each
    // route. Another host, an empty origin and an added port must each silence the call before a
    // handler sees it.
    bridge->receive(R"({"id": 40, "name": "dialog_save"})", "https://example.com");
    bridge->receive(R"({"id": 41, "name": "get_credential"})", "");
    bridge->receive(R"({"id": 42, "name": "kafka_list_clusters"})", "ovrel://localhost:1");
    EXPECT_EQ(collector.settle(), 0u);
    EXPECT_TRUE(shell_commands.names.empty());
    EXPECT_TRUE(credentials.names.empty());
}

namespace {

std::filesystem::path make_temporary_directory()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer that already
    // holds the whole pattern. On failure the result is an empty path, which the caller has to
    // check.
    std::string pattern = (std::filesystem::temp_directory_path() / "ovrel-bridge-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

std::string contents_of(std::filesystem::path const& path)
{
    // A file that cannot be opened reads as an empty string, so this cannot tell a missing file
    // from an empty one; the test checks existence separately.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}

TEST_F(bridge_routing, writes_a_file_only_at_a_path_the_save_dialog_returned)
{
    auto directory = make_temporary_directory();
    ASSERT_FALSE(directory.empty());
    auto chosen = (directory / "orders.csv").string();
    auto write = [&](std::string const& path, std::string const& content = "a,b\n") {
        return call(Json({ { "id", 50 }, { "name", "kafka_write_file" }, { "args", { { "path", path }, { "content", content } } } }).dump());
    };
    // This refusal is an object with a code and a message, unlike the plain text errors for
    // unknown commands or unreadable arguments. The last check in the test relies on that
    // difference.
    Json const refused = { { "id", 50 }, { "ok", false },
        { "error", { { "code", "INTERNAL_ERROR" }, { "message", "Failed to write file: only a file chosen in the save dialog can be written" } } } };

    EXPECT_EQ(write(chosen), refused);
    EXPECT_FALSE(std::filesystem::exists(chosen));

    std::vector<CommandAnswer> dialog_answers;
    Reply record = [&](CommandAnswer answer) { dialog_answers.push_back(std::move(answer)); };
    // A null path is a dialog closed without a choice: it answers null and permits nothing. The
    // second call answers with the path as a JSON string and also records it in chosen_paths,
    // which is what lets the next write succeed.
    answer_save_dialog(nullptr, chosen_paths, record);
    answer_save_dialog(chosen.c_str(), chosen_paths, record);
    ASSERT_EQ(dialog_answers.size(), 2u);
    EXPECT_EQ(dialog_answers[0].json, "null");
    EXPECT_EQ(Json::parse(dialog_answers[1].json), chosen);

    EXPECT_EQ(write(chosen), Json::parse(R"({"id":50,"ok":true,"value":null})"));
    EXPECT_EQ(contents_of(chosen), "a,b\n");
    // Only the very text the dialog returned: no other spelling of it, no other file, no new tree.
    EXPECT_EQ(write((directory / "." / "orders.csv").string(), "replaced"), refused);
    EXPECT_EQ(contents_of(chosen), "a,b\n");
    // Covers a neighbour in the same directory, a path whose parents do not exist, and the bare
    // file name, which would resolve against the working directory.
    for (auto const& other : { (directory / "other.csv").string(), (directory / "new" / "tree" / "orders.csv").string(),
             std::string("orders.csv") }) {
        EXPECT_EQ(write(other), refused) << other;
        EXPECT_FALSE(std::filesystem::exists(other)) << other;
    }
    EXPECT_FALSE(std::filesystem::exists(directory / "new"));

    // A call whose path does not read is rejected by the backend's argument reader.
    auto unreadable = call(R"({"id": 51, "name": "kafka_write_file", "args": {"content": "x"}})");
    ASSERT_TRUE(unreadable["error"].is_string()) << unreadable;
    EXPECT_NE(unreadable["error"].get<std::string>().find("path"), std::string::npos) << unreadable;
    std::filesystem::remove_all(directory);
}

TEST(bridge_request, that_does_not_read_is_answered_to_the_id_it_names)
{
    struct Case {
        std::string text;
        std::optional<std::uint64_t> id;
        std::string reason;
    };
    Case const cases[] = {
        { R"({"id": 40, "name": "kafka_create_topic", "args": {"topicName": "\ud800"}})", 40,
            "syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF" },
        { R"({"id": 41, "name": "kafka_create_topic", "args": {"topicName": "\udc00x"}})", 41, "syntax error while parsing value - invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF" },
        { std::string("{\"id\": 42, \"name\": \"kafka_list_clusters\", \"args\": {\"a\": \"x\0y\"}}", 63), 42,
            "syntax error while parsing value - invalid string: control character U+0000 (NUL) must be escaped" },
        { R"({"id": 43, "name": "kafka_get_broker_config", "args": {"brokerId": 1e400}})", 43, "number overflow parsing '1e400'" },
        { R"({"id": 44, "name": "kafka_list_clusters", "args": {"a": [[[{)", 44, "syntax error while parsing object key - unexpected end of input" },
        { R"({"name": "kafka_list_clusters", "args": {"a": "\ud800"}, "id": 45})", 45, "surrogate" },
        { R"({"name": "x", "args": {"a": 1}, "id": 46, "more": "\ud800"})", 46, "surrogate" },
        // Nesting never closed hides whatever follows it.
        { R"({"name": "x", "args": {"a": [[[, "id": 47})", std::nullopt, "syntax error while parsing value" },
    };
    for (auto const& c : cases) {
        auto request = parse_request(c.text);
        ASSERT_FALSE(request.has_value()) << c.text;
        EXPECT_EQ(request.error().id, c.id) << c.text;
        EXPECT_TRUE(request.error().text.starts_with("bridge message is not JSON: ")) << request.error().text;
        EXPECT_NE(request.error().text.find(c.reason), std::string::npos) << request.error().text;
        // The parser's own message can quote the input it last read, so the bound keeps a long
        // call from being echoed back in its error.
        EXPECT_LE(request.error().text.size(), 240u) << request.error().text;
    }
}

TEST(bridge_request, larger_than_the_bound_is_refused_unread_and_answered)
{
    std::string text = R"({"id": 48, "name": "kafka_write_file", "args": {"path": "/p", "content": ")";
    // The 3 leaves room for the closing quote and two braces, so the text comes out at exactly the
    // maximum, which still parses.
    text += std::string(max_bridge_message_bytes - text.size() - 3, 'x') + "\"}}";
    ASSERT_EQ(text.size(), max_bridge_message_bytes);
    EXPECT_TRUE(parse_request(text).has_value());
    // Inserting before those three closing characters keeps the JSON valid, so size alone is the
    // reason for the refusal: 67108864 + 1 = 67108865 bytes.
    text.insert(text.size() - 3, "x");
    auto refused = parse_request(text);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().id, std::optional<std::uint64_t>(48));
    EXPECT_EQ(refused.error().text, "bridge message is too large: 67108865 bytes (at most 67108864)");
}

TEST_F(bridge_routing, answers_every_call_whose_id_reads_and_cuts_an_echoed_name)
{
    auto surrogate = call(R"({"id": 50, "name": "kafka_create_topic", "args": {"clusterId": "c", "topicName": "\ud800"}})");
    EXPECT_EQ(surrogate["id"], 50);
    EXPECT_EQ(surrogate["ok"], false);
    // The name is cut to 200 characters plus an ellipsis wherever it is echoed, both for an
    // unknown command and for args of the wrong shape, so a name of a million characters does not
    // come back whole.
    auto unknown = call(Json({ { "id", 51 }, { "name", std::string(1'000'000, 'n') } }).dump());
    EXPECT_EQ(unknown["error"], "command " + std::string(200, 'n') + "\u2026 not found");
    auto shaped = call(Json({ { "id", 52 }, { "name", std::string(1'000, 'n') }, { "args", 1 } }).dump());
    EXPECT_EQ(shaped["error"], "arguments of " + std::string(200, 'n') + "\u2026 must be an object");
    EXPECT_TRUE(shell_commands.names.empty());
}

TEST_F(bridge_routing, reads_a_large_message_off_the_main_thread_and_answers_it_on_the_main_loop)
{
    // The padding alone is as long as inline_parse_bytes, so the JSON around it pushes both
    // messages past that size.
    std::string const padding(Bridge::inline_parse_bytes, 'p');
    bridge->receive(R"({"id": 60, "name": "dialog_save", "args": {"defaultPath": ")" + padding + R"("}})", "ovrel://localhost");
    bridge->receive(R"({"id": 61, "name": "kafka_list_clusters", "args": {"a": ")" + padding + R"(\ud800"}})", "ovrel://localhost");
    // Nothing is handled until the main loop runs again.
    EXPECT_EQ(channel->queued(), 0u);
    EXPECT_TRUE(shell_commands.names.empty());
    // Both messages went through receive, which does not count them, so the running total is
    // raised by hand.
    expected += 2;
    auto messages = collector.wait_for(expected);
    ASSERT_EQ(messages.size(), expected);
    // The two answers may arrive in either order, so they are looked up by id and not by position.
    std::map<int, Json> by_id;
    for (auto const& message : messages)
        by_id[message["id"].get<int>()] = message;
    EXPECT_EQ(by_id[60], Json::parse(R"({"id":60,"ok":true,"value":"handled"})"));
    EXPECT_EQ(by_id[61]["ok"], false);
    EXPECT_TRUE(by_id[61]["error"].get<std::string>().starts_with("bridge message is not JSON: ")) << by_id[61];
    EXPECT_EQ(shell_commands.names, std::vector<std::string> { "dialog_save" });
}
