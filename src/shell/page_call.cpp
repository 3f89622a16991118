#include "shell/page_call.h"

#include <cstring>

namespace ovrel::shell {

namespace {

constexpr char message_separator = '\x1e';

}

char const page_receive_script[] = R"js(
const bridge = window.__ovrelBridge;
if (!bridge || typeof bridge.receive !== "function")
    return false;
for (const message of messages.split("\x1e")) {
    try {
        bridge.receive(message);
    } catch (error) {
        console.error("ovrel bridge: receive failed", error);
    }
}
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
    if (!g_utf8_validate_len(joined, size, nullptr)) {
        char* valid = g_utf8_make_valid(joined, static_cast<gssize>(size));
        g_free(joined);
        joined = valid;
        size = std::strlen(valid);
    }
    // Checked above, so the variant trusts it rather than reading it again.
    GBytes* bytes = g_bytes_new_take(joined, size + 1);
    GVariant* text = g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE);
    g_bytes_unref(bytes);
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "messages", text);
    return GVariantPtr(g_variant_ref_sink(g_variant_builder_end(&arguments)));
}

}
