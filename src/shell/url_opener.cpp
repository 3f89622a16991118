/*
 * Vets an address and hands it to the desktop's default handler, answering through a Reply.
 * check_openable_url parses the text and accepts a scheme only together with the part that scheme
 * needs; open_url runs this check first, so a refused address never reaches GIO. The launch is
 * asynchronous, and its callback settles the Reply.
 */
#include "shell/url_opener.h"

#include "shell/gobject_ptr.h"

namespace ovrel::shell {

namespace {

constexpr std::string_view refusal = "open_url only opens mailto:, tel:, http: and https: addresses";

struct GUriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

}

ShellResult<void> check_openable_url(std::string_view url)
{
    std::string text(url);
    // Given an explicit length, g_utf8_validate also rejects embedded NULs, so the C string parsed
    // below is the whole text and not a prefix of it.
    if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return Failure(std::string(refusal));
    GError* raw_error = nullptr;
    std::unique_ptr<GUri, GUriUnref> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &raw_error));
    GErrorPtr error(raw_error);
    if (!uri)
        return Failure(std::string(refusal));
    std::string scheme = g_uri_get_scheme(uri.get());
    for (auto& c : scheme)
        c = g_ascii_tolower(c);
    if (scheme == "http" || scheme == "https") {
        char const* host = g_uri_get_host(uri.get());
        if (!host || !*host)
            return Failure(std::string(refusal));
        return Success {};
    }
    if (scheme == "mailto" || scheme == "tel") {
        // GUri's path is never null but may be empty, as for a bare "mailto:".
        if (!*g_uri_get_path(uri.get()))
            return Failure(std::string(refusal));
        return Success {};
    }
    return Failure(std::string(refusal));
}

void open_url(GtkWindow* parent, std::string url, Reply reply)
{
    if (auto allowed = check_openable_url(url); !allowed) {
        reply(reject_with_text(allowed.error().text));
        return;
    }
    GdkDisplay* display = parent ? gtk_widget_get_display(GTK_WIDGET(parent)) : gdk_display_get_default();
    GObjectPtr<GdkAppLaunchContext> launch_context(gdk_display_get_app_launch_context(display));
    // The launch outlives this call, so the Reply moves to the heap; the callback's unique_ptr
    // takes it back and frees it.
    auto* pending = new Reply(std::move(reply));
    g_app_info_launch_default_for_uri_async(url.c_str(), G_APP_LAUNCH_CONTEXT(launch_context.get()), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Reply> reply(static_cast<Reply*>(data));
            GError* raw_error = nullptr;
            g_app_info_launch_default_for_uri_finish(result, &raw_error);
            GErrorPtr error(raw_error);
            if (error)
                (*reply)(reject_with_text(std::string("could not open the address: ") + error->message));
            else
                (*reply)(resolve_null());
        },
        pending);
}

}
