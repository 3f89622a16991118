#include "message_conversion.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstring>

#include <simdjson.h>

namespace ovrel::consumer {

namespace {

constexpr std::uint64_t byte_ones = 0x0101010101010101ULL;
constexpr std::uint64_t byte_highs = 0x8080808080808080ULL;

std::uint64_t load_word(char const* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

bool is_ascii(std::string_view s)
{
    std::size_t i = 0;
    std::uint64_t high_bits = 0;
    for (; i + 8 <= s.size(); i += 8)
        high_bits |= load_word(s.data() + i);
    for (; i < s.size(); ++i)
        high_bits |= static_cast<unsigned char>(s[i]) & 0x80;
    return (high_bits & byte_highs) == 0;
}

// ---- JSON string escaping ---------------------------------------------------------

// Whether any of the eight bytes is below 0x20, a quote or a backslash. The
// test is exact as a yes or no, which is all the caller needs.
bool word_needs_escape(std::uint64_t word)
{
    std::uint64_t control = (word - byte_ones * 0x20) & ~word & byte_highs;
    std::uint64_t quote = word ^ (byte_ones * '"');
    std::uint64_t backslash = word ^ (byte_ones * '\\');
    std::uint64_t has_quote = (quote - byte_ones) & ~quote & byte_highs;
    std::uint64_t has_backslash = (backslash - byte_ones) & ~backslash & byte_highs;
    return (control | has_quote | has_backslash) != 0;
}

// The escapes the record writer uses: short forms where JSON has them,
// lower-case \u00XX for the other control characters, nothing else escaped.
constexpr std::array<char, 256> short_escapes = [] {
    std::array<char, 256> table {};
    for (int c = 0; c < 0x20; ++c)
        table[c] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

void append_escaped_byte(std::string& out, unsigned char c)
{
    char kind = short_escapes[c];
    if (kind == 'u') {
        constexpr char hex[] = "0123456789abcdef";
        char code[6] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF] };
        out.append(code, 6);
    } else {
        char code[2] = { '\\', kind };
        out.append(code, 2);
    }
}

// ---- Base64 ---------------------------------------------------------------------

constexpr char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::size_t base64_length(std::size_t byte_count)
{
    return (byte_count + 2) / 3 * 4;
}

// Writes the Base64 text of the bytes, padded, to out (base64_length bytes).
void base64_encode_into(char* out, std::string_view bytes)
{
    auto const* in = reinterpret_cast<unsigned char const*>(bytes.data());
    std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        std::uint32_t triple = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        *out++ = base64_alphabet[(triple >> 18) & 0x3F];
        *out++ = base64_alphabet[(triple >> 12) & 0x3F];
        *out++ = base64_alphabet[(triple >> 6) & 0x3F];
        *out++ = base64_alphabet[triple & 0x3F];
    }
    if (i < n) {
        std::uint32_t triple = in[i] << 16;
        if (i + 1 < n)
            triple |= in[i + 1] << 8;
        *out++ = base64_alphabet[(triple >> 18) & 0x3F];
        *out++ = base64_alphabet[(triple >> 12) & 0x3F];
        *out++ = i + 1 < n ? base64_alphabet[(triple >> 6) & 0x3F] : '=';
        *out++ = '=';
    }
}

// ---- Unicode white space -------------------------------------------------------

}

std::size_t leading_white_space(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
            i += 1;
            continue;
        }
        if (c == 0xC2 && i + 1 < s.size()) {
            auto c1 = static_cast<unsigned char>(s[i + 1]);
            if (c1 == 0x85 || c1 == 0xA0) {
                i += 2;
                continue;
            }
            break;
        }
        if ((c == 0xE1 || c == 0xE2 || c == 0xE3) && i + 2 < s.size()) {
            auto c1 = static_cast<unsigned char>(s[i + 1]);
            auto c2 = static_cast<unsigned char>(s[i + 2]);
            bool space = (c == 0xE1 && c1 == 0x9A && c2 == 0x80) // U+1680
                || (c == 0xE2 && c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) // U+2000..200A, 2028, 2029, 202F
                || (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) // U+205F
                || (c == 0xE3 && c1 == 0x80 && c2 == 0x80); // U+3000
            if (space) {
                i += 3;
                continue;
            }
        }
        break;
    }
    return i;
}

namespace {

bool opens_like_json(std::string_view text)
{
    std::size_t start = leading_white_space(text);
    return start < text.size() && (text[start] == '{' || text[start] == '[');
}

bool parses_as_json(simdjson::dom::parser& parser, std::string_view text)
{
    auto error = parser.parse(text.data(), text.size(), true).error();
    if (!error)
        return true;
    // simdjson refuses integers beyond 64 bits, which are still JSON; the
    // general reader decides those few.
    if (error == simdjson::NUMBER_ERROR)
        return nlohmann::json::accept(text.begin(), text.end());
    return false;
}

bool is_json_value(simdjson::dom::parser& parser, std::string_view utf8_text)
{
    return opens_like_json(utf8_text) && parses_as_json(parser, utf8_text);
}

simdjson::dom::parser& thread_parser()
{
    thread_local simdjson::dom::parser parser;
    return parser;
}

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::size_t utf8_cut(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// ---- Timestamps ------------------------------------------------------------------

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
CivilDate civil_from_days(std::int64_t days)
{
    days += 719468;
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    auto day_of_era = static_cast<std::uint64_t>(days - era * 146097);
    std::uint64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400;
    std::uint64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    std::uint64_t mp = (5 * day_of_year + 2) / 153;
    auto day = static_cast<unsigned>(day_of_year - (153 * mp + 2) / 5 + 1);
    auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return { year + (month <= 2 ? 1 : 0), month, day };
}

constexpr std::int64_t earliest_year = -262144;
constexpr std::int64_t latest_year = 262143;
constexpr std::size_t timestamp_capacity = 48;

char* write_digits(char* out, std::uint64_t value, int width)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int pad = count; pad < width; ++pad)
        *out++ = '0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

// Writes the RFC 3339 text into out and returns its end.
char* write_timestamp(char* out, std::int64_t milliseconds)
{
    std::int64_t seconds = milliseconds / 1000;
    std::int64_t millis = milliseconds % 1000;
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    std::int64_t days = seconds / 86400;
    std::int64_t second_of_day = seconds % 86400;
    if (second_of_day < 0) {
        second_of_day += 86400;
        days -= 1;
    }
    CivilDate date = civil_from_days(days);
    if (date.year < earliest_year || date.year > latest_year) {
        date = { 1970, 1, 1 };
        second_of_day = 0;
        millis = 0;
    }
    if (date.year >= 0 && date.year <= 9999) {
        out = write_digits(out, static_cast<std::uint64_t>(date.year), 4);
    } else {
        *out++ = date.year < 0 ? '-' : '+';
        out = write_digits(out, static_cast<std::uint64_t>(date.year < 0 ? -date.year : date.year), 4);
    }
    *out++ = '-';
    out = write_digits(out, date.month, 2);
    *out++ = '-';
    out = write_digits(out, date.day, 2);
    *out++ = 'T';
    out = write_digits(out, static_cast<std::uint64_t>(second_of_day / 3600), 2);
    *out++ = ':';
    out = write_digits(out, static_cast<std::uint64_t>(second_of_day / 60 % 60), 2);
    *out++ = ':';
    out = write_digits(out, static_cast<std::uint64_t>(second_of_day % 60), 2);
    if (millis != 0) {
        *out++ = '.';
        out = write_digits(out, static_cast<std::uint64_t>(millis), 3);
    }
    std::memcpy(out, "+00:00", 6);
    return out + 6;
}

std::int64_t now_milliseconds()
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::floor<std::chrono::milliseconds>(now).count();
}

std::int64_t message_milliseconds(ReceivedMessage const& message)
{
    if (message.timestamp_kind == ReceivedTimestampKind::NotAvailable || message.timestamp_ms == -1)
        return now_milliseconds();
    return message.timestamp_ms;
}

TimestampType timestamp_type_of(ReceivedMessage const& message)
{
    bool log_append = message.timestamp_kind == ReceivedTimestampKind::LogAppendTime && message.timestamp_ms != -1;
    return log_append ? TimestampType::LogAppendTime : TimestampType::CreateTime;
}

// ---- How the value is shown ------------------------------------------------------------

struct ValueShape {
    MessageFormat format { MessageFormat::Text };
    // For text: bytes of the value kept; for Base64: bytes encoded.
    std::size_t kept_bytes { 0 };
    // The length of the shown text before the cut; set only when it was cut.
    std::optional<std::uint64_t> original_size;
};

ValueShape shape_value(std::string_view value, bool valid_utf8, simdjson::dom::parser& parser)
{
    ValueShape shape;
    if (valid_utf8) {
        shape.format = is_json_value(parser, value) ? MessageFormat::Json : MessageFormat::Text;
        shape.kept_bytes = utf8_cut(value, value_limit);
        if (shape.kept_bytes < value.size())
            shape.original_size = value.size();
        return shape;
    }
    shape.format = MessageFormat::Binary;
    std::size_t text_length = base64_length(value.size());
    shape.kept_bytes = value.size();
    if (text_length > value_limit) {
        // The limit is a multiple of four, so the kept characters are whole
        // Base64 groups of the first bytes.
        static_assert(value_limit % 4 == 0);
        shape.kept_bytes = value_limit / 4 * 3;
        shape.original_size = text_length;
    }
    return shape;
}

std::string_view value_bytes(ReceivedMessage const& message)
{
    return message.value.value_or(std::string_view {});
}

bool is_tombstone(ReceivedMessage const& message)
{
    return message.key.has_value() && !message.value.has_value();
}

}

// ---- Public rules ----------------------------------------------------------------------

bool is_valid_utf8(std::string_view s)
{
    // Short ASCII texts are the common case and need no validator call.
    return is_ascii(s) || simdjson::validate_utf8(s.data(), s.size());
}

bool looks_like_json(std::string_view utf8_text)
{
    return is_json_value(thread_parser(), utf8_text);
}

std::string base64_encode(std::string_view bytes)
{
    std::string text(base64_length(bytes.size()), '\0');
    base64_encode_into(text.data(), bytes);
    return text;
}

std::string replace_invalid_utf8(std::string_view s)
{
    // Decodes as the WHATWG decoder does: each maximal invalid subpart
    // becomes one U+FFFD.
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(s[at]); };
    while (i < s.size()) {
        unsigned char lead = byte(i);
        std::size_t needed = 0;
        unsigned char lower = 0x80, upper = 0xBF;
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            if (lead == 0xE0)
                lower = 0xA0;
            if (lead == 0xED)
                upper = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0)
                lower = 0x90;
            if (lead == 0xF4)
                upper = 0x8F;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        std::size_t seen = 1;
        bool complete = true;
        while (seen <= needed) {
            if (i + seen >= s.size() || byte(i + seen) < lower || byte(i + seen) > upper) {
                complete = false;
                break;
            }
            lower = 0x80;
            upper = 0xBF;
            ++seen;
        }
        if (complete)
            out.append(s.substr(i, needed + 1));
        else
            out += "\xEF\xBF\xBD";
        i += seen;
    }
    return out;
}

std::string format_timestamp(std::int64_t milliseconds_since_epoch)
{
    char buffer[timestamp_capacity];
    char* end = write_timestamp(buffer, milliseconds_since_epoch);
    return std::string(buffer, end);
}

void append_json_string(std::string& out, std::string_view s)
{
    out.push_back('"');
    char const* data = s.data();
    std::size_t n = s.size();
    std::size_t run_start = 0;
    std::size_t i = 0;
    while (i < n) {
        if (i + 8 <= n && !word_needs_escape(load_word(data + i))) {
            i += 8;
            continue;
        }
        std::size_t end = std::min(n, i + 8);
        for (; i < end; ++i) {
            auto c = static_cast<unsigned char>(data[i]);
            if (short_escapes[c] == 0)
                continue;
            out.append(data + run_start, i - run_start);
            append_escaped_byte(out, c);
            run_start = i + 1;
        }
    }
    out.append(data + run_start, n - run_start);
    out.push_back('"');
}

// ---- The record --------------------------------------------------------------------------

MessageHeader convert_header(std::string_view name, std::optional<std::string_view> value)
{
    MessageHeader header;
    header.key = is_valid_utf8(name) ? std::string(name) : replace_invalid_utf8(name);
    if (value)
        header.value = is_valid_utf8(*value) ? std::string(*value) : base64_encode(*value);
    return header;
}

KafkaMessage convert_message(ReceivedMessage const& message, std::string_view topic)
{
    KafkaMessage record;
    record.topic = std::string(topic);
    record.partition = message.partition;
    record.offset = message.offset;
    record.timestamp = format_timestamp(message_milliseconds(message));
    record.timestamp_type = timestamp_type_of(message);

    if (message.key) {
        if (is_valid_utf8(*message.key)) {
            record.key = std::string(*message.key);
        } else {
            record.key = base64_encode(*message.key);
            record.key_format = MessageFormat::Binary;
        }
    }

    std::string_view value = value_bytes(message);
    bool valid_utf8 = is_valid_utf8(value);
    ValueShape shape = shape_value(value, valid_utf8, thread_parser());
    record.value = valid_utf8 ? std::string(value.substr(0, shape.kept_bytes))
                              : base64_encode(value.substr(0, shape.kept_bytes));
    record.value_format = shape.format;
    record.value_truncated = shape.original_size.has_value();
    record.value_original_size = shape.original_size;

    record.headers.reserve(message.headers.size());
    for (auto const& header : message.headers)
        record.headers.push_back(convert_header(header.name, header.value));
    record.is_tombstone = is_tombstone(message);
    return record;
}

ReceivedMessage view_of(rd_kafka_message_t const& message, std::vector<ReceivedHeader>& header_storage)
{
    ReceivedMessage view;
    view.partition = message.partition;
    view.offset = message.offset;
    if (message.key)
        view.key = std::string_view(static_cast<char const*>(message.key), message.key_len);
    if (message.payload)
        view.value = std::string_view(static_cast<char const*>(message.payload), message.len);

    rd_kafka_timestamp_type_t kind = RD_KAFKA_TIMESTAMP_NOT_AVAILABLE;
    view.timestamp_ms = rd_kafka_message_timestamp(&message, &kind);
    view.timestamp_kind = kind == RD_KAFKA_TIMESTAMP_CREATE_TIME ? ReceivedTimestampKind::CreateTime
        : kind == RD_KAFKA_TIMESTAMP_LOG_APPEND_TIME             ? ReceivedTimestampKind::LogAppendTime
                                                                 : ReceivedTimestampKind::NotAvailable;

    header_storage.clear();
    rd_kafka_headers_t* headers = nullptr;
    // librdkafka parses the headers once and keeps them with the message.
    if (rd_kafka_message_headers(&message, &headers) == RD_KAFKA_RESP_ERR_NO_ERROR && headers) {
        char const* name = nullptr;
        void const* value = nullptr;
        std::size_t size = 0;
        for (std::size_t index = 0; rd_kafka_header_get_all(headers, index, &name, &value, &size) == RD_KAFKA_RESP_ERR_NO_ERROR; ++index) {
            ReceivedHeader header { .name = name, .value = std::nullopt };
            if (value)
                header.value = std::string_view(static_cast<char const*>(value), size);
            header_storage.push_back(header);
        }
    }
    view.headers = header_storage;
    return view;
}

KafkaMessage convert_message(rd_kafka_message_t const& message, std::string_view topic)
{
    std::vector<ReceivedHeader> headers;
    return convert_message(view_of(message, headers), topic);
}

// ---- The direct writer ------------------------------------------------------------------

struct MessageJsonWriter::Parser {
    simdjson::dom::parser json;
};

MessageJsonWriter::MessageJsonWriter(std::string_view topic)
    : m_parser(std::make_unique<Parser>())
{
    m_prefix = "{\"topic\":";
    append_json_string(m_prefix, topic);
    m_prefix += ",\"partition\":";
}

MessageJsonWriter::~MessageJsonWriter() = default;

namespace {

void append_integer(std::string& out, std::int64_t value)
{
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void append_base64(std::string& out, std::string_view bytes)
{
    out.push_back('"');
    std::size_t start = out.size();
    out.resize(start + base64_length(bytes.size()));
    base64_encode_into(out.data() + start, bytes);
    out.push_back('"');
}

// Text or Base64, as convert_header decides, without a temporary string
// in the common case.
void append_text_or_base64(std::string& out, std::string_view bytes, bool valid_utf8)
{
    if (valid_utf8)
        append_json_string(out, bytes);
    else
        append_base64(out, bytes);
}

}

void MessageJsonWriter::append(std::string& out, ReceivedMessage const& message)
{
    out += m_prefix;
    append_integer(out, message.partition);
    out += ",\"offset\":";
    append_integer(out, message.offset);
    out += ",\"timestamp\":\"";
    char timestamp[timestamp_capacity];
    char* timestamp_end = write_timestamp(timestamp, message_milliseconds(message));
    out.append(timestamp, timestamp_end);
    out += timestamp_type_of(message) == TimestampType::LogAppendTime ? "\",\"timestampType\":\"LOG_APPEND_TIME\""
                                                                     : "\",\"timestampType\":\"CREATE_TIME\"";

    MessageFormat key_format = MessageFormat::Text;
    if (message.key) {
        bool valid_utf8 = is_valid_utf8(*message.key);
        out += ",\"key\":";
        append_text_or_base64(out, *message.key, valid_utf8);
        if (!valid_utf8)
            key_format = MessageFormat::Binary;
    }
    out += key_format == MessageFormat::Binary ? ",\"keyFormat\":\"binary\"" : ",\"keyFormat\":\"text\"";

    std::string_view value = value_bytes(message);
    bool valid_utf8 = is_valid_utf8(value);
    ValueShape shape = shape_value(value, valid_utf8, m_parser->json);
    out += ",\"value\":";
    append_text_or_base64(out, value.substr(0, shape.kept_bytes), valid_utf8);
    out += ",\"valueFormat\":\"";
    out += message_format_text(shape.format);
    out += "\",\"headers\":[";
    bool first = true;
    for (auto const& header : message.headers) {
        out += first ? "{\"key\":" : ",{\"key\":";
        first = false;
        if (is_valid_utf8(header.name))
            append_json_string(out, header.name);
        else
            append_json_string(out, replace_invalid_utf8(header.name));
        out += ",\"value\":";
        if (header.value)
            append_text_or_base64(out, *header.value, is_valid_utf8(*header.value));
        else
            out += "\"\"";
        out.push_back('}');
    }
    out.push_back(']');
    if (shape.original_size) {
        out += ",\"valueTruncated\":true,\"valueOriginalSize\":";
        char digits[24];
        auto result = std::to_chars(digits, digits + sizeof digits, *shape.original_size);
        out.append(digits, result.ptr);
    }
    if (is_tombstone(message))
        out += ",\"isTombstone\":true";
    out.push_back('}');
}

}
