#include "consumer.h"

#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <thread>

#include "activity_log.h"
#include "kafka_handles.h"
#include "message_conversion.h"
#include "time_text.h"

namespace ovrel {

void PollingTaskCount::started()
{
    std::lock_guard lock(m_mutex);
    ++m_running;
}

void PollingTaskCount::ended()
{
    std::lock_guard lock(m_mutex);
    if (--m_running == 0)
        m_none_left.notify_all();
}

bool PollingTaskCount::wait_until_none(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_none_left.wait_for(lock, timeout, [this] { return m_running == 0; });
}

namespace consumer {

namespace {

std::string quoted_topic(std::string_view topic)
{
    return "Topic '" + std::string(topic) + "'";
}

std::string topic_error_text(std::string_view topic, rd_kafka_resp_err_t error)
{
    switch (error) {
    case RD_KAFKA_RESP_ERR_UNKNOWN_TOPIC_OR_PART:
        return quoted_topic(topic) + ": topic does not exist";
    case RD_KAFKA_RESP_ERR_TOPIC_AUTHORIZATION_FAILED:
        return quoted_topic(topic) + ": not authorized to access topic";
    case RD_KAFKA_RESP_ERR_TOPIC_EXCEPTION:
        return quoted_topic(topic) + ": invalid topic name";
    default:
        return quoted_topic(topic) + ": RD_KAFKA_RESP_ERR_" + rd_kafka_err2name(error);
    }
}

std::string id_list_text(std::vector<std::int32_t> const& ids)
{
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(ids[i]);
    }
    return text + "]";
}

bool is_blank(std::string_view text)
{
    return leading_white_space(text) == text.size();
}

std::string group_of(std::string const& consumer_id, std::optional<std::string> const& group_id)
{
    return group_id && !is_blank(*group_id) ? *group_id : "ovrel-" + consumer_id;
}

ClientConfig consumer_config(ClientConfig config, std::string const& group)
{
    connection::set_property(config, "group.id", group);
    connection::set_property(config, "enable.auto.commit", "false");
    connection::set_property(config, "auto.offset.reset", "earliest");
    // librdkafka stops fetching for a second once its queue holds enough
    // messages; a consumer that converts more slowly than it fetches then
    // runs dry for most of that second. A short pause keeps it fed.
    connection::set_property(config, "fetch.queue.backoff.ms", "10");
    // What librdkafka fetches ahead waits in this process until the page
    // takes it, at the page's pace. Its default, 64 MB, is all of many a
    // topic read from the start, held for nothing: an eighth of it keeps the
    // fastest page fed (a tab reading from the start takes no more than
    // 60 MB a second) while a fetch makes a round trip to a distant broker.
    connection::set_property(config, "queued.max.messages.kbytes", "8192");
    return config;
}

OvrelError consumer_error(std::string message)
{
    return OvrelError::ConsumerError(std::move(message));
}

Result<void> set_offset(rd_kafka_topic_partition_list_t* assignment, std::string const& topic,
    std::int32_t partition, std::int64_t offset)
{
    auto error = rd_kafka_topic_partition_list_set_offset(assignment, topic.c_str(), partition, offset);
    if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
        return consumer_error(std::string("Failed to set offset: ") + rd_kafka_err2str(error));
    return {};
}

Result<void> apply_start_position(rd_kafka_t* client, rd_kafka_topic_partition_list_t* assignment,
    std::string const& topic, std::vector<std::int32_t> const& assigned, ConsumeStartPosition const& start_from)
{
    if (std::holds_alternative<StartBeginning>(start_from) || std::holds_alternative<StartEnd>(start_from)) {
        auto logical = std::holds_alternative<StartBeginning>(start_from) ? RD_KAFKA_OFFSET_BEGINNING : RD_KAFKA_OFFSET_END;
        for (auto partition : assigned)
            TRY(set_offset(assignment, topic, partition, logical));
        return {};
    }
    if (auto const* offset = std::get_if<StartOffset>(&start_from))
        return set_offset(assignment, topic, offset->partition, offset->offset);

    auto const& timestamp = std::get<StartTimestamp>(start_from).timestamp;
    auto milliseconds = parse_rfc3339_milliseconds(timestamp);
    if (!milliseconds)
        return consumer_error("Invalid timestamp '" + timestamp + "': " + milliseconds.error());
    // Kafka reads negative times as requests for the log's ends, so a time
    // before 1970 asks for everything from the first message.
    std::int64_t time = std::max<std::int64_t>(0, milliseconds.value());
    if (assigned.empty())
        return {};
    PartitionList times(rd_kafka_topic_partition_list_new(static_cast<int>(assigned.size())));
    for (auto partition : assigned)
        rd_kafka_topic_partition_list_add(times.get(), topic.c_str(), partition)->offset = time;
    auto error = rd_kafka_offsets_for_times(client, times.get(), static_cast<int>(offsets_for_times_timeout.count()));
    if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
        return consumer_error(std::string("Failed to resolve timestamp to offsets: ") + rd_kafka_err2str(error));
    for (int i = 0; i < times->cnt; ++i) {
        auto const& answer = times->elems[i];
        if (topic != answer.topic)
            continue;
        // No message at or after the time: start at the end.
        std::int64_t offset = answer.offset < 0 ? RD_KAFKA_OFFSET_END : answer.offset;
        TRY(set_offset(assignment, topic, answer.partition, offset));
    }
    return {};
}

// ---- Polling task -----------------------------------------------------------------

// The batch as the text of its event: messages are written into it as they
// come; sending copies the text out and keeps the room for the next batch.
class BatchText {
public:
    BatchText(std::string const& consumer_id, std::string_view topic, SharedFlag stop)
        : m_writer(topic)
        , m_stop(std::move(stop))
    {
        std::string prefix = "{\"consumerId\":";
        append_json_string(prefix, consumer_id);
        prefix += ",\"messages\":[";
        m_prefix_size = prefix.size();
        m_text.append(prefix);
    }

    void append(ReceivedMessage const& message)
    {
        if (m_count > 0)
            m_text.append(",");
        m_writer.append(m_text, message);
        ++m_count;
    }

    std::size_t size() const { return m_count; }

    // Sends "kafka-messages-batch" when the batch holds messages, waiting
    // while the sink is full: the task then takes nothing more from
    // librdkafka. A stopping task sends its last batch at once.
    void flush(AppHandle const& app)
    {
        if (m_count == 0)
            return;
        std::string payload;
        payload.reserve(m_text.size() + 32);
        payload.append(m_text.view());
        payload += "],\"batchSize\":";
        payload += std::to_string(m_count);
        payload.push_back('}');
        app.emit_when_room(batch_event_name, std::move(payload), *m_stop);
        m_text.commit(m_text.view().data() + m_prefix_size);
        m_count = 0;
    }

private:
    MessageJsonWriter m_writer;
    SharedFlag m_stop;
    JsonText m_text;
    std::size_t m_prefix_size { 0 };
    std::size_t m_count { 0 };
};

using OwnedMessage = KafkaHandle<rd_kafka_message_t, rd_kafka_message_destroy>;

// Messages librdkafka handed over in one call and not yet handled.
class FetchedMessages {
public:
    ~FetchedMessages() { clear(); }

    bool empty() const { return m_next == m_count; }

    // Waits up to the time-out for the first message, then takes what else
    // is ready, up to a batch; false when librdkafka refused the call.
    bool fetch(rd_kafka_t* consumer, rd_kafka_queue_t* queue, std::chrono::milliseconds timeout)
    {
        clear();
        if (!take_ready(queue, 0))
            return false;
        if (m_count == 0) {
            rd_kafka_message_t* first = rd_kafka_consumer_poll(consumer, static_cast<int>(timeout.count()));
            if (!first)
                return true;
            m_messages[0] = first;
            m_count = 1;
            return take_ready(queue, 1);
        }
        return true;
    }

    OwnedMessage take() { return OwnedMessage(m_messages[m_next++]); }

    void clear()
    {
        while (!empty())
            take().reset();
        m_next = m_count = 0;
    }

private:
    // Appends the messages that are ready at once, never waiting.
    bool take_ready(rd_kafka_queue_t* queue, std::size_t from)
    {
        auto count = rd_kafka_consume_batch_queue(queue, 0, m_messages.data() + from, m_messages.size() - from);
        if (count < 0)
            return false;
        m_count = from + static_cast<std::size_t>(count);
        return true;
    }

    std::array<rd_kafka_message_t*, batch_capacity> m_messages {};
    std::size_t m_count { 0 };
    std::size_t m_next { 0 };
};

struct PollingTask {
    AppHandle app;
    std::string consumer_id;
    std::string cluster_id;
    std::string topic;
    KafkaClient consumer;
    SharedFlag paused;
    SharedFlag stop;
    std::uint64_t buffer_limit { 0 };
    std::shared_ptr<ConsumerRegistry> registry;
    std::string group_id;
    bool reads_committed_offsets { false };
};

std::string buffer_full_payload(std::string const& consumer_id, std::uint64_t count, std::uint64_t limit)
{
    std::string payload = "{\"consumerId\":";
    append_json_string(payload, consumer_id);
    payload += ",\"messageCount\":" + std::to_string(count);
    payload += ",\"bufferLimit\":" + std::to_string(limit) + "}";
    return payload;
}

using SteadyClock = std::chrono::steady_clock;

// A 100 ms interval counted from its start whose missed ticks are skipped;
// its first tick is due at once.
class Ticker {
public:
    Ticker()
        : m_start(SteadyClock::now())
        , m_next(m_start)
    {
    }

    bool due(SteadyClock::time_point now) const { return now >= m_next; }

    void take(SteadyClock::time_point now)
    {
        auto periods = (now - m_start) / tick_period + 1;
        m_next = m_start + periods * tick_period;
    }

    std::chrono::milliseconds until_next(SteadyClock::time_point now) const
    {
        if (now >= m_next)
            return std::chrono::milliseconds(0);
        return std::chrono::ceil<std::chrono::milliseconds>(m_next - now);
    }

private:
    SteadyClock::time_point m_start;
    SteadyClock::time_point m_next;
};

// While every broker of the cluster is unreachable librdkafka keeps trying
// by itself and may say so on every round; the user hears once when the
// outage begins and once when messages flow again.
class BrokerOutage {
public:
    void all_brokers_down(PollingTask const& task, SteadyClock::time_point consumer_started)
    {
        if (m_ongoing)
            return;
        m_ongoing = true;
        m_began = SteadyClock::now();
        activity_log::log_api_notice(task.app, "warning", "consume", "interrupted", task.cluster_id,
            "Every broker of the cluster is unreachable; the consumer keeps trying", m_began - consumer_started);
    }

    void message_received(PollingTask const& task)
    {
        if (!m_ongoing)
            return;
        m_ongoing = false;
        activity_log::log_api_notice(task.app, "info", "consume", "resumed", task.cluster_id,
            "Messages are flowing again", SteadyClock::now() - m_began);
    }

private:
    bool m_ongoing { false };
    SteadyClock::time_point m_began {};
};

// A refusal by the brokers' authorizer stays whatever librdkafka retries, so
// it ends the consumer. A refused group matters only to a consumer that
// starts a partition at the group's committed offset; the others never need
// the group.
std::optional<OvrelError> refusal_of(rd_kafka_message_t const& message, PollingTask const& task)
{
    auto reason = [&] { return std::string(" (") + rd_kafka_message_errstr(&message) + ")"; };
    switch (message.err) {
    case RD_KAFKA_RESP_ERR_TOPIC_AUTHORIZATION_FAILED:
        return OvrelError::AuthError("Topic authorization failed: not allowed to read topic '" + task.topic + "'" + reason());
    case RD_KAFKA_RESP_ERR_GROUP_AUTHORIZATION_FAILED:
        if (!task.reads_committed_offsets)
            return std::nullopt;
        return OvrelError::AuthError(
            "Group authorization failed: not allowed to use consumer group '" + task.group_id + "'" + reason());
    default:
        return std::nullopt;
    }
}

std::string error_payload(std::string const& consumer_id, OvrelError const& error)
{
    std::string payload = "{\"consumerId\":";
    append_json_string(payload, consumer_id);
    payload += ",\"error\":" + error.to_json().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return payload + "}";
}

// The user hears of an end by error twice: the consumer's own tab through
// the error event, the activity log through its entry.
void end_with_error(PollingTask const& task, OvrelError const& error, SteadyClock::time_point consumer_started)
{
    task.app.emit(error_event_name, error_payload(task.consumer_id, error));
    activity_log::log_api_error(task.app, "consume", task.cluster_id, error.message(), SteadyClock::now() - consumer_started);
}

void consume_loop(PollingTask task)
{
    pthread_setname_np(pthread_self(), "ovrel-consume");
    auto const started = SteadyClock::now();
    {
        KafkaQueue queue(rd_kafka_queue_get_consumer(task.consumer.get()));
        BatchText batch(task.consumer_id, task.topic, task.stop);
        FetchedMessages fetched;
        std::vector<ReceivedHeader> header_storage;
        std::uint64_t count = 0;
        Ticker ticker;
        BrokerOutage outage;

        while (true) {
            if (task.stop->load()) {
                batch.flush(task.app);
                break;
            }
            if (task.paused->load()) {
                batch.flush(task.app);
                std::this_thread::sleep_for(tick_period);
                if (!task.paused->load())
                    count = 0;
                continue;
            }
            // Fetched messages go first; the tick gets its turn as soon as
            // they are handled, at most a batch later.
            if (fetched.empty()) {
                auto now = SteadyClock::now();
                if (ticker.due(now)) {
                    ticker.take(now);
                    batch.flush(task.app);
                    continue;
                }
                if (!queue || !fetched.fetch(task.consumer.get(), queue.get(), ticker.until_next(now))) {
                    batch.flush(task.app);
                    end_with_error(task, consumer_error("Failed to receive messages"), started);
                    break;
                }
                if (connection::take_all_brokers_down(task.consumer.get()))
                    outage.all_brokers_down(task, started);
                continue;
            }
            auto message = fetched.take();
            if (message->err != RD_KAFKA_RESP_ERR_NO_ERROR) {
                auto ending = message->err == RD_KAFKA_RESP_ERR__FATAL
                    ? std::optional(consumer_error(rd_kafka_message_errstr(message.get())))
                    : refusal_of(*message, task);
                // librdkafka retries everything else itself.
                if (!ending)
                    continue;
                batch.flush(task.app);
                end_with_error(task, *ending, started);
                break;
            }
            outage.message_received(task);
            batch.append(view_of(*message, header_storage));
            message.reset();
            ++count;
            if (batch.size() >= batch_capacity)
                batch.flush(task.app);
            if (count >= task.buffer_limit) {
                batch.flush(task.app);
                task.paused->store(true);
                task.app.emit(buffer_full_event_name, buffer_full_payload(task.consumer_id, count, task.buffer_limit));
            }
        }
        // Messages and the queue go before the client, which librdkafka requires.
    }
    {
        std::lock_guard lock(task.registry->mutex);
        task.registry->manager.consumers.erase(task.consumer_id);
    }
    auto registry = std::move(task.registry);
    task = PollingTask {};
    // What the consumer fetched ahead (up to the queue limit its
    // configuration sets) and the batches built from it are freed by now, but the
    // allocator keeps freed memory in its arenas for reuse; a stopped
    // consumer gives it back to the system.
    malloc_trim(0);
    registry->polling_tasks.ended();
}

// ---- Registry lookups -----------------------------------------------------------------

std::string ownership_text(std::string const& consumer_id, std::string const& cluster_id)
{
    return "Consumer " + consumer_id + " does not belong to cluster " + cluster_id;
}

Result<void> set_paused(ConsumerRegistry& registry, std::string const& cluster_id, std::string const& consumer_id,
    bool paused)
{
    std::lock_guard lock(registry.mutex);
    auto it = registry.manager.consumers.find(consumer_id);
    if (it == registry.manager.consumers.end())
        return consumer_error("Consumer " + consumer_id + " not found");
    if (it->second.cluster_id != cluster_id)
        return consumer_error(ownership_text(consumer_id, cluster_id));
    it->second.paused->store(paused);
    return {};
}

}

// ---- Public operations ----------------------------------------------------------------------

std::shared_ptr<ConsumerRegistry> new_consumer_state()
{
    return std::make_shared<ConsumerRegistry>();
}

Result<void, std::string> validate_topic_name(std::string_view name)
{
    if (name.empty())
        return std::string("Topic name cannot be empty");
    if (name.size() > 249)
        return "Topic name exceeds maximum length of 249 characters (got " + std::to_string(name.size()) + ")";
    if (name == "." || name == "..")
        return "'" + std::string(name) + "' is a reserved topic name";
    std::size_t position = 0;
    for (std::size_t i = 0; i < name.size(); ++position) {
        auto c = static_cast<unsigned char>(name[i]);
        std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        length = std::min(length, name.size() - i);
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '_' || c == '-';
        if (!allowed)
            return "Topic name contains invalid character '" + std::string(name.substr(i, length)) + "' at position "
                + std::to_string(position) + ". Only alphanumeric characters, '.', '_', and '-' are allowed.";
        i += length;
    }
    return {};
}

Result<std::string> start_consuming(ConsumerRegistry& registry, ClientConfig config, StartRequest const& request)
{
    auto const& topic = request.topic;
    auto valid = validate_topic_name(topic);
    if (!valid)
        return consumer_error(valid.error());

    std::string consumer_id = random_uuid_v4();
    std::string group = group_of(consumer_id, request.group_id);
    auto client = connection::create_client(ClientKind::Consumer, consumer_config(std::move(config), group));
    if (!client)
        return consumer_error("Failed to create consumer: " + client.error());
    rd_kafka_t* handle = client->get();
    // Consumer errors and other events arrive with the messages, where the
    // polling task reads them; client-wide errors go to the error callback.
    rd_kafka_poll_set_consumer(handle);

    PartitionList assignment(rd_kafka_topic_partition_list_new(0));

    rd_kafka_metadata_t const* raw_metadata = nullptr;
    {
        KafkaTopic topic_handle(rd_kafka_topic_new(handle, topic.c_str(), nullptr));
        if (!topic_handle)
            return consumer_error(std::string("Failed to fetch metadata: ") + rd_kafka_err2str(rd_kafka_last_error()));
        auto error = rd_kafka_metadata(handle, 0, topic_handle.get(), &raw_metadata, static_cast<int>(metadata_timeout.count()));
        if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
            return consumer_error(std::string("Failed to fetch metadata: ") + rd_kafka_err2str(error));
    }
    connection::Metadata metadata(raw_metadata);

    rd_kafka_metadata_topic_t const* topic_metadata = nullptr;
    for (int i = 0; i < metadata->topic_cnt; ++i) {
        if (topic == metadata->topics[i].topic) {
            topic_metadata = &metadata->topics[i];
            break;
        }
    }
    if (!topic_metadata)
        return consumer_error(quoted_topic(topic) + " not found");
    if (topic_metadata->err == RD_KAFKA_RESP_ERR_TOPIC_AUTHORIZATION_FAILED)
        return OvrelError::AuthError(topic_error_text(topic, topic_metadata->err));
    if (topic_metadata->err != RD_KAFKA_RESP_ERR_NO_ERROR)
        return consumer_error(topic_error_text(topic, topic_metadata->err));
    if (topic_metadata->partition_cnt == 0)
        return consumer_error(quoted_topic(topic) + " has no partitions");

    std::vector<std::int32_t> available;
    for (int i = 0; i < topic_metadata->partition_cnt; ++i)
        available.push_back(topic_metadata->partitions[i].id);
    if (request.partitions) {
        for (auto partition : *request.partitions) {
            if (std::find(available.begin(), available.end(), partition) == available.end())
                return consumer_error("Partition " + std::to_string(partition) + " does not exist in topic '" + topic
                    + "'. Available: " + id_list_text(available));
            rd_kafka_topic_partition_list_add(assignment.get(), topic.c_str(), partition);
        }
    } else {
        for (auto partition : available)
            rd_kafka_topic_partition_list_add(assignment.get(), topic.c_str(), partition);
    }
    metadata.reset();

    std::vector<std::int32_t> assigned;
    for (int i = 0; i < assignment->cnt; ++i) {
        if (topic == assignment->elems[i].topic)
            assigned.push_back(assignment->elems[i].partition);
    }
    TRY(apply_start_position(handle, assignment.get(), topic, assigned, request.start_from));

    auto error = rd_kafka_assign(handle, assignment.get());
    if (error != RD_KAFKA_RESP_ERR_NO_ERROR)
        return consumer_error(std::string("Failed to assign partitions: ") + rd_kafka_err2str(error));
    bool reads_committed_offsets = false;
    for (int i = 0; i < assignment->cnt; ++i)
        reads_committed_offsets |= assignment->elems[i].offset == RD_KAFKA_OFFSET_INVALID;

    ActiveConsumer entry {
        .id = consumer_id,
        .cluster_id = request.cluster_id,
        .topic = topic,
        .consumer = std::move(client).value(),
        .buffer_limit = request.buffer_limit,
        .group_id = std::move(group),
        .reads_committed_offsets = reads_committed_offsets,
    };
    std::lock_guard lock(registry.mutex);
    registry.manager.consumers.emplace(consumer_id, std::move(entry));
    return consumer_id;
}

Result<void> start_polling_task(std::shared_ptr<ConsumerRegistry> const& registry, AppHandle const& app,
    std::string const& consumer_id)
{
    PollingTask task;
    {
        std::lock_guard lock(registry->mutex);
        auto it = registry->manager.consumers.find(consumer_id);
        if (it == registry->manager.consumers.end())
            return OvrelError::InternalError("Consumer not found after creation");
        auto const& entry = it->second;
        task = PollingTask {
            .app = app,
            .consumer_id = consumer_id,
            .cluster_id = entry.cluster_id,
            .topic = entry.topic,
            .consumer = entry.consumer,
            .paused = entry.paused,
            .stop = entry.stop.shared(),
            .buffer_limit = entry.buffer_limit,
            .registry = registry,
            .group_id = entry.group_id,
            .reads_committed_offsets = entry.reads_committed_offsets,
        };
        registry->polling_tasks.started();
    }
    try {
        std::thread(consume_loop, std::move(task)).detach();
    } catch (std::system_error const& error) {
        registry->polling_tasks.ended();
        std::lock_guard lock(registry->mutex);
        registry->manager.consumers.erase(consumer_id);
        return OvrelError::InternalError(std::string("Failed to start the polling task: ") + error.what());
    }
    return {};
}

Result<void> stop_consuming(ConsumerRegistry& registry, std::string const& cluster_id, std::string const& consumer_id)
{
    {
        std::lock_guard lock(registry.mutex);
        auto it = registry.manager.consumers.find(consumer_id);
        // Stopping a consumer that is already gone is no error.
        if (it == registry.manager.consumers.end())
            return {};
        if (it->second.cluster_id != cluster_id)
            return consumer_error(ownership_text(consumer_id, cluster_id));
        it->second.stop->store(true);
    }
    std::this_thread::sleep_for(stop_wait);
    std::lock_guard lock(registry.mutex);
    registry.manager.consumers.erase(consumer_id);
    return {};
}

Result<void> pause_consuming(ConsumerRegistry& registry, std::string const& cluster_id, std::string const& consumer_id)
{
    return set_paused(registry, cluster_id, consumer_id, true);
}

Result<void> resume_consuming(ConsumerRegistry& registry, std::string const& cluster_id, std::string const& consumer_id)
{
    return set_paused(registry, cluster_id, consumer_id, false);
}

void stop_all_for_cluster(ConsumerRegistry& registry, std::string_view cluster_id)
{
    {
        std::lock_guard lock(registry.mutex);
        for (auto& [id, entry] : registry.manager.consumers) {
            if (entry.cluster_id == cluster_id)
                entry.stop->store(true);
        }
    }
    std::this_thread::sleep_for(stop_wait);
    // An entry started during the wait is removed too; removal stops its task.
    std::lock_guard lock(registry.mutex);
    std::erase_if(registry.manager.consumers, [&](auto const& item) { return item.second.cluster_id == cluster_id; });
}

bool stop_all_and_wait(ConsumerRegistry& registry, std::chrono::milliseconds timeout)
{
    {
        std::lock_guard lock(registry.mutex);
        for (auto& [id, entry] : registry.manager.consumers)
            entry.stop->store(true);
    }
    return registry.polling_tasks.wait_until_none(timeout);
}

}

}
