// ovrel-bare-webview: a bare WebKitGTK window showing one static page, the
// memory floor the page benchmark compares the application with. It prints
// "loaded" once the page has loaded and runs until it is terminated. With
// --no-compositing it draws as the application does, without accelerated
// compositing, so the two floors show what that choice is worth.

#include <stdio.h>
#include <string.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    (void)view;
    (void)data;
    if (event == WEBKIT_LOAD_FINISHED) {
        printf("loaded\n");
        fflush(stdout);
    }
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    if (argc > 1 && strcmp(argv[1], "--no-compositing") == 0)
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    webkit_web_view_load_html(view,
        "<!doctype html><html><head><title>Floor</title></head>"
        "<body style=\"font-family: sans-serif\"><h1>A static page</h1><p>Nothing runs here.</p></body></html>",
        "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
