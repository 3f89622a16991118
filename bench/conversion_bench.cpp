// The per-message conversion alone: the direct JSON writer the polling task
// uses, the record it must equal, and the record written by the general
// JSON writer, for the kinds of value a topic carries.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "message_conversion.h"

namespace {

using ovrel::consumer::ReceivedHeader;
using ovrel::consumer::ReceivedMessage;
using ovrel::consumer::ReceivedTimestampKind;

// Times three ways of turning a received message into output, on the same four samples. sample_of
// builds a value by kind, and Sample::view lays it out as a message with a fixed partition, offset
// and timestamp. Each benchmark does both before its timed loop, so only the conversion is
// measured. The registrations at the end pair every benchmark with every kind, which lets the rows
// be compared kind by kind.
struct Sample {
    std::string key;
    std::string value;
    std::vector<ReceivedHeader> headers;

    ReceivedMessage view() const
    {
        ReceivedMessage message;
        message.partition = 3;
        message.offset = 123'456'789;
        message.key = key;
        message.value = value;
        message.headers = headers;
        message.timestamp_ms = 1'700'000'000'123;
        message.timestamp_kind = ReceivedTimestampKind::CreateTime;
        return message;
    }
};

std::string json_value(std::size_t size)
{
    std::string value = R"({"orderId":"ord-20240611-000123","customer":{"id":48213,"name":"Zoë Fischer","tier":"gold"},)"
                        R"("items":[{"sku":"A-1","qty":2,"price":19.99},{"sku":"B-7","qty":1,"price":5.5}],"note":")";
    // Leaves two bytes for the closing quote and brace: for 200 the loop stops at 198 and the
    // result is exactly 200 bytes. A size below the fixed part comes out longer than asked.
    while (value.size() + 2 < size)
        value += "x";
    return value + "\"}";
}

std::string text_value(std::size_t size)
{
    std::string value;
    char const* words[] = { "payment ", "accepted ", "for ", "order ", "café ", "42 ", "\"quoted\" ", "tab\t" };
    for (std::size_t i = 0; value.size() < size; ++i)
        value += words[i % std::size(words)];
    // The cut counts bytes. One round of the words is 49 bytes, so 200 gives four rounds (196) and
    // "paym". A size ending inside the two-byte é, such as 227, would leave invalid UTF-8.
    return value.substr(0, size);
}

std::string binary_value(std::size_t size)
{
    std::mt19937 random(7);
    std::string value(size, '\0');
    // The top bit puts every byte in 0x80 to 0xFF, so no ASCII appears and the value is almost
    // certainly not valid UTF-8. The fixed seed repeats the same bytes in every run.
    for (auto& byte : value)
        byte = static_cast<char>(random() | 0x80);
    return value;
}

Sample sample_of(std::string const& kind)
{
    Sample sample { .key = "user-48213", .value = {}, .headers = {} };
    // A kind matching none of the three names, such as json_10KiB, gets the 10 KiB JSON value.
    if (kind == "json")
        sample.value = json_value(200);
    else if (kind == "text")
        sample.value = text_value(200);
    else if (kind == "binary")
        sample.value = binary_value(200);
    else
        sample.value = json_value(10 * 1024);
    return sample;
}

void direct_writer(benchmark::State& state, std::string const& kind)
{
    Sample sample = sample_of(kind);
    ReceivedMessage message = sample.view();
    ovrel::consumer::MessageJsonWriter writer("orders.events");
    ovrel::consumer::JsonText out;
    for (auto _ : state) {
        // Writer and buffer serve all iterations; the clear keeps each pass to one message's text.
        out.clear();
        writer.append(out, message);
        benchmark::DoNotOptimize(out.view().data());
    }
    state.SetItemsProcessed(state.iterations());
    // Counts the value's bytes alone, not the key or the output, so the three benchmarks' rates
    // share one base.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sample.value.size()));
}

void record(benchmark::State& state, std::string const& kind)
{
    Sample sample = sample_of(kind);
    ReceivedMessage message = sample.view();
    for (auto _ : state) {
        auto converted = ovrel::consumer::convert_message(message, "orders.events");
        benchmark::DoNotOptimize(converted.value.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sample.value.size()));
}

void record_then_general_writer(benchmark::State& state, std::string const& kind)
{
    Sample sample = sample_of(kind);
    ReceivedMessage message = sample.view();
    for (auto _ : state) {
        // Does the same conversion as record and then serialises it, so the difference between the
        // two rows is the cost of the general writer.
        auto text = ovrel::to_compact_json(ovrel::OrderedJson(ovrel::consumer::convert_message(message, "orders.events")));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sample.value.size()));
}

}

// The second argument only names the row; the string is what sample_of reads, so keep the two in
// step.
BENCHMARK_CAPTURE(direct_writer, json, std::string("json"));
BENCHMARK_CAPTURE(direct_writer, text, std::string("text"));
BENCHMARK_CAPTURE(direct_writer, binary, std::string("binary"));
BENCHMARK_CAPTURE(direct_writer, json_10KiB, std::string("json_10KiB"));
BENCHMARK_CAPTURE(record, json, std::string("json"));
BENCHMARK_CAPTURE(record, text, std::string("text"));
BENCHMARK_CAPTURE(record, binary, std::string("binary"));
BENCHMARK_CAPTURE(record, json_10KiB, std::string("json_10KiB"));
BENCHMARK_CAPTURE(record_then_general_writer, json, std::string("json"));
BENCHMARK_CAPTURE(record_then_general_writer, text, std::string("text"));
BENCHMARK_CAPTURE(record_then_general_writer, binary, std::string("binary"));
BENCHMARK_CAPTURE(record_then_general_writer, json_10KiB, std::string("json_10KiB"));
