/*
 * Launches the built application as a child process with no display to reach and checks how it
 * ends. The helper edits a copy of the environment, waits for the child, and folds its exit code
 * and standard error into one Outcome that the test compares.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/wait.h>

#include <glib.h>

namespace {

struct Outcome {
    // Stays -1 when the spawn fails or a signal ends the child, so neither can pass for an
    // expected exit code.
    int status = -1;
    std::string error_output;
};

// Starts the application with an environment that has no display at all.
Outcome start_without_display()
{
    gchar* argv[] = { const_cast<gchar*>(OVREL_APP_PATH), nullptr };
    gchar** environment = g_get_environ();
    for (auto const* name : { "DISPLAY", "WAYLAND_DISPLAY", "WEBKIT_INSPECTOR_SERVER" })
        environment = g_environ_unsetenv(environment, name);
    // Holds GDK to X11, which has no server to connect to once DISPLAY is gone.
    environment = g_environ_setenv(environment, "GDK_BACKEND", "x11", TRUE);
    gchar* standard_error = nullptr;
    gint wait_status = 0;
    Outcome outcome;
    GError* error = nullptr;
    if (g_spawn_sync(nullptr, argv, environment, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr, &standard_error, &wait_status, &error)) {
        outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        outcome.error_output = standard_error ? standard_error : "";
    } else {
        outcome.error_output = error ? error->message : "spawn failed";
        g_clear_error(&error);
    }
    g_free(standard_error);
    g_strfreev(environment);
    return outcome;
}

}

TEST(startup, without_a_display_ends_with_status_101_saying_the_application_could_not_be_built)
{
    auto outcome = start_without_display();
    EXPECT_EQ(outcome.status, 101) << outcome.error_output;
    EXPECT_NE(outcome.error_output.find("the application could not be built"), std::string::npos) << outcome.error_output;
}
