// The page call that hands queued messages to the page: its arguments, and
// its script run in a script engine of its own against a stand-in page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glib.h>
#include <jsc/jsc.h>

#include "shell/page_call.h"

using namespace ovrel::shell;

namespace {

// The `messages` argument as the page's receiving function sees it.
std::string messages_argument(GVariant* arguments)
{
    // The lookup gives null both when the key is missing and when its value is not a string, and
    // otherwise a reference of its own that GVariantPtr gives back.
    GVariantPtr text(g_variant_lookup_value(arguments, "messages", G_VARIANT_TYPE_STRING));
    if (!text)
        return "<no messages argument>";
    gsize length = 0;
    // The bytes belong to the variant, so they are copied into a std::string before `text` lets go
    // of it.
    char const* data = g_variant_get_string(text.get(), &length);
    return std::string(data, length);
}

// A stand-in page: a bridge that records what it receives (and throws for the
// text "throw"), and message ports whose tasks run only when the test says so.
class ScriptedPage {
public:
    ScriptedPage()
        : m_context(jsc_context_new())
    {
        // A bare script context has no window, console or MessageChannel, so each is made here.
        // postMessage only queues a task, which looks up port1.onmessage when it runs; a handler
        // may therefore be set after the port is made.
        evaluate(R"js(
            var window = globalThis;
            var received = [];
            var errors = 0;
            var tasks = [];
            var console = { error: () => { errors++; } };
            class MessageChannel {
                constructor() {
                    this.port1 = { onmessage: null };
                    this.port2 = { postMessage: () => tasks.push(() => this.port1.onmessage()) };
                }
            }
            window.__ovrelBridge = { receive(text) { if (text === "throw") throw new Error(text); received.push(text); } };
        )js");
        // The script is a function body that reads `messages` and returns its result, so it is
        // wrapped in a function that can be called once per delivery.
        std::string call = std::string("var deliver = (messages) => {") + page_receive_script + "};";
        evaluate(call);
    }

    // The page call with the texts as the shell joins them; its result.
    bool deliver(std::string const& joined) { return evaluate("deliver(" + quoted(joined) + ")") == "true"; }
    // Each task is taken off the list before it runs and the length is read anew, so tasks queued
    // by a task run as well.
    void run_tasks() { evaluate("while (tasks.length > 0) tasks.shift()();"); }
    std::string received() { return evaluate("received.join(' ')"); }
    // Gives the result as text, so a script's true comes back as "true". A script that throws
    // fails the test and gives an empty text, which deliver() reads as false.
    std::string evaluate(std::string const& code)
    {
        GObjectPtr<JSCValue> value(jsc_context_evaluate(m_context.get(), code.c_str(), static_cast<gssize>(code.size())));
        // The exception stays with the context until it is cleared; left there, it would be
        // reported again by the next evaluation.
        if (JSCException* exception = jsc_context_get_exception(m_context.get())) {
            ADD_FAILURE() << jsc_exception_get_message(exception);
            jsc_context_clear_exception(m_context.get());
            return {};
        }
        GCharPtr text(jsc_value_to_string(value.get()));
        return text ? text.get() : "";
    }

private:
    // Only the record separator is escaped. A quote, a backslash or a line break would change the
    // script literal, so the tests keep to plain words.
    static std::string quoted(std::string const& text)
    {
        std::string out = "\"";
        for (char c : text)
            out += c == '\x1e' ? std::string("\\x1e") : std::string(1, c);
        return out + "\"";
    }
    GObjectPtr<JSCContext> m_context;
};

}

TEST(page_receive_script, returns_before_the_page_reads_and_then_hands_every_text_over_in_order)
{
    ScriptedPage page;
    // The literals are split because a C++ \x escape takes every hex digit that follows: "\x1eb"
    // would be read as one character, not as the separator and a b.
    EXPECT_TRUE(page.deliver("a\x1e" "b\x1e" "c"));
    EXPECT_EQ(page.received(), "");
    page.run_tasks();
    EXPECT_EQ(page.received(), "a b c");
    EXPECT_TRUE(page.deliver("d"));
    page.run_tasks();
    EXPECT_EQ(page.received(), "a b c d");
}

TEST(page_receive_script, reads_an_unread_delivery_before_taking_the_next_so_the_page_holds_at_most_one)
{
    ScriptedPage page;
    page.deliver("a\x1e" "b");
    page.deliver("c");
    // Delivering "c" made the script read the waiting "a" and "b" first, without a task having
    // run; "c" now waits in their place, until "d" pushes it through in the same way.
    EXPECT_EQ(page.received(), "a b");
    page.deliver("d");
    EXPECT_EQ(page.received(), "a b c");
    page.run_tasks();
    EXPECT_EQ(page.received(), "a b c d");
    EXPECT_EQ(page.evaluate("tasks.length"), "0");
}

TEST(page_receive_script, goes_on_past_a_text_the_page_fails_to_receive)
{
    ScriptedPage page;
    // The error must be caught for each text on its own: caught around the whole loop, it would
    // lose the "b" behind it.
    page.deliver("a\x1e" "throw\x1e" "b");
    page.run_tasks();
    EXPECT_EQ(page.received(), "a b");
    EXPECT_EQ(page.evaluate("errors"), "1");
}

TEST(page_receive_script, tells_the_shell_when_the_page_has_no_bridge)
{
    ScriptedPage page;
    // The script has to answer with something other than true and not throw, since evaluate()
    // counts an exception as a failure.
    page.evaluate("delete window.__ovrelBridge;");
    EXPECT_FALSE(page.deliver("a"));
    page.run_tasks();
    EXPECT_EQ(page.received(), "");
}

TEST(page_call_arguments, are_owned_by_the_caller_not_floating)
{
    // The web view reads the arguments without taking a floating reference:
    // a floating one would never be freed, nor the texts it holds.
    GVariantPtr arguments = page_call_arguments({ R"({"event":"a"})", R"({"event":"b"})" });
    ASSERT_TRUE(arguments);
    EXPECT_FALSE(g_variant_is_floating(arguments.get()));
    // A dictionary of string keys to boxed values, from which messages_argument() looks up its
    // text.
    EXPECT_TRUE(g_variant_is_of_type(arguments.get(), G_VARIANT_TYPE_VARDICT));
}

TEST(page_call_arguments, join_the_texts_in_order_by_the_record_separator)
{
    struct Case {
        char const* what;
        std::vector<std::string> messages;
        std::string joined;
    };
    // JSON escapes control characters inside its strings, so a raw 0x1e can only be a separator.
    // An empty text still counts: "a", "" and "b" give two separators in a row. Characters beyond
    // ASCII travel as escapes, which parsing the JSON turns back.
    std::vector<Case> const cases = {
        { "one text", { R"({"id":1})" }, R"({"id":1})" },
        { "three texts", { "[1]", "[2]", "[3]" }, "[1]\x1e[2]\x1e[3]" },
        { "an empty text among others", { "a", "", "b" }, "a\x1e\x1e" "b" },
        { "text beyond ASCII, escaped", { "\"gr\xc3\xbc\xc3\x9f\"", "\"\xe2\x82\xac\"" }, "\"gr\\u00fc\\u00df\"\x1e\"\\u20ac\"" },
        { "invalid UTF-8, replaced", { "a\xff", "b" }, "a\\ufffd\x1e" "b" },
        { "a NUL byte, replaced rather than cutting the rest off", { std::string("a\0b", 3), "c" }, "a\\ufffd" "b\x1e" "c" },
    };
    for (auto const& test : cases) {
        GVariantPtr arguments = page_call_arguments(test.messages);
        EXPECT_EQ(messages_argument(arguments.get()), test.joined) << test.what;
    }
}

TEST(page_call_arguments, carry_a_large_batch_whole)
{
    std::vector<std::string> messages;
    std::string expected;
    // Each text is a little over 200 bytes, which makes more than 4 MB in one argument.
    for (int i = 0; i < 20'000; ++i) {
        messages.push_back("{\"n\":" + std::to_string(i) + ",\"text\":\"" + std::string(200, 'm') + "\"}");
        expected += (i > 0 ? "\x1e" : "") + messages.back();
    }
    // The expected text is complete by now, so the list can be moved away.
    GVariantPtr arguments = page_call_arguments(std::move(messages));
    EXPECT_EQ(messages_argument(arguments.get()), expected);
}
