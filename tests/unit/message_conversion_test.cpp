/*
 * Tests how a received Kafka message becomes the record shown to the user: text or base64, JSON
 * detection, cutting of long values, headers and timestamps. A test describes its input as a
 * MessageCase; `build` turns that into the borrowed view and `convert` runs the conversion for the
 * topic "orders". The same record can be written in two ways, through `convert_message` and the
 * JSON library or directly by MessageJsonWriter, and the later tests hold both to the same bytes.
 * A change to the record's form therefore has to be made on both paths.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "message_conversion.h"
#include "time_text.h"

using namespace std::string_literals;
using ovrel::KafkaMessage;
using ovrel::MessageFormat;
using ovrel::TimestampType;
using ovrel::consumer::ReceivedHeader;
using ovrel::consumer::ReceivedMessage;
using ovrel::consumer::ReceivedTimestampKind;

namespace {

constexpr std::int64_t ten_thousand_years_ms = 10'000LL * 36524250LL * 864; // 10,000 Gregorian years

// A received message as a test writes it: owned bytes, turned into the
// borrowed view the conversion takes.
struct MessageCase {
    // Each field has a default, so a case names just what it tests. Designated initialisers must
    // keep the order of declaration.
    char const* name {};
    // Unset means that the message has no key, which differs from an empty one; the same holds for
    // the value and for header values.
    std::optional<std::string> key {};
    std::optional<std::string> value {};
    std::vector<std::pair<std::string, std::optional<std::string>>> headers {};
    std::int64_t timestamp_ms { 1'700'000'000'123 };
    ReceivedTimestampKind kind { ReceivedTimestampKind::CreateTime };
};

// Keeps the header array together with the view that points into it. Moving the vector leaves its
// elements in place, so the view stays valid on return; a copy would still point into the
// original. The texts belong to the MessageCase, which must outlive this object.
struct BuiltMessage {
    std::vector<ReceivedHeader> headers;
    ReceivedMessage view;
};

BuiltMessage build(MessageCase const& c, std::int32_t partition = 3, std::int64_t offset = 42)
{
    BuiltMessage built;
    for (auto const& [name, value] : c.headers)
        built.headers.push_back({ name, value ? std::optional<std::string_view>(*value) : std::nullopt });
    built.view.partition = partition;
    built.view.offset = offset;
    if (c.key)
        built.view.key = *c.key;
    if (c.value)
        built.view.value = *c.value;
    // Set after the loop, since the vector may move its elements while it grows.
    built.view.headers = built.headers;
    built.view.timestamp_ms = c.timestamp_ms;
    built.view.timestamp_kind = c.kind;
    return built;
}

// The built message lives until the conversion has returned, and the result owns what it holds, so
// a temporary MessageCase is fine as the argument.
KafkaMessage convert(MessageCase const& c)
{
    auto built = build(c);
    return ovrel::consumer::convert_message(built.view, "orders");
}

// The ordered JSON type keeps the keys in the order they were written, which the exact comparisons
// below depend on.
std::string record_json(KafkaMessage const& message)
{
    return ovrel::to_compact_json(ovrel::OrderedJson(message));
}

std::string repeated(std::string const& piece, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Bytes that are not UTF-8 anywhere: every byte has its high bit set and
// 0xFF never occurs in UTF-8.
std::string binary_bytes(std::size_t count)
{
    // Odd positions hold 0xFF and even ones i * 7 modulo 256: four bytes give 00 FF 0E FF. From
    // two bytes up the result holds a 0xFF and so cannot be read as UTF-8.
    std::string out(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<char>(i % 2 ? 0xFF : (i * 7) & 0xFF);
    return out;
}

}

TEST(message_conversion, keys_values_and_tombstones_follow_the_presence_of_their_bytes)
{
    struct Expect {
        MessageCase input;
        std::optional<std::string> key;
        MessageFormat key_format;
        std::string value;
        MessageFormat value_format;
        bool tombstone;
    };
    // A tombstone needs a key and an absent value: an empty value is not one, nor is a message
    // with neither. Bytes that are not strict UTF-8 are shown as base64, so FF 00 01 becomes /wAB;
    // surrogates, overlong forms and code points past U+10FFFF count as not UTF-8. The `s` suffix
    // keeps the NUL inside the literal.
    Expect const cases[] = {
        { { .name = "no key and no value" }, std::nullopt, MessageFormat::Text, "", MessageFormat::Text, false },
        { { .name = "key and no value", .key = "k" }, "k", MessageFormat::Text, "", MessageFormat::Text, true },
        { { .name = "key and empty value", .key = "k", .value = "" }, "k", MessageFormat::Text, "", MessageFormat::Text, false },
        { { .name = "empty key", .key = "", .value = "v" }, "", MessageFormat::Text, "v", MessageFormat::Text, false },
        { { .name = "binary key", .key = "\xff\x00\x01"s, .value = "v" }, "/wAB", MessageFormat::Binary, "v", MessageFormat::Text, false },
        { { .name = "UTF-8 key", .key = "cl\xc3\xa9", .value = "v" }, "cl\xc3\xa9", MessageFormat::Text, "v", MessageFormat::Text, false },
        { { .name = "binary value", .value = "\x80\x81\x82\x83"s }, std::nullopt, MessageFormat::Text, "gIGCgw==", MessageFormat::Binary, false },
        { { .name = "surrogate code point is not UTF-8", .value = "\xed\xa0\x80" }, std::nullopt, MessageFormat::Text, "7aCA", MessageFormat::Binary, false },
        { { .name = "overlong form is not UTF-8", .value = "\xc0\x80" }, std::nullopt, MessageFormat::Text, "wIA=", MessageFormat::Binary, false },
        { { .name = "above U+10FFFF is not UTF-8", .value = "\xf4\x90\x80\x80" }, std::nullopt, MessageFormat::Text, "9JCAgA==", MessageFormat::Binary, false },
        { { .name = "four-byte character is UTF-8", .value = "\xf0\x9f\x98\x80" }, std::nullopt, MessageFormat::Text, "\xf0\x9f\x98\x80", MessageFormat::Text, false },
    };
    for (auto const& c : cases) {
        auto message = convert(c.input);
        EXPECT_EQ(message.key, c.key) << c.input.name;
        EXPECT_EQ(message.key_format, c.key_format) << c.input.name;
        EXPECT_EQ(message.value, c.value) << c.input.name;
        EXPECT_EQ(message.value_format, c.value_format) << c.input.name;
        EXPECT_EQ(message.is_tombstone, c.tombstone) << c.input.name;
        EXPECT_FALSE(message.value_truncated) << c.input.name;
        EXPECT_EQ(message.topic, "orders");
        EXPECT_EQ(message.partition, 3);
        EXPECT_EQ(message.offset, 42);
    }
}

TEST(message_conversion, only_whole_objects_and_arrays_are_recognised_as_json)
{
    struct Case {
        std::string value;
        MessageFormat format;
    };
    // Balanced and valid as JSON, but nested 5000 deep, which the conversion treats as text.
    std::string deep = std::string(5000, '[') + std::string(5000, ']');
    // JSON needs an object or array as the outermost value and nothing but JSON white space around
    // it. Scalars such as 42 stay text, and so do two objects in a row or a lone surrogate escape.
    Case const cases[] = {
        { "  [1, 2, 3]  ", MessageFormat::Json },
        { "{\"a\":{\"b\":[true,null,1.5e3]}}", MessageFormat::Json },
        { "\t\r\n{}\n", MessageFormat::Json },
        { "[]", MessageFormat::Json },
        { "[123456789012345678901234567890]", MessageFormat::Json },
        { "42", MessageFormat::Text },
        { "\"a quoted string\"", MessageFormat::Text },
        { "true", MessageFormat::Text },
        { "{", MessageFormat::Text },
        { "{\"a\":1} b", MessageFormat::Text },
        { "{}{}", MessageFormat::Text },
        { "[1,]", MessageFormat::Text },
        { "{'a':1}", MessageFormat::Text },
        // Unicode white space is trimmed for the first-character test, but the
        // parse reads the whole text, where only JSON white space may stand.
        { "\xc2\xa0{\"a\":1}", MessageFormat::Text },
        { "{\"a\":1}\xe3\x80\x80", MessageFormat::Text },
        { "\xe2\x80\x83[1]", MessageFormat::Text },
        { "[\"\\ud800\"]", MessageFormat::Text },
        { "", MessageFormat::Text },
        { "   ", MessageFormat::Text },
        { deep, MessageFormat::Text },
    };
    for (auto const& c : cases) {
        auto message = convert({ .name = "json", .value = c.value });
        EXPECT_EQ(message.value_format, c.format) << c.value.substr(0, 40);
        // Detection changes the format alone: surrounding white space stays in the value.
        EXPECT_EQ(message.value, c.value);
    }
}

TEST(message_conversion, long_values_are_cut_at_ten_kibibytes_on_a_character_boundary)
{
    struct Case {
        char const* name;
        std::string value;
        std::size_t kept;
        std::optional<std::uint64_t> original_size;
        MessageFormat format;
    };
    // The text has 10,241 bytes, and a cut at 10,240 would leave two bytes of the last character.
    // The cut therefore moves back to 10,238.
    std::string three_byte_at_the_end = std::string(10238, 'a') + "\xe2\x82\xac"; // bytes 10,239 to 10,241 are one character
    std::string json_20000 = "[" + repeated("1,", 9998) + "1]";
    // The text above has 1 + 2 * 9998 + 2 = 19,999 bytes, so one space goes in after the bracket
    // to make 20,000.
    json_20000.insert(1, 20000 - json_20000.size(), ' ');
    // The original size is set just when something was cut, and counts the whole value. The JSON
    // row shows that the format is decided on the full text: its first 10,240 bytes alone would
    // not parse.
    Case const cases[] = {
        { "exactly 10,240 bytes", std::string(10240, 'x'), 10240, std::nullopt, MessageFormat::Text },
        { "10,241 bytes", std::string(10241, 'x'), 10240, 10241, MessageFormat::Text },
        { "a three-byte character across the limit", three_byte_at_the_end, 10238, 10241, MessageFormat::Text },
        { "a two-byte character ending at the limit", std::string(10238, 'a') + "\xc3\xa9" + "b", 10240, 10241, MessageFormat::Text },
        { "a four-byte character across the limit", std::string(10237, 'a') + "\xf0\x9f\x98\x80", 10237, 10241, MessageFormat::Text },
        { "JSON of 20,000 bytes", json_20000, 10240, 20000, MessageFormat::Json },
    };
    for (auto const& c : cases) {
        auto message = convert({ .name = c.name, .value = c.value });
        EXPECT_EQ(message.value, c.value.substr(0, c.kept)) << c.name;
        EXPECT_EQ(message.value_truncated, c.original_size.has_value()) << c.name;
        EXPECT_EQ(message.value_original_size, c.original_size) << c.name;
        EXPECT_EQ(message.value_format, c.format) << c.name;
    }
}

TEST(message_conversion, binary_values_are_cut_in_their_base64_text)
{
    struct Case {
        std::size_t bytes;
        std::optional<std::uint64_t> original_size;
    };
    // Base64 turns every 3 bytes, or a shorter rest, into 4 characters: 7680 bytes give exactly
    // 10,240 and are kept whole, 7681 give 2561 * 4 = 10,244. The original size counts these
    // characters, not the raw bytes.
    Case const cases[] = { { 7680, std::nullopt }, { 7681, 10244 }, { 9000, 12000 } };
    for (auto const& c : cases) {
        std::string bytes = binary_bytes(c.bytes);
        auto message = convert({ .name = "binary", .value = bytes });
        std::string full = ovrel::consumer::base64_encode(bytes);
        EXPECT_EQ(message.value_format, MessageFormat::Binary);
        EXPECT_EQ(message.value, full.substr(0, 10240)) << c.bytes;
        EXPECT_EQ(message.value_original_size, c.original_size) << c.bytes;
        EXPECT_EQ(message.value_truncated, c.original_size.has_value()) << c.bytes;
    }
    EXPECT_EQ(ovrel::consumer::base64_encode(binary_bytes(9000)).size(), 12000u);
}

TEST(message_conversion, keys_and_header_values_are_never_cut)
{
    // Almost twice the limit for values, used for the key and for a header value at once.
    std::string long_text(20000, 'k');
    auto message = convert({ .name = "long", .key = long_text, .value = "v", .headers = { { "h", long_text } } });
    EXPECT_EQ(message.key, long_text);
    ASSERT_EQ(message.headers.size(), 1u);
    EXPECT_EQ(message.headers[0].value, long_text);
    EXPECT_FALSE(message.value_truncated);
}

TEST(message_conversion, headers_keep_their_order_and_show_values_as_text_or_base64)
{
    auto message = convert({ .name = "headers",
        .value = "v",
        .headers = {
            { "trace", "abc" },
            { "empty", "" },
            { "absent", std::nullopt },
            { "bytes", "\xff\xfe"s },
            { "trace", "second" },
            { "bad\xffname", "x" },
        } });
    // Repeated names stay as separate entries. An absent value and an empty one both show as "",
    // so the record does not tell them apart. A value that is not UTF-8 becomes base64, while a
    // broken name gets the replacement character U+FFFD.
    std::vector<ovrel::MessageHeader> expected {
        { "trace", "abc" },
        { "empty", "" },
        { "absent", "" },
        { "bytes", "//4=" },
        { "trace", "second" },
        { "bad\xef\xbf\xbdname", "x" },
    };
    EXPECT_EQ(message.headers, expected);
    EXPECT_TRUE(convert({ .name = "none", .value = "v" }).headers.empty());
}

TEST(message_conversion, timestamps_are_rfc3339_in_utc_with_milliseconds_only_when_not_zero)
{
    struct Case {
        std::int64_t ms;
        ReceivedTimestampKind kind;
        char const* text;
        TimestampType type;
    };
    // Negative times round down to the second: -2 is second -1 plus 998 milliseconds, hence
    // 23:59:59.998. Years above 9999 carry a plus sign and years below 0 a minus. Times outside
    // the supported years fall back to the epoch but keep their timestamp type. The value -1 is
    // not listed, as it stands for a missing time and has its own test.
    Case const cases[] = {
        { 0, ReceivedTimestampKind::CreateTime, "1970-01-01T00:00:00+00:00", TimestampType::CreateTime },
        { 1500, ReceivedTimestampKind::CreateTime, "1970-01-01T00:00:01.500+00:00", TimestampType::CreateTime },
        { 1, ReceivedTimestampKind::CreateTime, "1970-01-01T00:00:00.001+00:00", TimestampType::CreateTime },
        { -2, ReceivedTimestampKind::CreateTime, "1969-12-31T23:59:59.998+00:00", TimestampType::CreateTime },
        { -1000, ReceivedTimestampKind::CreateTime, "1969-12-31T23:59:59+00:00", TimestampType::CreateTime },
        { 1'700'000'000'123, ReceivedTimestampKind::LogAppendTime, "2023-11-14T22:13:20.123+00:00", TimestampType::LogAppendTime },
        { 951'782'400'000, ReceivedTimestampKind::CreateTime, "2000-02-29T00:00:00+00:00", TimestampType::CreateTime },
        { 253'402'300'799'999, ReceivedTimestampKind::CreateTime, "9999-12-31T23:59:59.999+00:00", TimestampType::CreateTime },
        { 253'402'300'800'000, ReceivedTimestampKind::CreateTime, "+10000-01-01T00:00:00+00:00", TimestampType::CreateTime },
        { ten_thousand_years_ms, ReceivedTimestampKind::CreateTime, "+11970-01-01T00:00:00+00:00", TimestampType::CreateTime },
        { -62'167'219'200'000, ReceivedTimestampKind::CreateTime, "0000-01-01T00:00:00+00:00", TimestampType::CreateTime },
        { -62'167'219'200'001, ReceivedTimestampKind::CreateTime, "-0001-12-31T23:59:59.999+00:00", TimestampType::CreateTime },
        // The last and first instants of the years -262144 and 262143, then just outside them.
        { 8'210'298'412'799'999, ReceivedTimestampKind::CreateTime, "+262143-12-31T23:59:59.999+00:00", TimestampType::CreateTime },
        { 8'210'298'412'800'000, ReceivedTimestampKind::CreateTime, "1970-01-01T00:00:00+00:00", TimestampType::CreateTime },
        { -8'334'632'851'200'000, ReceivedTimestampKind::CreateTime, "-262144-01-01T00:00:00+00:00", TimestampType::CreateTime },
        { -8'334'632'851'200'001, ReceivedTimestampKind::LogAppendTime, "1970-01-01T00:00:00+00:00", TimestampType::LogAppendTime },
        { std::numeric_limits<std::int64_t>::max(), ReceivedTimestampKind::CreateTime, "1970-01-01T00:00:00+00:00", TimestampType::CreateTime },
        { std::numeric_limits<std::int64_t>::min(), ReceivedTimestampKind::CreateTime, "1970-01-01T00:00:00+00:00", TimestampType::CreateTime },
    };
    for (auto const& c : cases) {
        auto message = convert({ .name = "time", .value = "v", .timestamp_ms = c.ms, .kind = c.kind });
        EXPECT_EQ(message.timestamp, c.text) << c.ms;
        EXPECT_EQ(message.timestamp_type, c.type) << c.ms;
    }
}

TEST(message_conversion, a_missing_timestamp_is_the_time_of_conversion_as_create_time)
{
    using namespace std::chrono;
    struct Case {
        std::int64_t ms;
        ReceivedTimestampKind kind;
    };
    // Either sign is enough: -1 under any kind, or the kind NotAvailable with any number, such as
    // 5. The type becomes CreateTime even where the broker's append time was announced.
    Case const cases[] = {
        { -1, ReceivedTimestampKind::NotAvailable },
        { -1, ReceivedTimestampKind::CreateTime },
        { -1, ReceivedTimestampKind::LogAppendTime },
        { 5, ReceivedTimestampKind::NotAvailable },
    };
    for (auto const& c : cases) {
        // Read before and after the conversion, rounded down to the millisecond that the text can
        // show, so that the clock need not be replaced for the test.
        auto before = floor<milliseconds>(system_clock::now().time_since_epoch()).count();
        auto message = convert({ .name = "now", .value = "v", .timestamp_ms = c.ms, .kind = c.kind });
        auto after = floor<milliseconds>(system_clock::now().time_since_epoch()).count();
        EXPECT_EQ(message.timestamp_type, TimestampType::CreateTime);
        // The text names a millisecond between the two readings.
        bool matched = false;
        // Tries each millisecond in the span, as the conversion may have read the clock at any of
        // them.
        for (auto ms = before; ms <= after; ++ms)
            matched |= message.timestamp == ovrel::format_rfc3339_milliseconds(ms);
        EXPECT_TRUE(matched) << message.timestamp;
    }
}

TEST(message_conversion, the_record_is_written_with_optional_keys_only_when_they_apply)
{
    // Without a key there is no `key` member, but `keyFormat` is still written. `isTombstone`,
    // `valueTruncated` and `valueOriginalSize` are left out when they do not apply. The timestamp
    // is fixed at 0 to make the whole text predictable.
    EXPECT_EQ(record_json(convert({ .name = "plain", .value = "v", .timestamp_ms = 0 })),
        R"({"topic":"orders","partition":3,"offset":42,"timestamp":"1970-01-01T00:00:00+00:00","timestampType":"CREATE_TIME","keyFormat":"text","value":"v","valueFormat":"text","headers":[]})");
    EXPECT_EQ(record_json(convert({ .name = "tombstone", .key = "k", .timestamp_ms = 0 })),
        R"({"topic":"orders","partition":3,"offset":42,"timestamp":"1970-01-01T00:00:00+00:00","timestampType":"CREATE_TIME","key":"k","keyFormat":"text","value":"","valueFormat":"text","headers":[],"isTombstone":true})");
    auto cut = record_json(convert({ .name = "cut", .value = std::string(10241, 'x'), .timestamp_ms = 0 }));
    EXPECT_NE(cut.find(R"("valueFormat":"text","headers":[],"valueTruncated":true,"valueOriginalSize":10241})"), std::string::npos);
}

TEST(message_conversion, the_direct_writer_gives_the_record_writers_bytes)
{
    std::string every_control_character;
    // Covers 0x00 to 0x1F, the range that JSON does not allow unescaped in a string; the NUL is
    // among them.
    for (int c = 0; c < 0x20; ++c)
        every_control_character.push_back(static_cast<char>(c));
    std::string three_byte_at_the_end = std::string(10238, 'a') + "\xe2\x82\xac";
    // Each row takes a different way through the writer: absent parts, escapes, base64, the three
    // kinds of cut, broken header names and the unusual timestamps.
    MessageCase const cases[] = {
        { .name = "nothing" },
        { .name = "tombstone", .key = "user-1" },
        { .name = "empty value", .key = "", .value = "" },
        { .name = "json", .key = "k", .value = R"({"id": 7, "tags": ["a", "b"], "note": "line\nbreak"})" },
        { .name = "text with escapes", .value = "quote \" backslash \\ slash / tab \t del \x7f" + every_control_character },
        { .name = "non-ASCII text", .key = "\xe6\x97\xa5\xe6\x9c\xac", .value = "na\xc3\xafve caf\xc3\xa9 \xf0\x9f\x98\x80" },
        { .name = "binary", .key = "\x01\xff"s, .value = binary_bytes(200) },
        { .name = "binary cut", .value = binary_bytes(9000) },
        { .name = "text cut", .value = three_byte_at_the_end },
        { .name = "json cut", .value = "[" + repeated("\"abcdefgh\",", 2000) + "0]" },
        { .name = "headers", .value = "v", .headers = { { "a\"b", "x\ny" }, { "n", std::nullopt }, { "bin", "\xc3\x28"s }, { "bad\xc3", "v" } } },
        { .name = "log append time", .value = "v", .timestamp_ms = 1'700'000'000'000, .kind = ReceivedTimestampKind::LogAppendTime },
        { .name = "far future", .value = "v", .timestamp_ms = ten_thousand_years_ms },
        { .name = "before the epoch", .value = "v", .timestamp_ms = -2 },
    };
    // One writer serves all rows, so anything left over from one message would show up in the
    // next.
    ovrel::consumer::MessageJsonWriter writer("orders");
    for (auto const& c : cases) {
        // The offset is 2^53 + 1, the first whole number that a double cannot hold. A writer that
        // went through floating point would give a different last digit.
        auto built = build(c, 5, 9'007'199'254'740'993);
        ovrel::consumer::JsonText direct;
        writer.append(direct, built.view);
        EXPECT_EQ(direct.view(), record_json(ovrel::consumer::convert_message(built.view, "orders"))) << c.name;
    }
}

TEST(message_conversion, json_strings_are_escaped_as_the_record_writer_escapes_them)
{
    // A fixed seed makes every run try the same texts, so a failure can be repeated.
    std::mt19937 random(20240611);
    // Code points from every UTF-8 length, control characters and the escapes.
    char const* pieces[] = { "a", "\"", "\\", "/", "\n", "\x01", "\x1f", "\x7f", " ", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\t", "\b", "\f", "\r" };
    // Each round joins 0 to 39 pieces. The pieces are whole characters, so the text is valid UTF-8
    // however they are joined, and the round tests escaping and not the repair of broken bytes.
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        auto length = random() % 40;
        for (unsigned i = 0; i < length; ++i)
            text += pieces[random() % std::size(pieces)];
        std::string direct;
        ovrel::consumer::append_json_string(direct, text);
        EXPECT_EQ(direct, ovrel::to_compact_json(ovrel::OrderedJson(text))) << text;
    }
}

TEST(message_conversion, invalid_utf8_is_replaced_one_mark_per_broken_sequence)
{
    struct Case {
        std::string input;
        std::string output;
    };
    std::string const mark = "\xef\xbf\xbd";
    // A cut-off start of a character, such as E2 82 or F0 9F 98, gets one mark for all its bytes.
    // ED A0 80 gets three, because no valid character begins with ED A0 and each byte is then
    // broken by itself. The literals are split before a "b" or "a", as the hex escape would
    // otherwise take that letter as a further digit.
    Case const cases[] = {
        { "plain", "plain" },
        { "a\xff" "b", "a" + mark + "b" },
        { "\xe2\x82", mark },
        { "\xe2\x82" "a", mark + "a" },
        { "\xed\xa0\x80", mark + mark + mark },
        { "\xf0\x9f\x98", mark },
        { "\xc3\xa9\x80", "\xc3\xa9" + mark },
    };
    for (auto const& c : cases)
        EXPECT_EQ(ovrel::consumer::replace_invalid_utf8(c.input), c.output);
}
