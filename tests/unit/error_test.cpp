/*
 * Builds OvrelError values through their named factory functions and compares the numeric code,
 * the stored message and the exact JSON text. In that text `code` stands before `message`. The
 * message is kept as it was given, and quotes, backslashes and line breaks are escaped just on the
 * way into JSON.
 */
#include <gtest/gtest.h>

#include "error.h"

using ovrel::ErrorCode;
using ovrel::OvrelError;

TEST(ovrel_error, every_variant_writes_its_code_and_message_alone)
{
    struct Case {
        OvrelError error;
        char const* code;
    };
    Case const cases[] = {
        { OvrelError::ConnectionError("a"), "CONNECTION_ERROR" },
        { OvrelError::NotConnected("a"), "NOT_CONNECTED" },
        { OvrelError::NotFound("a"), "NOT_FOUND" },
        { OvrelError::AuthError("a"), "AUTH_ERROR" },
        { OvrelError::TopicError("a"), "TOPIC_ERROR" },
        { OvrelError::ConsumerError("a"), "CONSUMER_ERROR" },
        { OvrelError::ConfigError("a"), "CONFIG_ERROR" },
        { OvrelError::InternalError("a"), "INTERNAL_ERROR" },
        { OvrelError::ReadOnly("a"), "READ_ONLY" },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto const& [error, code] = cases[i];
        // The index stands in for the enumerator's value, so the table must follow the order of
        // ErrorCode from 0: NotFound is the third row and has to be 2.
        EXPECT_EQ(static_cast<std::size_t>(error.code()), i);
        EXPECT_EQ(error.to_json().dump(), std::string("{\"code\":\"") + code + "\",\"message\":\"a\"}");
        EXPECT_EQ(error.message(), "a");
    }
}

TEST(ovrel_error, empty_and_escaped_messages_are_written_with_json_escapes)
{
    EXPECT_EQ(OvrelError::ReadOnly("").to_json().dump(), R"({"code":"READ_ONLY","message":""})");
    auto error = OvrelError::TopicError("say \"hi\"\\\nnow");
    EXPECT_EQ(error.to_json().dump(), R"({"code":"TOPIC_ERROR","message":"say \"hi\"\\\nnow"})");
    EXPECT_EQ(error.message(), "say \"hi\"\\\nnow");
}
