/*
 * Gives tests a sink that records the events sent to it and a scratch directory that lives as long
 * as its object. One mutex guards the sink's list, so one thread may send while another reads a
 * copy.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app_handle.h"

namespace ovrel::test {

struct RecordedEvent {
    std::string name;
    std::string payload;
};

// Keeps every event a command sends, in send order.
class RecordingSink final : public EventSink {
public:
    void send_event(std::string_view name, std::string payload_json) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back({ std::string(name), std::move(payload_json) });
    }

    std::vector<RecordedEvent> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<RecordedEvent> m_events;
};

// A fresh directory under the system's temporary directory, removed at the end.
class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        // mkdtemp overwrites the six X characters in place, so the pattern must be writable and
        // holds the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "ovrel-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~TemporaryDirectory()
    {
        std::error_code ignored;
        // Removal needs the owner's rights on the directory, so they are added back in case a test
        // took them away. The error code keeps both calls from throwing out of the destructor.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}
