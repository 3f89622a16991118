#pragma once

#include <functional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/gobject_ptr.h"

namespace ovrel::shell {

// The page call that hands queued messages, one by one and in order, to the
// page's one receiving function, in a task after the call has returned. No
// message text ever becomes script source.
extern char const page_receive_script[];

// The call's arguments: {"messages": the texts joined by U+001E}, which no
// JSON text holds (only an escape can put it in a string), made wholly ASCII
// (see ascii_page_text), which also replaces invalid UTF-8. The reference is
// ours: the web view reads the arguments but does not take a floating
// reference, which would keep every text ever sent.
// The texts are freed as they are joined.
GVariantPtr page_call_arguments(std::vector<std::string> messages);

// Hands the messages to the view's page in one call; `taken` runs on the main
// thread once the page holds them, or failed to (reported on standard error).
void call_page(WebKitWebView* view, std::vector<std::string> messages, std::function<void()> taken);

}
