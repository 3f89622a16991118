#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "shell/bridge.h"

namespace ovrel::shell {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct SaveDialogOptions {
    std::optional<std::string> default_path;
    std::vector<FileFilter> filters;
};

ShellResult<SaveDialogOptions> read_save_dialog_options(nlohmann::json const& args);

// Splits a default path into the folder to open (empty: the dialog's choice)
// and the file name to propose.
struct DefaultLocation {
    std::string folder;
    std::string name;
};
DefaultLocation split_default_path(std::string const& default_path);

// The native save dialog; answers the chosen path, or null when cancelled.
void show_save_dialog(GtkWindow* parent, SaveDialogOptions options, Reply reply);

}
