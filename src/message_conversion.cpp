/*
 * Turns received Kafka messages into records, or straight into JSON text without building a
 * record. Both paths take the value's format and cut from shape_value and share the timestamp,
 * UTF-8 and tombstone rules, so a rule changed there changes both outputs. view_of lays string
 * views over a librdkafka message, which must therefore outlive the view. MessageJsonWriter first
 * adds up the worst-case size of a message and then writes through a bare cursor with no bounds
 * checks, so the sizing and the writing have to stay in step. The free functions parse with a
 * parser per thread, the writer with its own.
 */
#include "message_conversion.h"

#include <algorithm>
#include <array>
#include <limits>
#include <charconv>
#include <chrono>
#include <cstring>

#include <simdjson.h>

#include "time_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ovrel::consumer {

namespace {

// Multiplying byte_ones by a byte value repeats that value in all eight bytes of a word;
// byte_highs selects the top bit of each byte.
constexpr std::uint64_t byte_ones = 0x0101010101010101ULL;
constexpr std::uint64_t byte_highs = 0x8080808080808080ULL;

// Needs eight readable bytes at p. Going through memcpy allows any alignment and keeps clear of
// the aliasing rules.
std::uint64_t load_word(char const* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Collects the high bits of the whole text and tests them once at the end, without an early exit.
// Tail bytes land in the lowest byte of high_bits, which byte_highs also covers. An empty text
// counts as ASCII.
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

// A high bit in each of the eight bytes that is below 0x20, a quote or a
// backslash. Exact per byte: no sum carries into the next byte.
std::uint64_t escape_mask(std::uint64_t word)
{
    constexpr std::uint64_t low_seven = byte_ones * 0x7F;
    auto equal_to = [&](unsigned char c) {
        // A matching byte becomes zero here. Adding 0x7F to the low seven bits then sets the top
        // bit for anything but zero: 0x00 gives 0x7F and is flagged after the inversion, 0x01
        // gives 0x80 and is not. OR-ing in the difference rules out bytes whose own top bit is
        // set.
        std::uint64_t difference = word ^ (byte_ones * c);
        return ~(((difference & low_seven) + low_seven) | difference) & byte_highs;
    };
    // The same trick with a threshold: 0x1F + 0x60 is 0x7F, top bit clear, so the byte is flagged,
    // while 0x20 + 0x60 is 0x80 and is not. OR-ing in the word keeps bytes from 0x80 upwards out.
    std::uint64_t below_space = ~(((word & low_seven) + byte_ones * 0x60) | word) & byte_highs;
    return below_space | equal_to('"') | equal_to('\\');
}

// The escapes the record writer uses: short forms where JSON has them,
// lower-case \u00XX for the other control characters, nothing else escaped.
constexpr std::array<char, 256> short_escapes = [] {
    // Zero means that the byte needs no escape, and 'u' selects the six-byte form. The short forms
    // must be set after the loop, since they overwrite some of its entries.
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

// Room a JSON string of n bytes may need: its quotes and, at worst, six
// bytes for each byte.
constexpr std::size_t json_string_room(std::size_t n)
{
    // Three control bytes, for example, may need 6 * 3 + 2 = 20 bytes.
    return 6 * n + 2;
}

char* write_escaped_byte(char* out, unsigned char c)
{
    char kind = short_escapes[c];
    *out++ = '\\';
    if (kind != 'u') {
        *out++ = kind;
        return out;
    }
    constexpr char hex[] = "0123456789abcdef";
    *out++ = 'u';
    *out++ = '0';
    *out++ = '0';
    *out++ = hex[c >> 4];
    *out++ = hex[c & 0xF];
    return out;
}

#if defined(__SSE2__)
// One bit for each of the sixteen bytes that needs an escape.
unsigned escape_mask16(char const* p)
{
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
    // The unsigned minimum of a byte and 0x1F equals the byte exactly when it is at most 0x1F. A
    // signed comparison would also pick the bytes from 0x80 upwards, which belong to UTF-8
    // sequences and must stay as they are.
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(0x1F)), chunk);
    __m128i quote = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('"'));
    __m128i backslash = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))));
}
#endif

// Writes s as a JSON string, quotes included, where json_string_room bytes
// are free. Whole chunks are copied first and the escape written over the
// chunk's tail, which the room allows.
char* write_json_string(char* out, std::string_view s)
{
    char const* data = s.data();
    std::size_t n = s.size();
    std::size_t i = 0;
    *out++ = '"';
#if defined(__SSE2__)
    while (i + 16 <= n) {
        // Sixteen or more input bytes are left here, so at least 6 * 16 + 1 bytes of the promised
        // room are still free and the full copy fits even when only part of it is kept.
        std::memcpy(out, data + i, 16);
        unsigned mask = escape_mask16(data + i);
        if (mask == 0) {
            out += 16;
            i += 16;
            continue;
        }
        // Bit 0 stands for the first byte, so the count of trailing zeros is the number of bytes
        // before the first escape. For a chunk that starts with ab" the mask ends in 100, clean is
        // 2, and the escape overwrites the copied quote. Scanning resumes right after the escaped
        // byte.
        auto clean = static_cast<std::size_t>(__builtin_ctz(mask));
        out += clean;
        i += clean;
        out = write_escaped_byte(out, static_cast<unsigned char>(data[i++]));
    }
#endif
    while (i + 8 <= n) {
        std::memcpy(out, data + i, 8);
        std::uint64_t mask = escape_mask(load_word(data + i));
        if (mask == 0) {
            out += 8;
            i += 8;
            continue;
        }
        // Each flag sits in the top bit of its byte, so a hit in the third byte is bit 23, and 23
        // / 8 gives 2 bytes to keep. This relies on a little-endian load, where the first byte of
        // the text is the lowest of the word.
        auto clean = static_cast<std::size_t>(__builtin_ctzll(mask)) / 8;
        out += clean;
        i += clean;
        out = write_escaped_byte(out, static_cast<unsigned char>(data[i++]));
    }
    // Fewer than eight bytes remain, and a word load would read past the end of s.
    for (; i < n; ++i) {
        auto c = static_cast<unsigned char>(data[i]);
        if (short_escapes[c] != 0)
            out = write_escaped_byte(out, c);
        else
            *out++ = static_cast<char>(c);
    }
    *out++ = '"';
    return out;
}

// ---- Base64 ---------------------------------------------------------------------

constexpr char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Counts the padding: 4 bytes round up to two groups, hence 8 characters, and 0 bytes give 0.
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
        // Three bytes form 24 bits that are read off six at a time from the top, so "Man" becomes
        // "TWFu".
        std::uint32_t triple = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        *out++ = base64_alphabet[(triple >> 18) & 0x3F];
        *out++ = base64_alphabet[(triple >> 12) & 0x3F];
        *out++ = base64_alphabet[(triple >> 6) & 0x3F];
        *out++ = base64_alphabet[triple & 0x3F];
    }
    // One leftover byte gives two characters and "==", two give three characters and "="; "M"
    // becomes "TQ==". The missing bytes count as zero bits.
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

// Returns the number of bytes, not characters, that the leading white space takes; this is
// s.size() when there is nothing else. The length checks make a sequence that is cut off at the
// end of s stop the scan instead of being read past.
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
            // C2 85 is U+0085 and C2 A0 is the no-break space U+00A0.
            if (c1 == 0x85 || c1 == 0xA0) {
                i += 2;
                continue;
            }
            break;
        }
        if ((c == 0xE1 || c == 0xE2 || c == 0xE3) && i + 2 < s.size()) {
            auto c1 = static_cast<unsigned char>(s[i + 1]);
            auto c2 = static_cast<unsigned char>(s[i + 2]);
            // In well-formed UTF-8 the third byte is at least 0x80, so the test against 0x8A alone
            // covers U+2000 to U+200A.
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

// Only objects and arrays count as JSON for display, so a bare 42 or "x" stays text. The test also
// spares plain text the cost of a parse.
bool opens_like_json(std::string_view text)
{
    std::size_t start = leading_white_space(text);
    return start < text.size() && (text[start] == '{' || text[start] == '[');
}

bool parses_as_json(simdjson::dom::parser& parser, std::string_view text)
{
    // The last argument lets simdjson copy the text into a padded buffer of its own, because it
    // may read beyond the end and the view promises no spare bytes there. Only the error is used;
    // the parsed document is dropped.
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

// A simdjson parser keeps buffers between parses and must not be used by two threads at once, so
// each thread reuses its own.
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
    // text[cut] is the first byte to be dropped and exists because the text is longer than limit.
    // While it is a continuation byte, the cut would split a character. With a limit of 4, "abc"
    // followed by C3 A9 has A9 at index 4, so the cut moves back to 3.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// ---- Timestamps ------------------------------------------------------------------

std::int64_t now_milliseconds()
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::floor<std::chrono::milliseconds>(now).count();
}

std::int64_t message_milliseconds(ReceivedMessage const& message)
{
    // The value -1 means no timestamp whatever the kind says. The current time stands in for it,
    // so converting such a message twice can give two different times.
    if (message.timestamp_kind == ReceivedTimestampKind::NotAvailable || message.timestamp_ms == -1)
        return now_milliseconds();
    return message.timestamp_ms;
}

TimestampType timestamp_type_of(ReceivedMessage const& message)
{
    // A missing timestamp is reported as CreateTime, also when its kind is LogAppendTime, to go
    // with the current time that message_milliseconds fills in.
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

// Decides format and cut without copying anything. JSON is judged on the whole value before the
// cut, so a value marked Json may no longer parse once truncated. An empty value is valid UTF-8
// and comes out as uncut text.
ValueShape shape_value(std::string_view value, bool valid_utf8, simdjson::dom::parser& parser)
{
    ValueShape shape;
    if (valid_utf8) {
        shape.format = is_json_value(parser, value) ? MessageFormat::Json : MessageFormat::Text;
        shape.kept_bytes = utf8_cut(value, value_limit);
        // For text the original size is in bytes of the value; for Base64, below, it is in
        // characters of the encoded text.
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
        // Four characters stand for three bytes. If the limit were 8, a value of 7 bytes would
        // need 12 characters, so 6 bytes would be kept, filling the 8 characters without padding,
        // and original_size would be 12.
        shape.kept_bytes = value_limit / 4 * 3;
        shape.original_size = text_length;
    }
    return shape;
}

// A missing value is shown like an empty one; is_tombstone keeps the two apart by looking at the
// optional itself.
std::string_view value_bytes(ReceivedMessage const& message)
{
    return message.value.value_or(std::string_view {});
}

// A message that has neither key nor value is not a tombstone, and neither is one whose value is
// present but empty.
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
            // These bounds apply to the second byte only. After E0 and F0 a lower one would be an
            // overlong form, after ED a higher one would be a surrogate, and after F4 a higher one
            // would lie beyond U+10FFFF.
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
            // Stray continuation bytes, C0, C1 and everything from F5 upwards can't begin a
            // character, so each is replaced on its own.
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
            // From the third byte on, the full continuation range applies again.
            lower = 0x80;
            upper = 0xBF;
            ++seen;
        }
        if (complete)
            out.append(s.substr(i, needed + 1));
        else
            out += "\xEF\xBF\xBD";
        // An offending byte is not counted in seen, so it is examined again as a possible lead. E2
        // 82 41 gives one replacement mark for the first two bytes and then the letter A.
        i += seen;
    }
    return out;
}

// Grows the string to the worst case, writes in place and trims it to the real end. s must not
// point into out, because the first resize may move the buffer.
void append_json_string(std::string& out, std::string_view s)
{
    std::size_t start = out.size();
    out.resize(start + json_string_room(s.size()));
    char* end = write_json_string(out.data() + start, s);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

// ---- The record --------------------------------------------------------------------------

MessageHeader convert_header(std::string_view name, std::optional<std::string_view> value)
{
    MessageHeader header;
    header.key = is_valid_utf8(name) ? std::string(name) : replace_invalid_utf8(name);
    // Unlike a name, an invalid value is kept in full as Base64, and no format field tells the
    // reader so. A missing value leaves the field at its default.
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
    record.timestamp = format_rfc3339_milliseconds(message_milliseconds(message));
    record.timestamp_type = timestamp_type_of(message);

    if (message.key) {
        // Keys are neither cut nor tested for JSON; the only distinction is between text and
        // Base64.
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

// The views point into the message, so nothing here may be used after the message is destroyed.
// header_storage belongs to the caller, who should keep it unchanged for as long as the view is in
// use.
ReceivedMessage view_of(rd_kafka_message_t const& message, std::vector<ReceivedHeader>& header_storage)
{
    ReceivedMessage view;
    view.partition = message.partition;
    view.offset = message.offset;
    // A null pointer means absent, while a non-null pointer with length 0 means present but empty.
    // The tombstone rule depends on this difference.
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
        // The call fails once index is past the last header, which ends the loop. Names are C
        // strings and so end at their first NUL, whereas values carry an explicit size.
        for (std::size_t index = 0; rd_kafka_header_get_all(headers, index, &name, &value, &size) == RD_KAFKA_RESP_ERR_NO_ERROR; ++index) {
            ReceivedHeader header { .name = name, .value = std::nullopt };
            if (value)
                header.value = std::string_view(static_cast<char const*>(value), size);
            header_storage.push_back(header);
        }
    }
    // Set after the loop, when push_back can no longer move the elements.
    view.headers = header_storage;
    return view;
}

KafkaMessage convert_message(rd_kafka_message_t const& message, std::string_view topic)
{
    // The vector only has to last through the conversion, since the record holds its own strings.
    std::vector<ReceivedHeader> headers;
    return convert_message(view_of(message, headers), topic);
}

// ---- The direct writer ------------------------------------------------------------------

void JsonText::grow(std::size_t count)
{
    // Doubling keeps repeated appends cheap, and m_size + count covers a single large message.
    // With capacity 4096, size 4000 and count 500 the result is 8192. Pointers into the old buffer
    // become invalid.
    std::size_t capacity = std::max({ 2 * m_capacity, m_size + count, std::size_t { 4096 } });
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_size > 0)
        std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
}

// append changes both the parser and the cached time, so one writer must not be used by two
// threads at once.
struct MessageJsonWriter::State {
    simdjson::dom::parser parser;
    // Messages of one second share their date and time text.
    std::int64_t cached_second { std::numeric_limits<std::int64_t>::min() };
    char cached_text[rfc3339_capacity] {};
    std::size_t cached_length { 0 };
};

MessageJsonWriter::MessageJsonWriter(std::string_view topic)
    : m_state(std::make_unique<State>())
{
    // Everything up to the partition number is the same for each message of a topic, so the topic
    // is escaped once here and copied afterwards.
    m_prefix = "{\"topic\":";
    append_json_string(m_prefix, topic);
    m_prefix += ",\"partition\":";
}

MessageJsonWriter::~MessageJsonWriter() = default;

namespace {

template<std::size_t N>
char* write_literal(char* out, char const (&literal)[N])
{
    // N includes the literal's terminating NUL, which must not reach the output.
    std::memcpy(out, literal, N - 1);
    return out + N - 1;
}

char* write_text(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

template<typename Integer>
char* write_integer(char* out, Integer value)
{
    // The longest 64-bit value takes 20 characters, so 24 always suffice and the error result
    // needs no check.
    return std::to_chars(out, out + 24, value).ptr;
}

char* write_base64_string(char* out, std::string_view bytes)
{
    *out++ = '"';
    base64_encode_into(out, bytes);
    out += base64_length(bytes.size());
    *out++ = '"';
    return out;
}

// Has to mirror write_shown and be called with the same flag: 10 bytes need up to 62 as text but
// 18 as Base64.
std::size_t shown_room(std::size_t bytes, bool valid_utf8)
{
    return valid_utf8 ? json_string_room(bytes) : base64_length(bytes) + 2;
}

char* write_shown(char* out, std::string_view bytes, bool valid_utf8)
{
    return valid_utf8 ? write_json_string(out, bytes) : write_base64_string(out, bytes);
}

// Every fixed part of a message's text together, with room to spare.
constexpr std::size_t fixed_room = 512;
// A header's fixed parts take at most 20 bytes: 8 for the comma and key name, 9 for the value
// name, 2 for an empty value and 1 for the brace.
constexpr std::size_t header_fixed_room = 32;

}

char* MessageJsonWriter::write_timestamp_of(char* out, ReceivedMessage const& message)
{
    auto milliseconds = message_milliseconds(message);
    auto [seconds, millis] = split_milliseconds(milliseconds);
    State& state = *m_state;
    // The cache starts at the smallest 64-bit value, so the first ordinary timestamp fills it.
    // Later messages of the same second copy the text and format only the fraction and offset.
    if (seconds != state.cached_second) {
        char* end = state.cached_text;
        // A time without a text is written whole, and nothing cached.
        if (!write_rfc3339_date_time(end, seconds))
            return write_rfc3339_milliseconds(out, milliseconds);
        state.cached_second = seconds;
        state.cached_length = static_cast<std::size_t>(end - state.cached_text);
    }
    out = write_text(out, { state.cached_text, state.cached_length });
    return write_rfc3339_milliseconds_and_offset(out, millis);
}

// Works in two passes, sizing and then writing. A field added to the second pass must also be
// covered by room, or the cursor can run past the buffer.
void MessageJsonWriter::append(JsonText& out, ReceivedMessage const& message)
{
    std::optional<bool> key_is_text;
    if (message.key)
        key_is_text = is_valid_utf8(*message.key);
    std::string_view value = value_bytes(message);
    bool value_is_text = is_valid_utf8(value);
    ValueShape shape = shape_value(value, value_is_text, m_state->parser);
    std::string_view shown_value = value.substr(0, shape.kept_bytes);

    // A header name that is not UTF-8 grows by its replacement marks, three
    // bytes for each byte at most, hence the room for three times its size.
    std::size_t room = fixed_room + m_prefix.size() + shown_room(shown_value.size(), value_is_text);
    if (message.key)
        room += shown_room(message.key->size(), *key_is_text);
    for (auto const& header : message.headers) {
        room += header_fixed_room + json_string_room(header.name.size() * 3);
        // The text size is used without checking the bytes, since 6n + 2 is never less than the
        // Base64 size for the same n.
        if (header.value)
            room += shown_room(header.value->size(), true);
    }

    char* cursor = out.room(room);
    cursor = write_text(cursor, m_prefix);
    cursor = write_integer(cursor, message.partition);
    cursor = write_literal(cursor, ",\"offset\":");
    cursor = write_integer(cursor, message.offset);
    cursor = write_literal(cursor, ",\"timestamp\":\"");
    cursor = write_timestamp_of(cursor, message);
    cursor = timestamp_type_of(message) == TimestampType::LogAppendTime
        ? write_literal(cursor, "\",\"timestampType\":\"LOG_APPEND_TIME\"")
        : write_literal(cursor, "\",\"timestampType\":\"CREATE_TIME\"");
    if (message.key) {
        cursor = write_literal(cursor, ",\"key\":");
        cursor = write_shown(cursor, *message.key, *key_is_text);
    }
    // Without a key key_is_text is empty and the format is given as text, although the key field
    // itself is left out.
    cursor = key_is_text.value_or(true) ? write_literal(cursor, ",\"keyFormat\":\"text\"")
                                        : write_literal(cursor, ",\"keyFormat\":\"binary\"");
    cursor = write_literal(cursor, ",\"value\":");
    cursor = write_shown(cursor, shown_value, value_is_text);
    cursor = write_literal(cursor, ",\"valueFormat\":\"");
    cursor = write_text(cursor, message_format_text(shape.format));
    cursor = write_literal(cursor, "\",\"headers\":[");
    bool first = true;
    for (auto const& header : message.headers) {
        cursor = first ? write_literal(cursor, "{\"key\":") : write_literal(cursor, ",{\"key\":");
        first = false;
        if (is_valid_utf8(header.name))
            cursor = write_json_string(cursor, header.name);
        else
            cursor = write_json_string(cursor, replace_invalid_utf8(header.name));
        cursor = write_literal(cursor, ",\"value\":");
        if (header.value)
            cursor = write_shown(cursor, *header.value, is_valid_utf8(*header.value));
        else
            cursor = write_literal(cursor, "\"\"");
        *cursor++ = '}';
    }
    *cursor++ = ']';
    // The truncation and tombstone fields appear only when they apply, so a reader must take their
    // absence as false.
    if (shape.original_size) {
        cursor = write_literal(cursor, ",\"valueTruncated\":true,\"valueOriginalSize\":");
        cursor = write_integer(cursor, *shape.original_size);
    }
    if (is_tombstone(message))
        cursor = write_literal(cursor, ",\"isTombstone\":true");
    *cursor++ = '}';
    out.commit(cursor);
}

}
