/*
 * Reads JSON text from outside in two ways. parse_json_input feeds the parser's events to
 * DepthBoundBuilder, which builds the value with its own stack of open containers and drops what
 * nests too deep. read_outer_member is for text that does not parse: OuterScan walks the outermost
 * object member by member, stepping over values without building them, and parses only the one it
 * was asked for.
 */
#include "json_input.h"

#include <vector>

namespace ovrel {

namespace {

// The parser's text without its "[json.exception...] " mark and cut, as it
// quotes what it read last, which can be the whole text.
std::string cut_error_text(std::string text)
{
    if (auto end = text.find("] "); text.starts_with("[json.exception.") && end != std::string::npos)
        text.erase(0, end + 2);
    constexpr std::size_t limit = 200;
    if (text.size() > limit) {
        // text[cut] is the first byte to go. While it is a UTF-8 continuation byte the cut moves
        // back, so no character is split: with a three-byte character starting at byte 199, the
        // cut goes from 200 to 199 and the character is dropped whole.
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
        text += "\u2026";
    }
    return text;
}

// Builds the value as the parser reads it. A container opened too deep is
// skipped whole, with everything inside it; the rest is kept. Each event costs
// constant time, so a long array of objects reads in time linear in its size.
class DepthBoundBuilder {
public:
    explicit DepthBoundBuilder(JsonInput& input)
        : m_input(input)
    {
    }

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
    bool number_float(Json::number_float_t value, Json::string_t const&) { return add(Json(value)); }
    bool string(Json::string_t& value) { return add(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return add(Json(std::move(value))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& key)
    {
        if (m_skipped == 0)
            m_key = std::move(key);
        return true;
    }

    bool parse_error(std::size_t, std::string const&, nlohmann::detail::exception const& error)
    {
        // Returning false ends the parse, and parse_json_input then discards the partly built
        // value.
        m_input.error = cut_error_text(error.what());
        return false;
    }

private:
    // Places a value into the innermost open container, or makes it the root.
    Json* place(Json value)
    {
        // With nothing open this is the root. The returned address lets open() push a container
        // that already sits in its final place.
        if (m_open.empty()) {
            m_input.value = std::move(value);
            return &m_input.value;
        }
        Json& parent = *m_open.back();
        if (parent.is_object()) {
            // A repeated key reuses its slot, so the last value wins: {"a":1,"a":2} gives 2.
            Json& slot = parent[m_key];
            slot = std::move(value);
            return &slot;
        }
        parent.push_back(std::move(value));
        return &parent.back();
    }

    bool add(Json value)
    {
        if (m_skipped == 0)
            place(std::move(value));
        return true;
    }

    bool open(Json container)
    {
        // m_open.size() is the number of containers around this one, so with a limit of 512 the
        // 513th is the first skipped. Containers inside a skipped one are only counted, so that
        // close() can tell which end belongs to the skipped outermost one: the count goes 1, 2, 1,
        // 0 for one nested in another.
        if (m_skipped > 0 || nests_too_deep(m_open.size())) {
            m_input.too_deep = true;
            ++m_skipped;
            return true;
        }
        m_open.push_back(place(std::move(container)));
        return true;
    }

    bool close()
    {
        // Ends pair with skipped starts first; a kept container is popped only once nothing is
        // being skipped.
        if (m_skipped > 0)
            --m_skipped;
        else
            m_open.pop_back();
        return true;
    }

    JsonInput& m_input;
    // Pointers into the tree under m_input.value, outermost first. Only the last container grows,
    // and its elements are not open themselves, so an array that moves its elements while growing
    // leaves these pointers valid.
    std::vector<Json*> m_open;
    std::size_t m_skipped { 0 };
    std::string m_key;
};

}

JsonInput parse_json_input(std::string_view text)
{
    JsonInput input;
    DepthBoundBuilder builder(input);
    // too_deep and error stay set as the builder left them, so a text can be both too deep and not
    // JSON.
    if (!Json::sax_parse(text.begin(), text.end(), &builder))
        input.value = Json(Json::value_t::discarded);
    return input;
}

namespace {

// Steps over the parts of a JSON text without judging what is inside a
// string or a number: enough to find where a member starts and ends.
class OuterScan {
public:
    explicit OuterScan(std::string_view text)
        : m_text(text)
    {
    }

    std::optional<Json> member(std::string_view wanted)
    {
        skip_space();
        if (!take('{'))
            return std::nullopt;
        while (true) {
            skip_space();
            auto key = string_token();
            if (!key)
                return std::nullopt;
            skip_space();
            if (!take(':'))
                return std::nullopt;
            skip_space();
            // The token still has its quotes, hence the 2 and the offset of 1: "id" is 4
            // characters for a wanted name of 2. Escapes are not decoded, so a key matches only as
            // it is written.
            bool is_wanted = key->size() == wanted.size() + 2 && key->substr(1, wanted.size()) == wanted;
            if (is_wanted && m_at < m_text.size() && m_text[m_at] != '{' && m_text[m_at] != '[') {
                auto token = scalar_token();
                if (!token)
                    return std::nullopt;
                // The last argument turns exceptions off; a token that is not JSON, such as tru,
                // comes back discarded and counts as not found.
                auto value = Json::parse(token->begin(), token->end(), nullptr, false);
                if (value.is_discarded())
                    return std::nullopt;
                return value;
            }
            if (!skip_value())
                return std::nullopt;
            skip_space();
            // After a value only a comma leads to another member; a closing brace or anything else
            // ends the search.
            if (!take(','))
                return std::nullopt;
        }
    }

private:
    void skip_space()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    bool take(char expected)
    {
        if (m_at >= m_text.size() || m_text[m_at] != expected)
            return false;
        ++m_at;
        return true;
    }

    // A string with its quotes, escapes left as they are.
    std::optional<std::string_view> string_token()
    {
        std::size_t start = m_at;
        if (!take('"'))
            return std::nullopt;
        while (m_at < m_text.size()) {
            char c = m_text[m_at++];
            // Steps over the escaped character, so \" does not end the string. A backslash as the
            // last character moves m_at past the end, which ends the loop with no token.
            if (c == '\\')
                ++m_at;
            else if (c == '"')
                return m_text.substr(start, m_at - start);
        }
        return std::nullopt;
    }

    std::optional<std::string_view> scalar_token()
    {
        if (m_at < m_text.size() && m_text[m_at] == '"')
            return string_token();
        std::size_t start = m_at;
        // A number or literal runs up to the next separator, bracket end or space; 12, gives 12.
        // An empty run is no value.
        while (m_at < m_text.size() && std::string_view(",}] \t\n\r").find(m_text[m_at]) == std::string_view::npos)
            ++m_at;
        if (m_at == start)
            return std::nullopt;
        return m_text.substr(start, m_at - start);
    }

    bool skip_value()
    {
        if (m_at >= m_text.size())
            return false;
        if (m_text[m_at] != '{' && m_text[m_at] != '[')
            return scalar_token().has_value();
        // Counts braces and brackets together without matching their kinds. Strings are stepped
        // over whole, so the brace inside {"a":"}"} does not close anything and the count reaches
        // 0 only at the last character.
        std::size_t open = 0;
        while (m_at < m_text.size()) {
            char c = m_text[m_at];
            if (c == '"') {
                if (!string_token())
                    return false;
                continue;
            }
            ++m_at;
            if (c == '{' || c == '[')
                ++open;
            else if ((c == '}' || c == ']') && --open == 0)
                return true;
        }
        return false;
    }

    std::string_view m_text;
    std::size_t m_at { 0 };
};

}

std::optional<Json> read_outer_member(std::string_view text, std::string_view key)
{
    return OuterScan(text).member(key);
}

std::string json_depth_error_text()
{
    return "JSON nested deeper than " + std::to_string(max_json_depth) + " levels";
}

}
