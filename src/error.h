/*
 * Carries failures as values: a function returns a Result that holds either its value or an error,
 * and the caller tests it before reading one side. The default error is OvrelError, built through
 * its named factories and turned into JSON when it has to leave the backend. TRY chains such
 * calls: it yields the value or returns the error from the enclosing function, whose return type
 * must be constructible from that error. It is a GNU statement expression, so it needs a compiler
 * with that extension.
 */
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

namespace ovrel {

// The values run from 0 without gaps and index the table in error_code_text, so a new code needs
// its text at the same position there.
enum class ErrorCode : std::size_t {
    ConnectionError,
    NotConnected,
    NotFound,
    AuthError,
    TopicError,
    ConsumerError,
    ConfigError,
    InternalError,
    ReadOnly,
};

std::string_view error_code_text(ErrorCode code);

// The backend's only error: a code and the text the user sees. The code alone
// picks the variant, so the class keeps the pair instead of nine subtypes.
class OvrelError {
public:
    static OvrelError ConnectionError(std::string message) { return {ErrorCode::ConnectionError, std::move(message)}; }
    static OvrelError NotConnected(std::string message) { return {ErrorCode::NotConnected, std::move(message)}; }
    static OvrelError NotFound(std::string message) { return {ErrorCode::NotFound, std::move(message)}; }
    static OvrelError AuthError(std::string message) { return {ErrorCode::AuthError, std::move(message)}; }
    static OvrelError TopicError(std::string message) { return {ErrorCode::TopicError, std::move(message)}; }
    static OvrelError ConsumerError(std::string message) { return {ErrorCode::ConsumerError, std::move(message)}; }
    static OvrelError ConfigError(std::string message) { return {ErrorCode::ConfigError, std::move(message)}; }
    static OvrelError InternalError(std::string message) { return {ErrorCode::InternalError, std::move(message)}; }
    static OvrelError ReadOnly(std::string message) { return {ErrorCode::ReadOnly, std::move(message)}; }

    ErrorCode code() const { return m_code; }
    // The display text is the message alone, whatever the code.
    std::string const& message() const { return m_message; }
    nlohmann::ordered_json to_json() const;

    bool operator==(OvrelError const&) const = default;

private:
    // Private, so an error is built through one of the named factories, which pairs the message
    // with its code.
    OvrelError(ErrorCode code, std::string message)
        : m_code(code)
        , m_message(std::move(message))
    {
    }

    ErrorCode m_code;
    std::string m_message;
};

// A value or an error. Module edges return this instead of throwing.
template<typename T, typename E = OvrelError>
class [[nodiscard]] Result {
public:
    // This constructor and the next are implicit, so a function can simply return a value or an
    // error. T and E must be different types, or the two would clash.
    Result(T value)
        : m_storage(std::in_place_index<0>, std::move(value))
    {
    }
    Result(E error)
        : m_storage(std::in_place_index<1>, std::move(error))
    {
    }

    bool has_value() const { return m_storage.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // std::get throws std::bad_variant_access when the error is held, so test has_value() first.
    T& value() & { return std::get<0>(m_storage); }
    T const& value() const& { return std::get<0>(m_storage); }
    T&& value() && { return std::get<0>(std::move(m_storage)); }
    T* operator->() { return &value(); }
    T const* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    T const& operator*() const& { return value(); }

    E& error() & { return std::get<1>(m_storage); }
    E const& error() const& { return std::get<1>(m_storage); }
    E&& error() && { return std::get<1>(std::move(m_storage)); }

private:
    std::variant<T, E> m_storage;
};

// Lets a function returning Result<void> end with an explicit success value.
struct Success { };

template<typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(Success) { }
    Result(E error)
        : m_error(std::move(error))
    {
    }

    // No stored error means success, so a default-built Result<void> has succeeded.
    bool has_value() const { return !m_error.has_value(); }
    explicit operator bool() const { return has_value(); }
    void value() const { }
    // Call only after has_value() returned false: dereferencing an empty optional is undefined,
    // with no exception as in the general template.
    E& error() & { return *m_error; }
    E const& error() const& { return *m_error; }
    E&& error() && { return std::move(*m_error); }

private:
    std::optional<E> m_error;
};

}

// Evaluates a Result; on error returns the error from the enclosing function,
// otherwise yields the value.
#define TRY(expression)                                \
    ({                                                 \
        auto _try_result = (expression);               \
        if (!_try_result.has_value())                  \
            return std::move(_try_result).error();     \
        std::move(_try_result).value();                \
    })
