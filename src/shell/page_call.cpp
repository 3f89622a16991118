#include "shell/page_call.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "shell/page_text.h"

namespace ovrel::shell {

namespace {

constexpr char message_separator = '\x1e';

// The text made wholly ASCII (which also replaces invalid UTF-8), taking it.
GBytes* ascii_bytes(char* text, std::size_t size, std::size_t ascii_prefix)
{
    auto* ascii = new std::string(ascii_page_text({ text, size }, ascii_prefix));
    g_free(text);
    return g_bytes_new_with_free_func(ascii->c_str(), ascii->size() + 1, [](gpointer held) { delete static_cast<std::string*>(held); }, ascii);
}

}

// The call returns as soon as the page holds the texts; they are read in a task
// of the page's own right after, so the shell makes its next delivery while the
// page reads this one. A delivery that comes before the last was read has the
// last read first: the page never holds more than one unread, and a page slower
// than the stream still holds the shell back. The receiver is looked up at
// each message, as the page may wrap it.
char const page_receive_script[] = R"js(
const bridge = window.__ovrelBridge;
if (!bridge || typeof bridge.receive !== "function")
    return false;
let delivery = window.__ovrelDelivery;
if (!delivery) {
    delivery = window.__ovrelDelivery = { unread: null, wake: new MessageChannel() };
    delivery.read = () => {
        const texts = delivery.unread;
        delivery.unread = null;
        if (texts === null)
            return;
        for (const message of texts.split("\x1e")) {
            try {
                window.__ovrelBridge.receive(message);
            } catch (error) {
                console.error("ovrel bridge: receive failed", error);
            }
        }
    };
    delivery.wake.port1.onmessage = delivery.read;
}
delivery.read();
delivery.unread = messages;
delivery.wake.port2.postMessage(null);
return true;
)js";

GVariantPtr page_call_arguments(std::vector<std::string> messages)
{
    std::size_t size = messages.empty() ? 0 : messages.size() - 1;
    for (auto const& message : messages)
        size += message.size();
    // Joined straight into the buffer the string variant then owns: one copy of
    // the texts, not one for the join and another for the variant.
    auto* joined = static_cast<char*>(g_malloc(size + 1));
    char* end = joined;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i > 0)
            *end++ = message_separator;
        std::memcpy(end, messages[i].data(), messages[i].size());
        end += messages[i].size();
        std::string().swap(messages[i]);
    }
    *end = '\0';
    // Checked here, so the variant trusts it rather than reading it again, and
    // read once: a conversion starts where the check stopped. The channel's
    // texts arrive ASCII already, so for them this is one quick scan; it stays
    // because the variant is trusted to be valid UTF-8 whoever calls.
    std::size_t ascii_prefix = ascii_prefix_length({ joined, size });
    GBytes* bytes = ascii_prefix == size ? g_bytes_new_take(joined, size + 1) : ascii_bytes(joined, size, ascii_prefix);
    GVariant* text = g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE);
    g_bytes_unref(bytes);
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "messages", text);
    return GVariantPtr(g_variant_ref_sink(g_variant_builder_end(&arguments)));
}

namespace {

void on_page_called(GObject* view, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<std::function<void()>> taken(static_cast<std::function<void()>*>(data));
    GError* raw_error = nullptr;
    GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw_error));
    GErrorPtr error(raw_error);
    if (error)
        std::fprintf(stderr, "ovrel: the page did not take bridge messages: %s\n", error->message);
    else if (value && jsc_value_is_boolean(value.get()) && !jsc_value_to_boolean(value.get()))
        std::fprintf(stderr, "ovrel: the page has no bridge receiver; messages were dropped\n");
    (*taken)();
}

}

void call_page(WebKitWebView* view, std::vector<std::string> messages, std::function<void()> taken)
{
    // The view reads the arguments during the call and keeps no reference.
    GVariantPtr arguments = page_call_arguments(std::move(messages));
    webkit_web_view_call_async_javascript_function(view, page_receive_script, -1, arguments.get(), nullptr, nullptr, nullptr,
        on_page_called, new std::function<void()>(std::move(taken)));
}

}
