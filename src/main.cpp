// The process entry: start-up of the backend inside the desktop shell.

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "allocator.h"
#include "lib.h"
#include "shell/app_context.h"
#include "shell/application.h"
#include "shell/page_channel.h"
#include "shell/page_engine.h"

namespace ovrel {

namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;
constexpr int startup_failure_status = 101;

// Prints to stderr and ends the process with startup_failure_status. A null detail drops the colon
// and the second part. std::exit does not unwind the callers, so their local objects are not
// destroyed.
[[noreturn]] void fail_startup(char const* message, char const* detail)
{
    if (detail)
        std::fprintf(stderr, "%s: %s\n", message, detail);
    else
        std::fprintf(stderr, "%s\n", message);
    std::exit(startup_failure_status);
}

// Carries the result across the thread boundary. The builder thread fills one member and the main
// thread reads it after the join, so no lock is needed; an empty context means that failure holds
// the reason.
struct ContextBuild {
    std::optional<shell::ApplicationContext> context;
    std::string failure;
};

void* build_context(void* data)
{
    auto* build = static_cast<ContextBuild*>(data);
    // An exception that leaves a thread's start function ends the process through std::terminate,
    // so each one is turned into text here.
    try {
        auto context = shell::build_application_context(shell::embedded_config_json(), shell::EmbeddedAssetTable::built_in());
        if (context)
            build->context.emplace(std::move(context.value()));
        else
            build->failure = context.error().text;
    } catch (std::exception const& error) {
        build->failure = error.what();
    } catch (...) {
        build->failure = "unknown failure";
    }
    return nullptr;
}

// The context is built on its own thread with an 8 MiB stack; the main thread
// only waits for it.
shell::ApplicationContext build_context_on_large_stack()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_size);
    ContextBuild build;
    pthread_t thread;
    int error = pthread_create(&thread, &attributes, build_context, &build);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        fail_startup("unable to create thread with 8MiB stack", std::strerror(error));
    // build lives in this frame and the thread writes to it, so the join has to come before both
    // the check and any return.
    pthread_join(thread, nullptr);
    if (!build.context)
        fail_startup("the generated application context failed during its creation", build.failure.c_str());
    return std::move(*build.context);
}

void run()
{
    shell::tune_page_engine();
    auto channel = shell::PageChannel::create();
    shell::ApplicationBuilder builder(channel);
    builder.plugin(shell::Plugin::UrlOpener).plugin(shell::Plugin::Dialogs).plugin(shell::Plugin::Updater);

    // The backend creates the consumer and connection registries, its two
    // shared states; its events reach the page through the channel.
    auto backend = Backend::create(std::make_shared<shell::PageEventSink>(channel));
    builder.command_dispatcher(*backend);

    auto context = build_context_on_large_stack();
    auto application = builder.build(std::move(context));
    if (!application)
        fail_startup("the application could not be built", application.error().text.c_str());

    int status = application.value()->run([&backend] { backend->on_exit(); });
    // The exit callback and the command dispatcher refer to *backend, so the application is
    // released first. Both resets are explicit because std::exit does not run the destructors of
    // this frame.
    application.value().reset();
    backend.reset();
    std::exit(status);
}

}

}

int main()
{
    ovrel::tune_allocator();
    ovrel::run();
}
