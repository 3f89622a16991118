#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

namespace ovrel::test {

// Points XDG_CONFIG_HOME at a fresh temporary directory for the life of the
// object and puts the previous value back afterwards.
class ConfigHome {
public:
    ConfigHome()
    {
        if (char const* previous = std::getenv("XDG_CONFIG_HOME"))
            m_previous = previous;
        ::setenv("XDG_CONFIG_HOME", config().c_str(), 1);
    }
    ~ConfigHome()
    {
        if (m_previous)
            ::setenv("XDG_CONFIG_HOME", m_previous->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    ConfigHome(ConfigHome const&) = delete;
    ConfigHome& operator=(ConfigHome const&) = delete;

    std::filesystem::path const& root() const { return m_directory.path(); }
    std::filesystem::path config() const { return root() / "config"; }
    std::filesystem::path store_directory() const { return config() / "marlith-suite"; }
    std::filesystem::path store_file() const { return store_directory() / "kafka_clusters.json"; }

    void write_store(std::string const& text) const
    {
        std::filesystem::create_directories(store_directory());
        std::ofstream file(store_file(), std::ios::binary);
        file << text;
    }

    std::string read_store() const { return read_file(store_file()); }

    static std::string read_file(std::filesystem::path const& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static unsigned mode_of(std::filesystem::path const& path)
    {
        struct stat status { };
        if (::stat(path.c_str(), &status) != 0)
            return 0;
        return status.st_mode & 07777;
    }

private:
    TemporaryDirectory m_directory;
    std::optional<std::string> m_previous;
};

// Runs ovrel-headless once over the lines, with the store under the home,
// and returns every line it wrote.
inline std::vector<nlohmann::json> run_headless(std::vector<std::string> const& lines, ConfigHome const& home)
{
    auto input = home.root() / "input.jsonl";
    auto output = home.root() / "output.jsonl";
    {
        std::ofstream file(input);
        for (auto const& line : lines)
            file << line << '\n';
    }
    std::string command = "XDG_CONFIG_HOME='" + home.config().string() + "' '" OVREL_HEADLESS_PATH "' < '"
        + input.string() + "' > '" + output.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<nlohmann::json> result;
    std::ifstream file(output);
    for (std::string line; std::getline(file, line);)
        result.push_back(nlohmann::json::parse(line));
    return result;
}

// Runs the write in a child process, under the file-creation mask 022, that
// the system kills as soon as it writes past the first `bytes` bytes of a
// file: a crash in the middle of writing. True when it ended that way.
inline bool killed_while_writing(std::function<void()> const& write, rlim_t bytes)
{
    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::umask(022);
        rlimit no_core { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &no_core);
        rlimit limit { bytes, bytes };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        write();
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// The names in a directory, sorted.
inline std::vector<std::string> names_in(std::filesystem::path const& directory)
{
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}
