/*
 * Reads the arguments of the save command, shows GTK's native dialog and turns its outcome into a
 * reply. read_save_dialog_options checks the page's request and gives either complete options or a
 * Failure, before a dialog is built. The dialog answers later through its response signal, so the
 * reply and a reference to the chosen paths wait on the heap until then.
 */
#include "shell/save_dialog.h"

#include "shell/arguments.h"
#include "shell/bridge_protocol.h"
#include "shell/gobject_ptr.h"

namespace ovrel::shell {

namespace {

constexpr std::string_view command = "dialog_save";

ShellResult<FileFilter> read_filter(nlohmann::json const& item)
{
    if (!item.is_object())
        return Failure(argument_text(command, "filters", "expected a list of {name, extensions}"));
    FileFilter filter;
    filter.name = TRY(required_text(command, item, "name", max_filter_name_bytes));
    auto extensions = item.find("extensions");
    if (extensions == item.end() || !extensions->is_array())
        return Failure(argument_text(command, "filters", "every filter needs a list of extensions"));
    if (extensions->size() > max_filter_extensions)
        return Failure(argument_text(command, "filters", "at most " + std::to_string(max_filter_extensions) + " extensions in a filter"));
    for (auto const& extension : *extensions) {
        // The view is given its length of 2 so that NUL is searched for as well as the slash. A
        // NUL would cut the pattern short when it is later passed on as a C string.
        if (!extension.is_string() || extension.get_ref<std::string const&>().empty()
            || extension.get_ref<std::string const&>().find_first_of(std::string_view("/\0", 2)) != std::string::npos)
            return Failure(argument_text(command, "filters", "an extension must be a non-empty text without '/'"));
        if (extension.get_ref<std::string const&>().size() > max_extension_bytes)
            return Failure(argument_text(command, "filters", "an extension is at most " + std::to_string(max_extension_bytes) + " bytes"));
        filter.extensions.push_back(extension.get<std::string>());
    }
    return filter;
}

}

// Both arguments may be left out, and a null filter list counts as none. One bad filter fails the
// whole request.
ShellResult<SaveDialogOptions> read_save_dialog_options(nlohmann::json const& args)
{
    SaveDialogOptions options;
    options.default_path = TRY(optional_text(command, args, "defaultPath", max_default_path_bytes));
    auto filters = args.find("filters");
    if (filters != args.end() && !filters->is_null()) {
        if (!filters->is_array())
            return Failure(argument_text(command, "filters", "expected a list of {name, extensions}"));
        if (filters->size() > max_save_filters)
            return Failure(argument_text(command, "filters", "at most " + std::to_string(max_save_filters) + " filters"));
        for (auto const& item : *filters)
            options.filters.push_back(TRY(read_filter(item)));
    }
    return options;
}

DefaultLocation split_default_path(std::string const& default_path)
{
    auto slash = default_path.rfind('/');
    if (slash == std::string::npos)
        return { {}, default_path };
    // "/home/a/out.txt" gives "/home/a" and "out.txt". For "/out.txt" the part before the slash is
    // empty, which would mean the dialog's own choice, so the root is named outright. A path
    // ending in a slash proposes no name.
    return { slash == 0 ? "/" : default_path.substr(0, slash), default_path.substr(slash + 1) };
}

void answer_save_dialog(char const* path, ChosenPaths& chosen, Reply const& reply)
{
    if (!path) {
        reply(resolve_null());
        return;
    }
    // Remembered before the reply goes out, so the page cannot ask to write the path before it is
    // known here.
    chosen.remember(path);
    // A file name need not be UTF-8. The replace handler writes U+FFFD for bad bytes, where the
    // default one would throw.
    reply(resolve_with(nlohmann::json(std::string(path)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

void show_save_dialog(GtkWindow* parent, SaveDialogOptions options, ChosenPaths& chosen, Reply reply)
{
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new("Save File", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);

    if (options.default_path) {
        auto location = split_default_path(*options.default_path);
        // A folder that does not exist is passed over, and the file name is still proposed.
        if (!location.folder.empty() && g_file_test(location.folder.c_str(), G_FILE_TEST_IS_DIR))
            gtk_file_chooser_set_current_folder(chooser, location.folder.c_str());
        if (!location.name.empty())
            gtk_file_chooser_set_current_name(chooser, location.name.c_str());
    }
    for (auto const& filter : options.filters) {
        GtkFileFilter* file_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(file_filter, filter.name.c_str());
        for (auto const& extension : filter.extensions)
            gtk_file_filter_add_pattern(file_filter, ("*." + extension).c_str());
        gtk_file_chooser_add_filter(chooser, file_filter); // takes the floating reference
    }

    // The paths are held by reference, so they must outlive the open dialog; the reply is owned.
    struct Pending {
        ChosenPaths& chosen;
        Reply reply;
    };
    auto* pending = new Pending { chosen, std::move(reply) };
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        // Takes back ownership of the heap object, so it is freed on leaving. The handler may
        // therefore run only once for a dialog.
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        // Any response but accept leaves the path null and is answered as a cancel. So is an
        // accepted choice for which GTK has no local file name.
        GCharPtr path(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr);
        answer_save_dialog(path.get(), pending->chosen, pending->reply);
        // The reference taken at creation ends with the answer.
        g_object_unref(dialog);
    }),
        pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}
