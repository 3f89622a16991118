#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/app_context.h"
#include "shell/bridge.h"
#include "shell/page_channel.h"

namespace ovrel::shell {

// What the title bar's commands act on.
class WindowControls {
public:
    virtual ~WindowControls() = default;
    virtual void minimize() = 0;
    virtual void toggle_maximize() = 0;
    virtual void close() = 0;
    virtual void start_dragging() = 0;
    virtual GtkWindow* gtk_window() = 0;
};

struct MainWindowOptions {
    bool automated = false;       // created for a WebDriver session
    bool developer_tools = false; // debug builds only
};

// The one window: an undecorated GTK window with resize edges around the web
// view that shows the embedded page.
class MainWindow final : public WindowControls {
public:
    using MessageHandler = std::function<void(std::string_view text, std::string_view origin)>;

    static std::unique_ptr<MainWindow> create(GtkApplication* application, WebKitWebContext* web_context, ApplicationContext const& context,
        MainWindowOptions options, MessageHandler on_message);
    ~MainWindow() override;

    MainWindow(MainWindow const&) = delete;
    MainWindow& operator=(MainWindow const&) = delete;

    void minimize() override;
    void toggle_maximize() override;
    void close() override;
    void start_dragging() override;
    GtkWindow* gtk_window() override { return m_window; }

    WebKitWebView* web_view() const { return m_view; }
    void present();

    // Hands queued messages, in order, to window.__ovrelBridge.receive as
    // arguments, all in one call; `taken` runs once the call has returned.
    void deliver(std::vector<std::string> messages, std::function<void()> taken);

    // The origin of the page the view shows now, "scheme://host[:port]".
    std::string current_origin() const;

    // Receives the http, https, mailto and tel addresses the page navigates to.
    std::function<void(std::string)> open_external;
    // Told once, when GTK destroys the window.
    std::function<void()> on_destroyed;

private:
    MainWindow(ApplicationContext const& context, MessageHandler on_message);
    void build(GtkApplication* application, WebKitWebContext* web_context, MainWindowOptions options);
    void add_resize_edges(GtkOverlay* overlay);

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);
    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
    static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
    static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static void on_view_close(WebKitWebView*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
    static gboolean on_edge_press(GtkWidget*, GdkEventButton*, gpointer self);

    ApplicationContext const& m_context;
    MessageHandler m_on_message;
    GtkWindow* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    std::vector<GtkWidget*> m_edges;
    GdkEventButton m_last_press {};
    bool m_have_press = false;
    bool m_maximized = false;
};

// True for addresses inside the application's own origin.
bool is_app_uri(std::string_view uri);
// The origin of an address as "scheme://host[:port]", empty when it has none.
std::string origin_of(std::string_view uri);

}
