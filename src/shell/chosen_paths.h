#pragma once

#include <set>
#include <string>
#include <string_view>

namespace ovrel::shell {

// The paths the save dialog returned in this run: the only files the page
// may have written, so a script in the page cannot write anywhere else.
// Main thread only.
class ChosenPaths {
public:
    void remember(std::string path) { m_paths.insert(std::move(path)); }
    bool contains(std::string_view path) const { return m_paths.find(path) != m_paths.end(); }

private:
    std::set<std::string, std::less<>> m_paths;
};

}
