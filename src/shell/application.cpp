/*
 * Runs the GTK application around one WebKit window that shows the embedded pages.
 * ApplicationBuilder::build gathers every part in a heap-allocated State and registers the
 * application; run then enters the main loop, where the first activation creates the web context
 * and the window. Page messages go from the window to the bridge, and answers return through the
 * channel's deliverer, while serve_asset answers the page's file requests. The callbacks hold a
 * raw pointer to State, so it must stay at one address and outlive the window and the web context;
 * ~Application takes them down in that order.
 */
#include "shell/application.h"

#include <cstdio>
#include <csignal>
#include <cstring>

#include <glib-unix.h>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "shell/bridge.h"
#include "shell/credential_store.h"
#include "shell/gobject_ptr.h"
#include "shell/main_window.h"
#include "shell/shell_commands.h"
#include "shell/updater.h"
#include "shell/url_opener.h"
#include "shell/web_extensions.h"

namespace ovrel::shell {

namespace {

#ifdef OVREL_DEVELOPER_TOOLS
constexpr bool developer_tools = true;
#else
constexpr bool developer_tools = false;
#endif

// Plug-in gate in front of the shell's commands: a command of a plug-in that
// was not registered is unknown.
class PluginGate final : public CommandHandler {
public:
    // Keeps only a reference to the commands, which must outlive the gate; State declares
    // shell_commands before gate for this.
    PluginGate(std::set<Plugin> plugins, CommandHandler& commands)
        : m_plugins(std::move(plugins))
        , m_commands(commands)
    {
    }

    void run(BridgeRequest const& request, Reply reply) override
    {
        auto const& name = request.name;
        // Names outside the three plug-in families stay true and go on to the commands, which
        // decide for themselves whether they know them.
        bool registered = true;
        if (name == "open_url")
            registered = m_plugins.contains(Plugin::UrlOpener);
        else if (name.starts_with("dialog_"))
            registered = m_plugins.contains(Plugin::Dialogs);
        else if (name.starts_with("updater_"))
            registered = m_plugins.contains(Plugin::Updater);
        if (!registered) {
            // Each request is answered by one side only: here, or by m_commands after the reply
            // has been moved to it.
            reply(reject_with_text(command_not_found_text(name)));
            return;
        }
        m_commands.run(request, std::move(reply));
    }

private:
    std::set<Plugin> m_plugins;
    CommandHandler& m_commands;
};

}

// The member order matters. Members are built from top to bottom, and shell_commands, gate and
// bridge are given references to members above them; destruction runs the other way, so users go
// before what they use.
struct Application::State {
    // The plug-in set is copied into the gate, not moved, because url_opener still reads it
    // afterwards.
    State(ApplicationContext context_, std::shared_ptr<PageChannel> channel_, Backend& backend_, std::set<Plugin> plugins)
        : context(std::move(context_))
        , channel(std::move(channel_))
        , backend(backend_)
        , updater(context.updater, context.identity.version)
        , shell_commands(updater, chosen_paths)
        , gate(plugins, shell_commands)
        , bridge(context.grants, context.window.label, backend, chosen_paths, credentials, gate, channel)
        , url_opener(plugins.contains(Plugin::UrlOpener))
        , decompressed(context.assets.assets())
    {
    }

    ApplicationContext context;
    std::shared_ptr<PageChannel> channel;
    Backend& backend;
    Updater updater;
    CredentialStore credentials;
    ChosenPaths chosen_paths;
    ShellCommands shell_commands;
    PluginGate gate;
    Bridge bridge;
    bool url_opener;
    // Starts decompressing as soon as State is built, before any page asks. It works on the
    // entries of context.assets, so context must be declared earlier.
    DecompressedAssets decompressed;
    bool automated = false;
    // An owned reference without a smart pointer: released in ~Application, or by build when
    // registration fails.
    GtkApplication* application = nullptr;
    GObjectPtr<WebKitWebContext> web_context;
    std::unique_ptr<MainWindow> window;
    std::function<void()> on_exit;
};

namespace {

// Each refusal carries the same not-found code; only the message differs. A request must be
// finished once, so callers return right after this.
void fail_request(WebKitURISchemeRequest* request, char const* reason)
{
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, reason));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

// Serves the embedded files of the application's own origin, decompressed,
// with the content-security policy. Anything else fails.
void serve_asset(WebKitURISchemeRequest* request, gpointer data)
{
    auto* state = static_cast<Application::State*>(data);
    char const* uri = webkit_uri_scheme_request_get_uri(request);
    if (!uri || origin_of(uri) != app_origin) {
        fail_request(request, "not an address of the application");
        return;
    }
    char const* method = webkit_uri_scheme_request_get_http_method(request);
    // A request without a method is treated as GET.
    if (method && std::strcmp(method, "GET") != 0) {
        fail_request(request, "only GET is served");
        return;
    }
    // The path must equal a table entry exactly; no default file name is added to a directory.
    auto const* asset = state->context.assets.find(webkit_uri_scheme_request_get_path(request));
    if (!asset) {
        fail_request(request, "no such file in the application");
        return;
    }
    // The first request for a file may wait here for its decompression to end.
    auto bytes = state->decompressed.take(*asset);
    if (!bytes) {
        fail_request(request, bytes.error().text.c_str());
        return;
    }

    // The string moves to the heap so that GBytes can use its memory without a copy; the free
    // function deletes it when the last reference goes.
    auto* content = new std::string(std::move(bytes.value()));
    GBytes* body = g_bytes_new_with_free_func(content->data(), content->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, content);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
    // The stream holds its own reference, so this gives up only ours. The size had to be read
    // before it.
    g_bytes_unref(body);
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    // For example, text/css becomes "text/css; charset=utf-8", while image/png stays as it is.
    std::string content_type = std::string(asset->content_type) + (asset->content_type.starts_with("text/") ? "; charset=utf-8" : "");
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    // Custom headers replace the response's own, so the type is named here too.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", state->context.content_security_policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Referrer-Policy", "no-referrer");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data)
{
    auto* state = static_cast<Application::State*>(data);
    // The session gets the view that is already there rather than a new one, or null while no
    // window exists.
    return state->window ? state->window->web_view() : nullptr;
}

// A WebDriver session drives the application's own window.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
{
    auto* state = static_cast<Application::State*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, state->context.identity.product_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    // Numbers that cannot be read stay 0: "1.4" gives 1, 4, 0, and "1.4.2-beta" gives 1, 4, 2.
    std::sscanf(state->context.identity.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), state);
}

std::string user_directory(char const* base)
{
    GCharPtr path(g_build_filename(base, "ovrel", nullptr));
    return path.get();
}

// Local storage is kept by origin in fixed directories, so it survives restarts.
GObjectPtr<WebKitWebContext> create_web_context(Application::State* state)
{
    auto data_directory = user_directory(g_get_user_data_dir());
    auto cache_directory = user_directory(g_get_user_cache_dir());
    GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
        "base-data-directory", data_directory.c_str(), "base-cache-directory", cache_directory.c_str(), nullptr));
    GObjectPtr<WebKitWebContext> web_context(webkit_web_context_new_with_website_data_manager(data_manager.get()));
    webkit_web_context_set_cache_model(web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    load_web_extensions(web_context.get());

    // A string_view does not promise a terminating NUL, so the C calls get a std::string.
    std::string scheme(app_scheme);
    // The handler receives the raw state, and the null last argument means WebKit will not free
    // it.
    webkit_web_context_register_uri_scheme(web_context.get(), scheme.c_str(), serve_asset, state, nullptr);
    auto* security = webkit_web_context_get_security_manager(web_context.get());
    // Secure gives the page a secure context; CORS-enabled is required for
    // top-level loads of a custom scheme.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    // The alerts notify only where permission is already granted; the
    // application's own page has it, no other origin does.
    g_signal_connect(web_context.get(), "initialize-notification-permissions", G_CALLBACK(+[](WebKitWebContext* context, gpointer) {
        std::string page = std::string(app_origin) + "/";
        WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(page.c_str());
        GList* allowed = g_list_append(nullptr, origin);
        webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
        // This frees the list's links only, so the origin needs its own unref.
        g_list_free(allowed);
        webkit_security_origin_unref(origin);
    }),
        nullptr);

    if (state->automated) {
        webkit_web_context_set_automation_allowed(web_context.get(), TRUE);
        g_signal_connect(web_context.get(), "automation-started", G_CALLBACK(on_automation_started), state);
    }
    return web_context;
}

// Runs on the first start and again whenever a later launch with the same id passes its activation
// to this instance; the second case only raises the existing window.
void on_activate(GtkApplication* application, gpointer data)
{
    auto* state = static_cast<Application::State*>(data);
    if (state->window) {
        state->window->present();
        return;
    }
    if (!state->web_context)
        state->web_context = create_web_context(state);

    MainWindowOptions options;
    options.automated = state->automated;
    options.developer_tools = developer_tools;
    state->window = MainWindow::create(application, state->web_context.get(), state->context, options,
        [state](std::string_view text, std::string_view origin) { state->bridge.receive(text, origin); });
    if (state->url_opener) {
        // Without the plug-in open_external stays unset. No page call waits for this answer, so a
        // rejection is only written to stderr.
        state->window->open_external = [state](std::string url) {
            open_url(state->window ? state->window->gtk_window() : nullptr, std::move(url), [](CommandAnswer answer) {
                if (!answer.resolved)
                    std::fprintf(stderr, "ovrel: %s\n", answer.json.c_str());
            });
        };
    }
    // Both the channel and the shell commands reach the window, so both are cut off once it is
    // destroyed.
    state->window->on_destroyed = [state] {
        state->channel->clear_deliverer();
        state->shell_commands.set_window(nullptr);
    };
    state->shell_commands.set_window(state->window.get());
    // taken is called on either path: the window is given it along with the messages, and without
    // a window the messages are dropped and it is called at once.
    state->channel->set_deliverer([state](std::vector<std::string> messages, std::function<void()> taken) {
        if (state->window)
            state->window->deliver(std::move(messages), std::move(taken));
        else
            taken();
    });
    state->window->present();
}

// GApplication emits this after its main loop ends, whether the window closed or a signal asked to
// quit, so on_exit is reached from both.
void on_shutdown(GApplication*, gpointer data)
{
    auto* state = static_cast<Application::State*>(data);
    if (state->on_exit)
        state->on_exit();
}

}

ShellResult<std::unique_ptr<Application>> ApplicationBuilder::build(ApplicationContext context)
{
    if (!m_backend)
        return Failure(std::string("no command dispatcher was installed"));
    // The program name gives the X11 window class ("Ovrel") that the desktop entry's
    // StartupWMClass names, so launchers and window lists show the entry's icon.
    g_set_prgname(context.identity.product_name.c_str());
    // GTK takes the window class from the program name while initialising, so the name must be set
    // before this. Unlike gtk_init, the check returns false instead of ending the process, which
    // lets build report the failure.
    if (!gtk_init_check(nullptr, nullptr))
        return Failure(std::string("no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)"));

    // The context is moved away here; later lines must read state->context.
    auto state = std::make_unique<Application::State>(std::move(context), m_channel, *m_backend, m_plugins);
    // A WebDriver session starts its own instance next to any other.
    state->automated = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    // By default a second launch hands its activation to the running instance. The non-unique flag
    // turns that off for automated runs.
    GApplicationFlags flags = state->automated ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
    state->application = gtk_application_new(state->context.identity.identifier.c_str(), flags);
    g_set_application_name("Ovrel");
    g_signal_connect(state->application, "activate", G_CALLBACK(on_activate), state.get());
    g_signal_connect(state->application, "shutdown", G_CALLBACK(on_shutdown), state.get());

    GError* raw_error = nullptr;
    // Registering here rather than inside run lets a failure come back from build as a text. A
    // second launch also succeeds here, as a remote of the first.
    if (!g_application_register(G_APPLICATION(state->application), nullptr, &raw_error)) {
        GErrorPtr error(raw_error);
        std::string text = error ? error->message : "registration failed";
        // No Application exists yet whose destructor would release this, so it is done by hand.
        g_object_unref(state->application);
        state->application = nullptr;
        return Failure(std::move(text));
    }
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<Application>(new Application(std::move(state)));
}

Application::Application(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

Application::~Application()
{
    if (!m_state)
        return;
    // The channel is silenced first, so no message is delivered to a window being destroyed. The
    // window goes before the web context its view belongs to, and State itself goes last, after
    // this body.
    m_state->channel->clear_deliverer();
    m_state->window.reset();
    m_state->web_context.reset();
    if (m_state->application)
        g_object_unref(m_state->application);
}

int Application::run(std::function<void()> on_exit)
{
    m_state->on_exit = std::move(on_exit);
    // A termination request leaves through the same exit as closing the window.
    for (int signal_number : { SIGTERM, SIGINT, SIGHUP }) {
        // GLib runs this callback from the main loop, not inside the signal handler, so it may
        // call g_application_quit. Returning G_SOURCE_CONTINUE keeps the watch, so a repeated
        // signal does not fall back to killing the process.
        g_unix_signal_add(signal_number, [](gpointer data) -> gboolean {
            g_application_quit(G_APPLICATION(data));
            return G_SOURCE_CONTINUE;
        }, m_state->application);
    }
    // No command line is passed on, so GApplication parses no options.
    return g_application_run(G_APPLICATION(m_state->application), 0, nullptr);
}

}
