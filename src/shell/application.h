#pragma once

// The shell as start-up sees it. Nothing here names GTK or WebKit, so the
// entry point stays free of both.

#include <functional>
#include <memory>
#include <set>

#include "lib.h"
#include "shell/app_context.h"
#include "shell/page_channel.h"

namespace ovrel::shell {

// The shell's plug-ins; only registered ones answer their commands.
enum class Plugin {
    UrlOpener,
    Dialogs,
    Updater,
};

class Application;

class ApplicationBuilder {
public:
    explicit ApplicationBuilder(std::shared_ptr<PageChannel> channel)
        : m_channel(std::move(channel))
    {
    }

    ApplicationBuilder& plugin(Plugin plugin)
    {
        m_plugins.insert(plugin);
        return *this;
    }

    // Page calls of kafka_ commands go to this dispatcher.
    ApplicationBuilder& command_dispatcher(Backend& backend)
    {
        m_backend = &backend;
        return *this;
    }

    // Fails when there is no display or the application cannot register.
    ShellResult<std::unique_ptr<Application>> build(ApplicationContext context);

private:
    std::shared_ptr<PageChannel> m_channel;
    std::set<Plugin> m_plugins;
    Backend* m_backend = nullptr;
};

class Application {
public:
    struct State; // defined where GTK is known
    ~Application();

    // Runs the main loop until the window closes; on_exit runs once as the
    // application leaves. Returns the process's exit status.
    int run(std::function<void()> on_exit);

private:
    friend class ApplicationBuilder;
    explicit Application(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}
