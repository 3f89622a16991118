// The direct batch writer must give, byte for byte, the JSON of the record
// that convert_message builds, for any message and for any run of messages
// through one writer (it keeps state from message to message).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "message_conversion.h"

namespace {

using ovrel::consumer::ReceivedHeader;
using ovrel::consumer::ReceivedMessage;
using ovrel::consumer::ReceivedTimestampKind;

// The bytes a message borrows; they live until the message is written.
struct MessageBytes {
    std::optional<std::string> key;
    std::optional<std::string> value;
    std::vector<std::string> header_names;
    std::vector<std::optional<std::string>> header_values;
    std::vector<ReceivedHeader> headers;
};

std::optional<std::string> maybe_bytes(FuzzedDataProvider& input, std::size_t max_length)
{
    if (!input.ConsumeBool())
        return std::nullopt;
    return input.ConsumeRandomLengthString(max_length);
}

// Repeating a short value lets a small input reach the values that are cut.
std::string repeated(std::string const& piece, unsigned times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (unsigned i = 0; i < times; ++i)
        out += piece;
    return out;
}

ReceivedMessage next_message(FuzzedDataProvider& input, MessageBytes& bytes)
{
    ReceivedMessage message;
    message.partition = input.ConsumeIntegral<std::int32_t>();
    message.offset = input.ConsumeIntegral<std::int64_t>();
    message.timestamp_ms = input.ConsumeIntegral<std::int64_t>();
    message.timestamp_kind = input.PickValueInArray(
        { ReceivedTimestampKind::NotAvailable, ReceivedTimestampKind::CreateTime, ReceivedTimestampKind::LogAppendTime });
    auto header_count = input.ConsumeIntegralInRange<std::size_t>(0, 6);
    auto value_repeats = input.ConsumeIntegralInRange<unsigned>(1, 64);

    bytes.key = maybe_bytes(input, 512);
    bytes.value = maybe_bytes(input, 1024);
    if (bytes.value)
        bytes.value = repeated(*bytes.value, value_repeats);
    for (std::size_t i = 0; i < header_count; ++i) {
        bytes.header_names.push_back(input.ConsumeRandomLengthString(64));
        bytes.header_values.push_back(maybe_bytes(input, 256));
    }
    for (std::size_t i = 0; i < header_count; ++i)
        bytes.headers.push_back({ bytes.header_names[i], bytes.header_values[i] });

    message.key = bytes.key;
    message.value = bytes.value;
    message.headers = bytes.headers;
    return message;
}

// A message without a time of its own is stamped with the clock, which may
// tick between the two writes; that one field is left out of the comparison.
bool stamped_with_the_clock(ReceivedMessage const& message)
{
    return message.timestamp_kind == ReceivedTimestampKind::NotAvailable || message.timestamp_ms == -1;
}

std::string without_timestamp(std::string_view json)
{
    static constexpr std::string_view field = "\"timestamp\":\"";
    std::string text(json);
    auto start = text.find(field);
    if (start == std::string::npos)
        return text;
    start += field.size();
    auto end = text.find('"', start);
    return text.replace(start, end - start, "");
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // Kafka topic names are ASCII letters, digits, '.', '_' and '-'.
    static constexpr char topic_characters[] = "abcXYZ019._-";
    std::string topic;
    for (auto length = input.ConsumeIntegralInRange<int>(1, 12); length > 0; --length)
        topic += topic_characters[input.ConsumeIntegralInRange<std::size_t>(0, sizeof topic_characters - 2)];

    ovrel::consumer::MessageJsonWriter writer(topic);
    ovrel::consumer::JsonText batch;
    for (int count = 0; count < 8 && input.remaining_bytes() > 0; ++count) {
        MessageBytes bytes;
        auto message = next_message(input, bytes);
        auto start = batch.size();
        writer.append(batch, message);
        std::string direct(batch.view().substr(start));
        auto record = ovrel::to_compact_json(ovrel::OrderedJson(ovrel::consumer::convert_message(message, topic)));
        if (stamped_with_the_clock(message)) {
            direct = without_timestamp(direct);
            record = without_timestamp(record);
        }
        if (direct != record)
            ovrel::fuzz::fail("the direct writer and the record writer differ",
                "direct: " + direct + "\nrecord: " + record);
    }
    return 0;
}
