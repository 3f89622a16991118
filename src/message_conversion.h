#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <librdkafka/rdkafka.h>

#include "types.h"

namespace ovrel::consumer {

// One header of a received message, borrowed from the message.
struct ReceivedHeader {
    std::string_view name;
    std::optional<std::string_view> value;
};

enum class ReceivedTimestampKind {
    NotAvailable,
    CreateTime,
    LogAppendTime,
};

// A borrowed view of one received message: what librdkafka delivers, in a
// shape tests can build without a broker.
struct ReceivedMessage {
    std::int32_t partition { 0 };
    std::int64_t offset { 0 };
    std::optional<std::string_view> key;
    std::optional<std::string_view> value;
    std::span<ReceivedHeader const> headers;
    std::int64_t timestamp_ms { -1 };
    ReceivedTimestampKind timestamp_kind { ReceivedTimestampKind::NotAvailable };
};

// Reads the view out of a librdkafka message. The header list is written into
// header_storage, which the caller reuses from message to message.
ReceivedMessage view_of(rd_kafka_message_t const&, std::vector<ReceivedHeader>& header_storage);

// The record the user interface receives; never fails.
KafkaMessage convert_message(ReceivedMessage const&, std::string_view topic);
KafkaMessage convert_message(rd_kafka_message_t const&, std::string_view topic);
MessageHeader convert_header(std::string_view name, std::optional<std::string_view> value);

// A text that grows without zero-filling, written through raw pointers:
// a writer makes room for an upper bound, writes, and commits where it ended.
class JsonText {
public:
    std::size_t size() const { return m_size; }
    std::string_view view() const { return { m_data.get(), m_size }; }
    void clear() { m_size = 0; }

    char* room(std::size_t count)
    {
        if (m_capacity - m_size < count)
            grow(count);
        return m_data.get() + m_size;
    }
    void commit(char const* end) { m_size = static_cast<std::size_t>(end - m_data.get()); }
    void append(std::string_view text)
    {
        if (text.empty())
            return;
        std::memcpy(room(text.size()), text.data(), text.size());
        m_size += text.size();
    }

private:
    void grow(std::size_t count);

    std::unique_ptr<char[]> m_data;
    std::size_t m_size { 0 };
    std::size_t m_capacity { 0 };
};

// Writes each message's JSON straight into a text, byte for byte what the
// KafkaMessage writer gives for convert_message's record, without building
// the record. One writer serves one thread: it keeps a JSON parser.
class MessageJsonWriter {
public:
    explicit MessageJsonWriter(std::string_view topic);
    ~MessageJsonWriter();
    MessageJsonWriter(MessageJsonWriter const&) = delete;
    MessageJsonWriter& operator=(MessageJsonWriter const&) = delete;

    void append(JsonText& out, ReceivedMessage const&);

private:
    struct State;
    char* write_timestamp_of(char* out, ReceivedMessage const&);

    std::string m_prefix;
    std::unique_ptr<State> m_state;
};

// ---- The rules behind the conversion, exposed for tests -----------------------

inline constexpr std::size_t value_limit = 10 * 1024;

bool is_valid_utf8(std::string_view);
// The length of the Unicode white space (the White_Space property) that opens
// a valid UTF-8 text.
std::size_t leading_white_space(std::string_view utf8_text);
// Whether a text is shown as "json": it begins with "{" or "[" after Unicode
// white space, and the whole of it is one JSON value.
bool looks_like_json(std::string_view utf8_text);
std::string base64_encode(std::string_view bytes);
// Invalid sequences become U+FFFD, so a header name always reads as text.
std::string replace_invalid_utf8(std::string_view);
// Appends s as a JSON string, quotes included; s must be valid UTF-8.
void append_json_string(std::string& out, std::string_view s);

}
