#pragma once

#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include "shell/bridge.h"

namespace ovrel::shell {

// Only mailto:, tel:, http: and https: addresses go to the desktop's handlers.
ShellResult<void> check_openable_url(std::string_view url);

void open_url(GtkWindow* parent, std::string url, Reply reply);

}
