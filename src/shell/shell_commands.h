#pragma once

#include "shell/bridge.h"
#include "shell/chosen_paths.h"
#include "shell/main_window.h"
#include "shell/updater.h"

namespace ovrel::shell {

// The longest URL the page may ask to open; browsers keep to about this.
inline constexpr std::size_t max_url_bytes = 64 * 1024;

// The shell's own granted commands: the title bar's window operations, the
// save dialog, the URL opener and the updater.
class ShellCommands final : public CommandHandler {
public:
    ShellCommands(Updater& updater, ChosenPaths& chosen_paths)
        : m_updater(updater)
        , m_chosen_paths(chosen_paths)
    {
    }

    // Main thread; null while no window exists.
    void set_window(WindowControls* window) { m_window = window; }

    void run(BridgeRequest const& request, Reply reply) override;

private:
    Updater& m_updater;
    ChosenPaths& m_chosen_paths;
    WindowControls* m_window = nullptr;
};

}
