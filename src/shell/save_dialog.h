#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "shell/bridge.h"
#include "shell/chosen_paths.h"

namespace ovrel::shell {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct SaveDialogOptions {
    std::optional<std::string> default_path;
    std::vector<FileFilter> filters;
};

// What the page may ask of the dialog: each filter is a row the dialog
// builds on the main thread, so their number and size are bounded.
inline constexpr std::size_t max_save_filters = 32;
inline constexpr std::size_t max_filter_extensions = 32;
inline constexpr std::size_t max_filter_name_bytes = 256;
inline constexpr std::size_t max_extension_bytes = 64;
inline constexpr std::size_t max_default_path_bytes = 4096; // PATH_MAX

ShellResult<SaveDialogOptions> read_save_dialog_options(nlohmann::json const& args);

// Splits a default path into the folder to open (empty: the dialog's choice)
// and the file name to propose.
struct DefaultLocation {
    std::string folder;
    std::string name;
};
DefaultLocation split_default_path(std::string const& default_path);

// Answers the dialog's call with the path the user chose, which the page may
// then write, or with null when the dialog was cancelled (no path).
void answer_save_dialog(char const* path, ChosenPaths& chosen, Reply const& reply);

// The native save dialog; answers as answer_save_dialog does.
void show_save_dialog(GtkWindow* parent, SaveDialogOptions options, ChosenPaths& chosen, Reply reply);

}
