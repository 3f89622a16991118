/*
 * Runs named backend commands with JSON arguments and turns each outcome into a JSON answer.
 * dispatch_command finds the name in the command table and posts the call to a thread pool; there
 * run_command reads the arguments through CommandArguments, and the command's function is reached
 * only if they all read. The workers share one context of connections, consumers and app handle.
 * On shutdown on_exit flags the consumers, wait_idle waits for pending answers, and the destructor
 * joins the pool before it stops the polling tasks.
 */
#include "lib.h"

#include <algorithm>
#include <array>
#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "consumer.h"
#include "text_bounds.h"

namespace ovrel {

namespace {

// Names and settings reach librdkafka and the system as C strings, where a
// NUL would end them early: "x\u0000y" would name "x".
bool holds_nul(Json const& value)
{
    if (value.is_string())
        return value.get_ref<std::string const&>().find('\0') != std::string::npos;
    if (value.is_array())
        return std::any_of(value.begin(), value.end(), [](Json const& item) { return holds_nul(item); });
    if (value.is_object()) {
        // Keys are checked as well as values, because a map argument such as configs carries names
        // in its keys. The search recurses once per level of nesting.
        for (auto const& [key, item] : value.items()) {
            if (key.find('\0') != std::string::npos || holds_nul(item))
                return true;
        }
    }
    return false;
}

// Arguments that are message bytes, handed on with their length, so a NUL in
// them goes whole; the publish command checks the names inside its request.
bool carries_bytes(std::string_view command, std::string_view key)
{
    // Both the command and the key must match, so the clusterId of a publish and the path of a
    // file write are still checked for NUL.
    return (command == "kafka_publish_message" && key == "request") || (command == "kafka_write_file" && key == "content");
}

// Identifiers have bounds of their own (a cluster's id as saved, a topic's
// name as Kafka allows), so no answer or log line ever repeats a huge one.
std::optional<std::size_t> identifier_bound(std::string_view key)
{
    // The bounds go by argument name, whatever the command; a name not listed here has no length
    // bound at this point.
    if (key == "clusterId" || key == "consumerId")
        return commands::max_cluster_id_chars;
    if (key == "topicName")
        return std::size_t { 249 };
    return std::nullopt;
}

// Reads a call's named arguments in the order the command lists them. The
// first argument that does not read decides the rejection; later reads are
// skipped so the body never runs with half-read arguments.
class CommandArguments {
public:
    // Keeps a view of the name and a reference to the arguments, so both must outlive this object.
    CommandArguments(std::string_view command, Json const& args)
        : m_command(command)
        , m_args(args)
    {
    }

    template<typename T>
    T required(char const* key)
    {
        // T {} is only a filler after a rejection. The caller must look at rejection() before it
        // uses anything it has read.
        if (m_rejection)
            return T {};
        Json const* value = find(key);
        if (!value || value->is_null()) {
            // A missing key and an explicit null are both refused, each with its own reason,
            // unlike in optional().
            if (!value)
                reject(key, std::string("missing required key `") + key + "`");
            else
                reject(key, "invalid type: null, expected a value");
            return T {};
        }
        return take<T>(key, *value);
    }

    // Missing and null both mean the argument has no value.
    template<typename T>
    std::optional<T> optional(char const* key)
    {
        if (m_rejection)
            return std::nullopt;
        Json const* value = find(key);
        if (!value || value->is_null())
            return std::nullopt;
        // A value that is present must still read as T: a wrong type rejects the call and does not
        // count as absent.
        return take<T>(key, *value);
    }

    std::optional<std::string> const& rejection() const { return m_rejection; }

private:
    Json const* find(char const* key) const
    {
        // Arguments that are not an object hold no keys: required() then reports its key as
        // missing and optional() yields none.
        if (!m_args.is_object())
            return nullptr;
        auto it = m_args.find(key);
        return it == m_args.end() ? nullptr : &*it;
    }

    template<typename T>
    T take(char const* key, Json const& value)
    {
        // The NUL and length checks look at the raw JSON before it is converted, so they hold for
        // each T, and a list or map is searched through all its items.
        if (!carries_bytes(m_command, key) && holds_nul(value)) {
            reject(key, "text holds a NUL character");
            return T {};
        }
        // Exactly the bound still passes: a topicName of 249 characters is read, one of 250 is
        // refused. The reason names the limit and not the value, which keeps the answer short. A
        // value that is not a string goes on to read_json.
        if (auto bound = identifier_bound(key); bound && value.is_string()) {
            if (character_count(value.get_ref<std::string const&>()) > *bound) {
                reject(key, "longer than " + std::to_string(*bound) + " characters");
                return T {};
            }
        }
        auto read = read_json<T>(value);
        if (!read) {
            reject(key, read.error().message);
            return T {};
        }
        return std::move(read).value();
    }

    void reject(char const* key, std::string const& reason)
    {
        // For example: invalid args `topicName` for command `kafka_delete_topic`: missing required
        // key `topicName`. required(), optional() and take() stop once this is set, so a later
        // problem does not replace the first.
        m_rejection = "invalid args `" + std::string(key) + "` for command `" + std::string(m_command) + "`: " + reason;
    }

    std::string_view m_command;
    Json const& m_args;
    std::optional<std::string> m_rejection;
};

CommandAnswer reject_with_text(std::string const& text)
{
    // The body is a plain JSON string, while an error from a command's function is an object with
    // code and message. A caller has to expect both forms when resolved is false.
    return { false, to_compact_json(OrderedJson(text)) };
}

// Maps a command's Result to an answer: the error as its JSON object, or the value as the body.
template<typename T>
CommandAnswer answer(Result<T> const& result)
{
    if (!result)
        return { false, to_compact_json(result.error().to_json()) };
    return { true, to_ipc_body(result.value()) };
}

// A Result<void> has no value to write, so success is the JSON null. This overload is not a
// template and therefore wins over the one above for void.
CommandAnswer answer(Result<void> const& result)
{
    if (!result)
        return { false, to_compact_json(result.error().to_json()) };
    return { true, "null" };
}

using CommandRunner = CommandAnswer (*)(CommandContext const&, CommandArguments&);

// The table's size is written out: one entry too many does not compile, while one too few would
// leave an entry with an empty name and a null run pointer.
struct CommandEntry {
    std::string_view name;
    CommandRunner run;
};

// A macro because the return must leave the command's lambda. It belongs after the last read and
// before the call that uses the arguments.
#define OVREL_REJECT_UNREADABLE(arguments)                  \
    if ((arguments).rejection())                            \
        return reject_with_text(*(arguments).rejection());

// One line per command: its name, its arguments in reading order, its body.
constexpr std::array<CommandEntry, 25> command_table { {
    { "kafka_list_clusters", [](CommandContext const& c, CommandArguments&) {
         // Takes no arguments, so there is nothing to reject and whatever the caller sent along is
         // ignored.
         return answer(commands::kafka_list_clusters(c.app));
     } },
    { "kafka_save_cluster", [](CommandContext const& c, CommandArguments& a) {
         // The initializers in braces are evaluated in the order written, so this order also
         // decides which argument is reported first: with both name and authMethod missing, the
         // answer names name.
         commands::SaveClusterArguments arguments {
             .id = a.optional<std::string>("id"),
             .name = a.required<std::string>("name"),
             .bootstrap_servers = a.required<std::vector<std::string>>("bootstrapServers"),
             .auth_method = a.required<AuthMethod>("authMethod"),
             .auth_config = a.required<AuthConfig>("authConfig"),
             .use_tls = a.optional<bool>("useTls"),
             .color = a.optional<std::string>("color"),
             .group = a.optional<std::string>("group"),
             .read_only = a.optional<bool>("readOnly"),
         };
         // Must come before the move below: after a rejection the struct holds fillers, and saving
         // them would store a half-read cluster.
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_save_cluster(c.app, std::move(arguments)));
     } },
    { "kafka_delete_cluster", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_delete_cluster(c.app, cluster_id));
     } },
    { "kafka_connect", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         // Both passwords may be left out or null and then reach the command as none, which stays
         // distinct from an empty string.
         auto password = a.optional<std::string>("password");
         auto key_password = a.optional<std::string>("keyPassword");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_connect(c.connections, c.app, cluster_id, password, key_password));
     } },
    { "kafka_disconnect", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_disconnect(c.connections, c.consumers, c.app, cluster_id));
     } },
    { "kafka_test_connection", [](CommandContext const& c, CommandArguments& a) {
         // Works on the settings in the call and takes no clusterId, so a connection can be tested
         // before its cluster is saved.
         commands::TestConnectionArguments arguments {
             .bootstrap_servers = a.required<std::vector<std::string>>("bootstrapServers"),
             .auth_method = a.required<AuthMethod>("authMethod"),
             .auth_config = a.required<AuthConfig>("authConfig"),
             .password = a.optional<std::string>("password"),
             .key_password = a.optional<std::string>("keyPassword"),
             .use_tls = a.optional<bool>("useTls"),
         };
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_test_connection(c.app, arguments));
     } },
    { "kafka_health_check", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_health_check(c.connections, cluster_id));
     } },
    { "kafka_list_topics", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_list_topics(c.connections, c.app, cluster_id));
     } },
    { "kafka_get_topic_details", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         auto topic_name = a.required<std::string>("topicName");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_get_topic_details(c.connections, c.app, cluster_id, topic_name));
     } },
    { "kafka_get_topic_config", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         auto topic_name = a.required<std::string>("topicName");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_get_topic_config(c.connections, c.app, cluster_id, topic_name));
     } },
    { "kafka_update_topic_config", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         auto topic_name = a.required<std::string>("topicName");
         auto config_key = a.required<std::string>("configKey");
         auto config_value = a.required<std::string>("configValue");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_update_topic_config(
             c.connections, c.app, cluster_id, topic_name, config_key, config_value));
     } },
    { "kafka_create_topic", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         auto topic_name = a.required<std::string>("topicName");
         auto num_partitions = a.required<std::int32_t>("numPartitions");
         auto replication_factor = a.required<std::int32_t>("replicationFactor");
         // Without configs the command gets none rather than an empty map. Its keys and values are
         // both searched for NUL before the map is read.
         auto configs = a.optional<std::map<std::string, std::string>>("configs");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_create_topic(
             c.connections, c.app, cluster_id, topic_name, num_partitions, replication_factor, configs));
     } },
    { "kafka_delete_topic", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         auto topic_name = a.required<std::string>("topicName");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_delete_topic(c.connections, c.app, cluster_id, topic_name));
     } },
    { "kafka_list_brokers", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_list_brokers(c.connections, c.app, cluster_id));
     } },
    { "kafka_get_cluster_info", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_get_cluster_info(c.connections, c.app, cluster_id));
     } },
    { "kafka_get_broker_config", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         // Read as a 32-bit integer, the width Kafka uses for broker ids.
         auto broker_id = a.required<std::int32_t>("brokerId");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_get_broker_config(c.connections, c.app, cluster_id, broker_id));
     } },
    { "kafka_get_broker_version", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         auto broker_id = a.required<std::int32_t>("brokerId");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_get_broker_version(c.connections, c.app, cluster_id, broker_id));
     } },
    { "kafka_list_consumer_groups", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_list_consumer_groups(c.connections, c.app, cluster_id));
     } },
    { "kafka_get_consumer_group_details", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         auto group_id = a.required<std::string>("groupId");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_get_consumer_group_details(c.connections, c.app, cluster_id, group_id));
     } },
    { "kafka_start_consuming", [](CommandContext const& c, CommandArguments& a) {
         // Read in the order of the members, as for the save command. Only the first three are
         // required; partitions, bufferLimit and groupId reach the command as none when left out,
         // so their defaults are not decided here.
         commands::StartConsumingArguments arguments {
             .cluster_id = a.required<std::string>("clusterId"),
             .topic_name = a.required<std::string>("topicName"),
             .start_from = a.required<ConsumeStartPosition>("startFrom"),
             .partitions = a.optional<std::vector<std::int32_t>>("partitions"),
             .buffer_limit = a.optional<std::uint64_t>("bufferLimit"),
             .group_id = a.optional<std::string>("groupId"),
         };
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_start_consuming(c.connections, c.consumers, c.app, arguments));
     } },
    { "kafka_stop_consuming", [](CommandContext const& c, CommandArguments& a) {
         // The stop, pause and resume commands name a consumer by cluster and consumer id
         // together, and both ids are held to the same length bound.
         auto cluster_id = a.required<std::string>("clusterId");
         auto consumer_id = a.required<std::string>("consumerId");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_stop_consuming(c.consumers, c.app, cluster_id, consumer_id));
     } },
    { "kafka_pause_consuming", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         auto consumer_id = a.required<std::string>("consumerId");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_pause_consuming(c.consumers, c.app, cluster_id, consumer_id));
     } },
    { "kafka_resume_consuming", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         auto consumer_id = a.required<std::string>("consumerId");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_resume_consuming(c.consumers, c.app, cluster_id, consumer_id));
     } },
    { "kafka_publish_message", [](CommandContext const& c, CommandArguments& a) {
         auto cluster_id = a.required<std::string>("clusterId");
         // The whole request is exempt from the NUL check in take(), its names included, so
         // kafka_publish_message has to check those names itself.
         auto request = a.required<PublishMessageRequest>("request");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_publish_message(c.connections, c.app, cluster_id, request));
     } },
    { "kafka_write_file", [](CommandContext const&, CommandArguments& a) {
         auto path = a.required<std::string>("path");
         // The content may hold NUL bytes and keeps its full length, while a NUL in the path
         // rejects the call before anything is written.
         auto content = a.required<std::string>("content");
         OVREL_REJECT_UNREADABLE(a);
         return answer(commands::kafka_write_file(path, content));
     } },
} };

#undef OVREL_REJECT_UNREADABLE

// Null when the name is unknown. The shortest name is kafka_connect with 13 characters and the
// longest kafka_get_consumer_group_details with 32; a new command outside that range is not found
// until the bounds are widened. The returned pointer goes into the constant table and stays valid
// for the whole program.
CommandEntry const* find_command(std::string_view name)
{
    // Every command name is 13 to 32 characters long.
    if (name.size() < 13 || name.size() > 32)
        return nullptr;
    auto it = std::find_if(command_table.begin(), command_table.end(),
        [&](CommandEntry const& entry) { return entry.name == name; });
    return it == command_table.end() ? nullptr : &*it;
}

// Two workers per hardware thread, but at least 8: 2 threads give 8 workers, 16 give 32.
// hardware_concurrency() may return 0 when the count is not known, and then the minimum applies.
std::size_t worker_count()
{
    // Blocking librdkafka calls hold a worker for up to 10 s, so keep enough
    // workers that a few slow calls never stall the rest.
    return std::max<std::size_t>(8, 2 * std::thread::hardware_concurrency());
}

}

std::string command_not_found_text(std::string_view name)
{
    // The name comes from the caller, so it is cut before it is repeated in the answer.
    return "command " + cut_for_echo(name) + " not found";
}

bool is_command_name(std::string_view name)
{
    return find_command(name) != nullptr;
}

// Runs the command on the calling thread and returns its answer. The name is looked up again here,
// so a direct call without dispatch_command also gets an answer for an unknown name.
CommandAnswer run_command(CommandContext const& context, std::string_view name, Json const& args)
{
    auto const* entry = find_command(name);
    if (!entry)
        return reject_with_text(command_not_found_text(name));
    // Made anew for each call, so a rejection belongs to one call only and workers do not share
    // it.
    CommandArguments arguments(name, args);
    // An exception derived from std::exception becomes an INTERNAL_ERROR answer with its text, in
    // the same form as an error the command returns.
    try {
        return entry->run(context, arguments);
    } catch (std::exception const& error) {
        // A failing command never ends the process.
        return { false, to_compact_json(OvrelError::InternalError(error.what()).to_json()) };
    }
}

void request_stop_of_all_consumers(ConsumerRegistry& registry)
{
    // Does not wait for the registry: if another thread holds the mutex, this returns without
    // setting a flag. The blocking stop is left to the destructor of Backend.
    std::unique_lock lock(registry.mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // Only raises each consumer's flag and does not wait for its task to end, so the tasks may
    // still send events after this returns.
    for (auto& [id, consumer] : registry.manager.consumers)
        consumer.stop->store(true, std::memory_order_seq_cst);
}

// The sink moves into the app handle, which the commands receive through the context. The pool's
// threads are ready from here on but idle until dispatch_command posts to them.
Backend::Backend(std::shared_ptr<EventSink> sink)
    : m_context {
        .connections = KafkaMultiState { KafkaConnectionManager::create() },
        .consumers = ConsumerStateWrapper { consumer::new_consumer_state() },
        .app = AppHandle(std::move(sink)),
    }
    , m_pool(std::make_unique<asio::thread_pool>(worker_count()))
{
}

Backend::~Backend()
{
    // join() returns once the posted commands have finished. It comes first because they use
    // m_context and may still start a consumer; stopping the consumers earlier could miss one
    // started by the last command.
    m_pool->join();
    // Polling tasks send to the event sink, which may go with the backend.
    consumer::stop_all_and_wait(*m_context.consumers.registry, std::chrono::seconds(5));
}

std::unique_ptr<Backend> Backend::create(std::shared_ptr<EventSink> sink)
{
    return std::unique_ptr<Backend>(new Backend(std::move(sink)));
}

// False means the name is unknown and answer_channel will not be called, so the caller has to
// answer itself. On true the answer comes from a worker thread, perhaps before this returns, and
// answers can arrive in another order than their requests.
bool Backend::dispatch_command(std::string_view name, Json args, AnswerChannel answer_channel)
{
    auto const* entry = find_command(name);
    if (!entry)
        return false;
    {
        // Counted before the post. Otherwise a quick worker could decrement first, or wait_idle
        // could see 0 while a command is already queued.
        std::lock_guard lock(m_pending_mutex);
        ++m_pending;
    }
    // Captures entry->name and not the parameter: it views the constant table, while the caller's
    // string may be gone when the worker runs. The arguments and the channel are moved in for the
    // same reason. The raw this stays valid because the destructor joins the pool.
    asio::post(*m_pool, [this, name = entry->name, args = std::move(args), answer_channel = std::move(answer_channel)] {
        auto result = run_command(m_context, name, args);
        // The answer goes out before the count drops, so when wait_idle returns, the answers of
        // the commands it waited for have been handed over. The channel runs without the mutex
        // held, so it may itself dispatch another command.
        answer_channel(std::move(result));
        std::lock_guard lock(m_pending_mutex);
        if (--m_pending == 0)
            m_pending_done.notify_all();
    });
    return true;
}

void Backend::on_exit()
{
    // Only asks the consumers to stop; commands already posted still run and answer. Follow it
    // with wait_idle when their answers matter.
    request_stop_of_all_consumers(*m_context.consumers.registry);
}

void Backend::wait_idle()
{
    std::unique_lock lock(m_pending_mutex);
    // Returns at once when nothing is pending. The count is shared by all callers, so a command
    // dispatched during the wait prolongs it. Calling this from within a command would not return,
    // since that command is itself still counted.
    m_pending_done.wait(lock, [this] { return m_pending == 0; });
}

}
