// ovrel-intake-floor: what any page can take in through the shell's road to
// it. Messages (one JSON text a line, as kcat -J prints them) go in batch
// events of 100 through the application's own page channel and page call into
// a bare page whose receiver only parses each event and keeps its messages,
// its engine tuned as the application's pages are.
// Prints "floor: <messages> messages in <seconds> s" once the page has parsed
// the last one; the page benchmark sets it beside the tab's ingest.
//
//   ovrel-intake-floor <file of JSON lines>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/page_call.h"
#include "shell/page_channel.h"
#include "shell/page_engine.h"

using namespace ovrel::shell;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t messages_per_event = 100;

// The page tells the tool when it has parsed every message; nothing else runs in it.
std::string page_html(std::size_t total)
{
    return "<!doctype html><html><head><title>Intake floor</title><script>"
           "const kept = []; let parsed = 0;"
           "window.__ovrelBridge = { receive(text) {"
           " const messages = JSON.parse(text).payload.messages; kept.push(messages); parsed += messages.length;"
           " if (parsed >= "
        + std::to_string(total)
        + ") window.webkit.messageHandlers.floor.postMessage(parsed); } };"
          "</script></head><body>Intake floor</body></html>";
}

std::vector<std::string_view> lines_of(std::string const& text)
{
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            lines.emplace_back(text.data() + at, end - at);
        at = end + 1;
    }
    return lines;
}

std::string batch_event(std::vector<std::string_view> const& lines, std::size_t from, std::size_t to)
{
    std::string text = R"({"event":"kafka-messages-batch","payload":{"consumerId":"floor","messages":[)";
    for (auto i = from; i < to; ++i) {
        if (i > from)
            text += ',';
        text += lines[i];
    }
    text += "]}}";
    return text;
}

struct Floor {
    std::shared_ptr<PageChannel> channel = PageChannel::create();
    std::vector<std::string_view> lines;
    std::thread producer;
    std::atomic<bool> never { false };
    Clock::time_point started;
};

void on_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    auto* floor = static_cast<Floor*>(data);
    floor->channel->set_deliverer([view](std::vector<std::string> messages, std::function<void()> taken) {
        call_page(view, std::move(messages), std::move(taken));
    });
    floor->started = Clock::now();
    floor->producer = std::thread([floor] {
        PageEventSink sink(floor->channel);
        for (std::size_t from = 0; from < floor->lines.size(); from += messages_per_event) {
            auto to = std::min(floor->lines.size(), from + messages_per_event);
            auto text = batch_event(floor->lines, from, to);
            floor->channel->post_when_room(std::move(text), floor->never);
        }
    });
}

void on_parsed(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* floor = static_cast<Floor*>(data);
    double seconds = std::chrono::duration<double>(Clock::now() - floor->started).count();
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    std::printf("floor: %d messages in %.3f s\n", jsc_value_to_int32(value), seconds);
    std::fflush(stdout);
    gtk_main_quit();
}

}

int main(int argc, char** argv)
{
    // The engine's collections are part of what a page's intake costs.
    tune_page_engine();
    gtk_init(&argc, &argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ovrel-intake-floor <file of JSON lines>\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "intake floor: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream read;
    read << file.rdbuf();
    std::string text = std::move(read).str();
    Floor floor;
    floor.lines = lines_of(text);
    if (floor.lines.empty()) {
        std::fprintf(stderr, "intake floor: %s holds no lines\n", argv[1]);
        return 1;
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // Drawn as the application draws, without accelerated compositing.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    auto* content = webkit_web_view_get_user_content_manager(view);
    g_signal_connect(content, "script-message-received::floor", G_CALLBACK(on_parsed), &floor);
    webkit_user_content_manager_register_script_message_handler(content, "floor");
    g_signal_connect(view, "load-changed", G_CALLBACK(on_loaded), &floor);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    webkit_web_view_load_html(view, page_html(floor.lines.size()).c_str(), "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    floor.channel->clear_deliverer();
    if (floor.producer.joinable())
        floor.producer.join();
    return 0;
}
