#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace ovrel::shell {

// The web process extension's directory for an executable at this path: the
// build tree keeps it beside the executable, an installed build in the
// package's library directory. Nothing when neither exists.
std::optional<std::string> web_extensions_directory_for(std::string_view executable);

// Has the context's web processes load the application's own extension from
// beside the running executable. Without it the application works on, and says
// so once on stderr.
void load_web_extensions(WebKitWebContext* web_context);

}
