/*
 * Builds the application window around one web view and connects the two: it loads the page,
 * passes the page's messages to the handler, delivers messages back, and decides what the page may
 * navigate to, download or ask for. create makes the object and then its widgets, whose signals
 * carry the object's address. GTK can destroy the window before this object goes; the destroy
 * handler then clears the widget pointers, and the public methods test them before use. Commands
 * such as close and start_dragging act on the same window, the latter using the last button press
 * seen on the view.
 */
#include "shell/main_window.h"

#include <cstdio>

#include "shell/gobject_ptr.h"
#include "shell/page_call.h"
#include "shell/url_opener.h"

namespace ovrel::shell {

namespace {

// No null test is needed, since unique_ptr does not call its deleter for null.
struct GUriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

// The corners reach further than the strips are thick, so a diagonal resize is easier to hit. Each
// corner covers the last 12 pixels of the two edges it joins.
constexpr int edge_thickness = 5;
constexpr int corner_size = 12;

// The two alignments place a strip: FILL stretches it along its edge, START and END pin it to a
// side. A corner has no FILL, and add_resize_edges relies on that when it picks the size.
struct EdgePlacement {
    GdkWindowEdge edge;
    GtkAlign horizontal;
    GtkAlign vertical;
    char const* cursor;
};

// Edges first, corners last, so the corners lie on top where they overlap.
constexpr EdgePlacement edge_placements[] = {
    { GDK_WINDOW_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, "n-resize" },
    { GDK_WINDOW_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, "s-resize" },
    { GDK_WINDOW_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, "w-resize" },
    { GDK_WINDOW_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, "e-resize" },
    { GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, "nw-resize" },
    { GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, "ne-resize" },
    { GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, "sw-resize" },
    { GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, "se-resize" },
};

bool is_corner(GdkWindowEdge edge)
{
    return edge == GDK_WINDOW_EDGE_NORTH_WEST || edge == GDK_WINDOW_EDGE_NORTH_EAST || edge == GDK_WINDOW_EDGE_SOUTH_WEST
        || edge == GDK_WINDOW_EDGE_SOUTH_EAST;
}

// The one address of the page, used for the first load and again after the web process ends.
std::string page_uri(ApplicationContext const& context) { return std::string(app_origin) + "/" + context.window.page; }

}

std::string origin_of(std::string_view uri)
{
    // Copied because g_uri_parse needs a terminated string, which a view does not promise.
    std::string text(uri);
    std::unique_ptr<GUri, GUriUnref> parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!parsed || !g_uri_get_host(parsed.get()) || !*g_uri_get_host(parsed.get()))
        return {};
    std::string origin = std::string(g_uri_get_scheme(parsed.get())) + "://" + g_uri_get_host(parsed.get());
    // GLib reports -1 when the address names no port, and then none is added.
    if (g_uri_get_port(parsed.get()) != -1)
        origin += ":" + std::to_string(g_uri_get_port(parsed.get()));
    return origin;
}

// Compares the whole origin, so another port or a longer host name that merely begins the same
// does not count.
bool is_app_uri(std::string_view uri) { return origin_of(uri) == app_origin; }

MainWindow::MainWindow(ApplicationContext const& context, MessageHandler on_message)
    : m_context(context)
    , m_on_message(std::move(on_message))
{
}

std::unique_ptr<MainWindow> MainWindow::create(GtkApplication* application, WebKitWebContext* web_context, ApplicationContext const& context,
    MainWindowOptions options, MessageHandler on_message)
{
    // The object is on the heap before build runs, because build registers its address with the
    // signals and that address must not change afterwards.
    std::unique_ptr<MainWindow> window(new MainWindow(context, std::move(on_message)));
    window->build(application, web_context, options);
    return window;
}

// Handlers go first. Otherwise destroying the window would call the destroy handler, and through
// it on_destroyed, on an object already being torn down. If the window was destroyed earlier, both
// pointers are null and nothing is left to do.
MainWindow::~MainWindow()
{
    if (m_view)
        g_signal_handlers_disconnect_by_data(m_view, this);
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        gtk_widget_destroy(GTK_WIDGET(m_window));
    }
}

void MainWindow::build(GtkApplication* application, WebKitWebContext* web_context, MainWindowOptions options)
{
    auto const& settings = m_context.window;
    m_window = GTK_WINDOW(gtk_application_window_new(application));
    gtk_window_set_title(m_window, settings.title.c_str());
    // The installed icon theme entry carries the application id as its name;
    // without it installed GTK keeps its stock icon.
    gtk_window_set_icon_name(m_window, m_context.identity.identifier.c_str());
    gtk_window_set_default_size(m_window, settings.width, settings.height);
    // The flag in the call below names the minimum size as the only hint in force, so the zeroed
    // fields have no effect.
    GdkGeometry hints {};
    hints.min_width = settings.min_width;
    hints.min_height = settings.min_height;
    gtk_window_set_geometry_hints(m_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (settings.centre)
        gtk_window_set_position(m_window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(m_window, settings.resizable);
    gtk_window_set_decorated(m_window, settings.decorations);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(on_window_state), this);
    // The view and the strips die with the window, so the pointers to them are dropped before
    // on_destroyed runs; a method called from there finds null and does nothing. The callback
    // comes last, and nothing of the object is touched after it.
    g_signal_connect(m_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        auto* self = static_cast<MainWindow*>(data);
        self->m_window = nullptr;
        self->m_view = nullptr;
        self->m_edges.clear();
        if (self->on_destroyed)
            self->on_destroyed();
    }),
        this);

    GObjectPtr<WebKitUserContentManager> content_manager(webkit_user_content_manager_new());
    // Connected before the handler is registered, so no message can arrive unheard. The signal's
    // detail and the registered name must be the same word.
    g_signal_connect(content_manager.get(), "script-message-received::ovrel", G_CALLBACK(on_script_message), this);
    webkit_user_content_manager_register_script_message_handler(content_manager.get(), "ovrel");

    // The page is text, tables and 2D transitions, nothing a GPU must draw; its
    // compositing layers, the GL context and the shader compiler behind them cost
    // the web process about 90 MB and a GL start before the first paint, and under
    // software GL its frames are slower than drawn directly.
    GObjectPtr<WebKitSettings> web_settings(webkit_settings_new_with_settings(
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        "enable-developer-extras", options.developer_tools,
        "enable-write-console-messages-to-stdout", options.developer_tools,
        "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE,
        "allow-modal-dialogs", FALSE,
        "enable-html5-local-storage", TRUE,
        "allow-file-access-from-file-urls", FALSE,
        "allow-universal-access-from-file-urls", FALSE,
        nullptr));

    // Created through g_object_new because the context, the content manager and the automation
    // flag can be set only during construction. The view keeps its own references, so the local
    // pointers may drop theirs when build ends.
    m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
        "web-context", web_context,
        "user-content-manager", content_manager.get(),
        "settings", web_settings.get(),
        "is-controlled-by-automation", options.automated,
        nullptr));
    // The handlers are in place before the load below, so the very first navigation already passes
    // on_decide_policy.
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_view, "context-menu", G_CALLBACK(on_context_menu), this);
    g_signal_connect(m_view, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(m_view, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(m_view, "button-press-event", G_CALLBACK(on_button_press), this);

    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(m_view));
    // Strips are needed only where the window manager draws no frame and the size may change.
    if (settings.resizable && !settings.decorations)
        add_resize_edges(GTK_OVERLAY(overlay));
    gtk_container_add(GTK_CONTAINER(m_window), overlay);

    webkit_web_view_load_uri(m_view, page_uri(m_context).c_str());
    gtk_widget_show_all(GTK_WIDGET(m_window));
}

// The window has no frame of its own, so thin strips over the view's border
// start the window manager's resize, each with its edge's cursor.
void MainWindow::add_resize_edges(GtkOverlay* overlay)
{
    // Later overlays lie above earlier ones, so the order of the table decides which strip gets a
    // press where two overlap.
    for (auto const& placement : edge_placements) {
        GtkWidget* strip = gtk_event_box_new();
        // An invisible event window takes the pointer events without painting over the page.
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(strip), FALSE);
        gtk_widget_set_halign(strip, placement.horizontal);
        gtk_widget_set_valign(strip, placement.vertical);
        // -1 leaves a dimension to the alignment. The north strip becomes 5 pixels high and as
        // wide as the window, the west strip 5 wide and as high as the window, and a corner 12 by
        // 12.
        if (is_corner(placement.edge))
            gtk_widget_set_size_request(strip, corner_size, corner_size);
        else if (placement.horizontal == GTK_ALIGN_FILL)
            gtk_widget_set_size_request(strip, -1, edge_thickness);
        else
            gtk_widget_set_size_request(strip, edge_thickness, -1);
        // The edge is stored as a number inside the pointer. North-west has the value 0 and so is
        // stored as null; reading it back gives 0 again, which is the right edge.
        g_object_set_data(G_OBJECT(strip), "ovrel-edge", GINT_TO_POINTER(static_cast<int>(placement.edge)));
        // The name is a string literal that lives as long as the program, so it is stored without
        // a copy or a destroy function.
        g_object_set_data(G_OBJECT(strip), "ovrel-cursor", const_cast<char*>(placement.cursor));
        g_signal_connect(strip, "button-press-event", G_CALLBACK(on_edge_press), this);
        // The cursor waits for realize because the widget has no GdkWindow before that. If the
        // theme lacks the name, the pointer keeps its usual look.
        g_signal_connect(strip, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
            auto const* name = static_cast<char const*>(g_object_get_data(G_OBJECT(widget), "ovrel-cursor"));
            GObjectPtr<GdkCursor> cursor(gdk_cursor_new_from_name(gtk_widget_get_display(widget), name));
            if (cursor)
                gdk_window_set_cursor(gtk_widget_get_window(widget), cursor.get());
        }),
            nullptr);
        gtk_overlay_add_overlay(overlay, strip);
        // Kept without ownership, for on_window_state to hide and show; the overlay owns the
        // strips.
        m_edges.push_back(strip);
    }
}

// Starts the resize on a single primary press. Double-click events and other buttons return FALSE
// and travel on, while a handled press returns TRUE and stops here.
gboolean MainWindow::on_edge_press(GtkWidget* strip, GdkEventButton* event, gpointer data)
{
    auto* self = static_cast<MainWindow*>(data);
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY)
        return FALSE;
    auto edge = static_cast<GdkWindowEdge>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(strip), "ovrel-edge")));
    gtk_window_begin_resize_drag(self->m_window, edge, static_cast<gint>(event->button), static_cast<gint>(event->x_root),
        static_cast<gint>(event->y_root), event->time);
    return TRUE;
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    auto* self = static_cast<MainWindow*>(data);
    // Fullscreen counts as maximized here, since in neither state is there an edge to pull.
    self->m_maximized = (event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
    // A maximized window has no edges to drag.
    for (auto* strip : self->m_edges)
        gtk_widget_set_visible(strip, !self->m_maximized);
    return FALSE;
}

// Notes the press for start_dragging and returns FALSE so the page still receives it. The event is
// copied as a plain structure that takes no references, so later code may use its numbers but not
// its pointers.
gboolean MainWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* self = static_cast<MainWindow*>(data);
    if (event->type == GDK_BUTTON_PRESS) {
        self->m_last_press = *event;
        self->m_have_press = true;
    }
    return FALSE;
}

void MainWindow::present()
{
    if (m_window)
        gtk_window_present(m_window);
}

void MainWindow::minimize()
{
    if (m_window)
        gtk_window_iconify(m_window);
}

void MainWindow::toggle_maximize()
{
    if (!m_window)
        return;
    // Asks GTK instead of reading m_maximized, which is also true in fullscreen.
    if (gtk_window_is_maximized(m_window))
        gtk_window_unmaximize(m_window);
    else
        gtk_window_maximize(m_window);
}

// Requests the close as the window manager's close button would. The pointers stay set until the
// destroy handler has run.
void MainWindow::close()
{
    if (m_window)
        gtk_window_close(m_window);
}

// The page asks for a drag by a message, which arrives after the press and without its event. The
// recorded press supplies the button, screen position and time the window manager needs; with no
// press yet, there is nothing to start from.
void MainWindow::start_dragging()
{
    if (!m_window || !m_have_press)
        return;
    gtk_window_begin_move_drag(m_window, static_cast<gint>(m_last_press.button), static_cast<gint>(m_last_press.x_root),
        static_cast<gint>(m_last_press.y_root), m_last_press.time);
}

// Read from the view at the moment of the call. Without a view or a loaded address it gives an
// empty string.
std::string MainWindow::current_origin() const
{
    char const* uri = m_view ? webkit_web_view_get_uri(m_view) : nullptr;
    return uri ? origin_of(uri) : std::string();
}

void MainWindow::deliver(std::vector<std::string> messages, std::function<void()> taken)
{
    // With the view gone the messages are dropped, but taken is still called, so a sender waiting
    // for it is not left hanging.
    if (!m_view) {
        taken();
        return;
    }
    call_page(m_view, std::move(messages), std::move(taken));
}

// Decides on responses first, then on navigations and requests for new windows. Every path settles
// the decision itself and returns TRUE, so WebKit's default handling does not run.
gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto* self = static_cast<MainWindow*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        char const* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        // Whatever the page cannot show, or anything not of the application's
        // origin arriving in the main frame (a blob the page saves), is
        // downloaded instead of replacing the page.
        if (!webkit_response_policy_decision_is_mime_type_supported(response)
            || (webkit_response_policy_decision_is_main_frame_main_resource(response) && !is_app_uri(uri ? uri : ""))) {
            webkit_policy_decision_download(decision);
            return TRUE;
        }
        webkit_policy_decision_use(decision);
        return TRUE;
    }

    // The cast fits both remaining decision types, since a new window is asked for with a
    // navigation decision too.
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    char const* raw_uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string uri = raw_uri ? raw_uri : "";

    bool inside = is_app_uri(uri);
    bool own_blob = uri.starts_with("blob:") && is_app_uri(std::string_view(uri).substr(5));
    // Only plain navigation is let through. A request for a new window falls to the refusal below
    // even for the application's own address.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && (inside || own_blob)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }

    // Links to the outside world open in the desktop's own handlers, and only
    // when the user asked for them; a dropped file or any other address is refused.
    webkit_policy_decision_ignore(decision);
    // The navigation is already refused at this point, so the page stays in place whether or not
    // the address is handed on.
    if (webkit_navigation_action_is_user_gesture(action) && check_openable_url(uri) && self->open_external)
        self->open_external(uri);
    return TRUE;
}

gboolean MainWindow::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data)
{
    auto* self = static_cast<MainWindow*>(data);
    bool developer_tools = webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(self->m_view));
    // Reloading or leaving the page would leave running consumers streaming to
    // a page that forgot them.
    std::vector<WebKitContextMenuItem*> unwanted;
    // Items are only collected during this walk, because removing one would change the list being
    // walked.
    for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
        auto* menu_item = WEBKIT_CONTEXT_MENU_ITEM(item->data);
        switch (webkit_context_menu_item_get_stock_action(menu_item)) {
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
            unwanted.push_back(menu_item);
            break;
        // Inspecting depends on the view's own setting, the one build took from the options.
        case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
            if (!developer_tools)
                unwanted.push_back(menu_item);
            break;
        default:
            break;
        }
    }
    for (auto* menu_item : unwanted)
        webkit_context_menu_remove(menu, menu_item);
    // Separators left at either end, or doubled, go too.
    while (webkit_context_menu_get_n_items(menu) > 0 && webkit_context_menu_item_is_separator(webkit_context_menu_first(menu)))
        webkit_context_menu_remove(menu, webkit_context_menu_first(menu));
    // The count is tested first because an empty menu has no last item. For example, reload,
    // separator, copy, separator, inspect without developer tools shrinks to separator, copy,
    // separator and ends as copy alone.
    while (webkit_context_menu_get_n_items(menu) > 0 && webkit_context_menu_item_is_separator(webkit_context_menu_last(menu)))
        webkit_context_menu_remove(menu, webkit_context_menu_last(menu));
    // TRUE tells WebKit not to show a menu, which is right once nothing is left in it.
    return webkit_context_menu_get_n_items(menu) == 0;
}

gboolean MainWindow::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer)
{
    // Notifications serve the alerts; nothing else (camera, location, ...) is
    // needed by the page.
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request))
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    // The request has been answered either way, so WebKit must not apply its default.
    return TRUE;
}

void MainWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* self = static_cast<MainWindow*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // The origin comes from the view's current address, not from anything the message says about
    // itself.
    std::string origin = self->current_origin();
    if (!self->m_on_message)
        return;
    if (jsc_value_is_string(value)) {
        // Read with its length: a NUL in the text must not end it early.
        GBytes* bytes = jsc_value_to_string_as_bytes(value);
        gsize size = 0;
        auto const* data = bytes ? static_cast<char const*>(g_bytes_get_data(bytes, &size)) : nullptr;
        // If the conversion yields the three bytes a, b and NUL, the size drops to 2 and the
        // handler sees "ab".
        if (data && size > 0 && data[size - 1] == '\0')
            --size; // a terminator, should the conversion count one
        // The view points into the bytes released just below, so a handler that needs the text
        // longer must copy it, as Bridge::receive does for its thread.
        self->m_on_message(data ? std::string_view(data, size) : std::string_view(), origin);
        if (bytes)
            g_bytes_unref(bytes);
        return;
    }
    // Any other value is passed on as its JSON text, so the page may post an object directly. If
    // there is no such text, the handler gets an empty view.
    GCharPtr text(jsc_value_to_json(value, 0));
    self->m_on_message(text ? std::string_view(text.get()) : std::string_view(), origin);
}

void MainWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data)
{
    auto* self = static_cast<MainWindow*>(data);
    std::fprintf(stderr, "ovrel: the page's process ended (%s); loading the page again\n",
        reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "terminated");
    // A process ended through the API was stopped on request, so loading again would undo that. In
    // the other cases the start page is loaded, not the last address.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        webkit_web_view_load_uri(view, page_uri(self->m_context).c_str());
}

// A close asked for by the page's script takes the same path as the window's close command.
void MainWindow::on_view_close(WebKitWebView*, gpointer data) { static_cast<MainWindow*>(data)->close(); }

}
