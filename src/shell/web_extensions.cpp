#include "shell/web_extensions.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <webkit2/webkit2.h>

namespace ovrel::shell {

namespace {

constexpr char const* extension_file = "libovrel-web-extension.so";

// Relative to the executable's directory: the build tree's, then the package's
// (/usr/bin/ovrel beside /usr/lib/ovrel/web-extensions).
constexpr char const* candidate_directories[] = { "web-extensions", "../lib/ovrel/web-extensions" };

}

std::optional<std::string> web_extensions_directory_for(std::string_view executable)
{
    namespace fs = std::filesystem;
    // A relative path would be read against the working directory.
    if (!fs::path(executable).is_absolute())
        return std::nullopt;
    fs::path executable_directory = fs::path(executable).parent_path();
    for (char const* candidate : candidate_directories) {
        std::error_code error;
        fs::path directory = fs::weakly_canonical(executable_directory / candidate, error);
        if (!error && fs::is_regular_file(directory / extension_file, error))
            return directory.string();
    }
    return std::nullopt;
}

void load_web_extensions(WebKitWebContext* web_context)
{
    // The executable's own path, never the environment or the working
    // directory: WebKit loads every module in the directory it is given.
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    auto directory = error ? std::nullopt : web_extensions_directory_for(executable.string());
    if (!directory) {
        std::fprintf(stderr, "ovrel: the web process extension %s is missing; closed tabs' memory is given back only when the page next allocates\n",
            extension_file);
        return;
    }
    webkit_web_context_set_web_extensions_directory(web_context, directory->c_str());
}

}
