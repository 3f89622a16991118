/*
 * Routes a page request by its command name to the window, the save dialog, the URL opener or the
 * updater. Window commands and refusals are answered on the spot, while the other commands pass
 * the reply on to code that may answer later. Each branch therefore uses the reply once and
 * returns, and a name that matches nothing is rejected at the end.
 */
#include "shell/shell_commands.h"

#include "shell/arguments.h"
#include "shell/save_dialog.h"
#include "shell/url_opener.h"
#include "text_bounds.h"

namespace ovrel::shell {

void ShellCommands::run(BridgeRequest const& request, Reply reply)
{
    auto const& name = request.name;
    // Stays null without a window; the dialog and the URL opener are still called then, with no
    // parent.
    GtkWindow* parent = m_window ? m_window->gtk_window() : nullptr;

    // Tested by prefix, so without a window even an unknown window_ name is told that there is
    // none, and not that the command is missing.
    if (name.starts_with("window_")) {
        if (!m_window) {
            reply(reject_with_text("command " + cut_for_echo(name) + " has no window to act on"));
            return;
        }
        if (name == "window_minimize")
            m_window->minimize();
        else if (name == "window_toggle_maximize")
            m_window->toggle_maximize();
        else if (name == "window_close")
            m_window->close();
        else if (name == "window_start_dragging")
            m_window->start_dragging();
        else {
            reply(reject_with_text(command_not_found_text(name)));
            return;
        }
        reply(resolve_null());
        return;
    }

    if (name == "dialog_save") {
        auto options = read_save_dialog_options(request.args);
        if (!options) {
            // Bad arguments are answered here, while the reply has not yet been moved into the
            // dialog.
            reply(reject_with_text(options.error().text));
            return;
        }
        show_save_dialog(parent, std::move(options.value()), m_chosen_paths, std::move(reply));
        return;
    }

    if (name == "open_url") {
        auto url = required_text(name, request.args, "url", max_url_bytes);
        if (!url) {
            reply(reject_with_text(url.error().text));
            return;
        }
        open_url(parent, std::move(url.value()), std::move(reply));
        return;
    }

    if (name == "updater_check") {
        m_updater.check(std::move(reply));
        return;
    }
    if (name == "updater_download") {
        m_updater.download(std::move(reply));
        return;
    }
    if (name == "updater_download_and_install") {
        m_updater.download_and_install(std::move(reply));
        return;
    }
    if (name == "updater_install") {
        m_updater.install(std::move(reply));
        return;
    }

    reply(reject_with_text(command_not_found_text(name)));
}

}
