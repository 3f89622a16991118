#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace ovrel::fuzz {

// Ends the run so libFuzzer keeps the input that broke the property.
[[noreturn]] inline void fail(char const* what, std::string const& detail = {})
{
    // The input itself is kept by libFuzzer; a long detail is only cut here.
    constexpr int shown = 4000;
    std::fprintf(stderr, "property broken: %s\n%.*s\n", what, shown, detail.c_str());
    std::abort();
}

// A private directory for one fuzzing process, on tmpfs when there is one, so
// the store's flushes cost nothing. Removed when the process ends normally.
inline std::filesystem::path const& scratch_directory()
{
    struct Scratch {
        std::filesystem::path path;
        Scratch()
        {
            std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                                   : std::filesystem::temp_directory_path();
            std::string pattern = (base / "ovrel-fuzz-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                fail("cannot create the scratch directory");
            path = pattern;
        }
        ~Scratch()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static Scratch scratch;
    return scratch.path;
}

// Points the store at a fresh config directory inside the scratch directory.
inline std::filesystem::path use_scratch_config_home()
{
    auto config = scratch_directory() / "config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    return config;
}

// Empties a directory the previous input filled, so each input starts alike.
inline void empty_directory(std::filesystem::path const& directory)
{
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    std::filesystem::create_directories(directory, ignored);
}

}
