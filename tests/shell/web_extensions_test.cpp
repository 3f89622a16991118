/*
 * Lays out small directory trees and asks web_extensions_directory_for where the extension module
 * lives for a given executable path. The answer depends on the module file being in one of two
 * places relative to the executable: web-extensions beside it, or lib/ovrel/web-extensions next to
 * its bin directory. Each test gets its own root, removed afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "shell/web_extensions.h"

using namespace ovrel::shell;
namespace fs = std::filesystem;

namespace {

constexpr char const* module_name = "libovrel-web-extension.so";

// A throw-away tree to lay out executables and extension directories in.
class web_extensions : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "ovrel-web-extensions.XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so pattern must be
        // mutable and holds the real path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Resolves symbolic links in the temporary path, so expected paths built from root contain
        // none.
        root = fs::canonical(pattern);
    }

    void TearDown() override { fs::remove_all(root); }

    // Creates a one-byte file under root together with its missing parent directories, and returns
    // its full path.
    fs::path place(fs::path const& relative)
    {
        fs::path file = root / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        return file;
    }

    fs::path root;
};

}

TEST_F(web_extensions, are_found_beside_the_build_trees_executable_and_in_the_installed_library_directory)
{
    struct Case {
        char const* layout;
        char const* executable;
        std::optional<char const*> module;
        std::optional<char const*> expected;
    };
    // The cases share one root but start in different top directories, so a module placed for one
    // cannot be found by the next. The last two miss the installed place by one step: no
    // lib/ovrel, or no ovrel below lib.
    Case const cases[] = {
        { "build tree", "build/src/shell/ovrel", "build/src/shell/web-extensions", "build/src/shell/web-extensions" },
        { "installed", "usr/bin/ovrel", "usr/lib/ovrel/web-extensions", "usr/lib/ovrel/web-extensions" },
        { "missing", "opt/bin/ovrel", std::nullopt, std::nullopt },
        { "elsewhere in the tree", "srv/bin/ovrel", "srv/web-extensions", std::nullopt },
        { "other library directory", "home/bin/ovrel", "home/lib/web-extensions", std::nullopt },
    };
    for (auto const& c : cases) {
        place(c.executable);
        if (c.module)
            place(fs::path(*c.module) / module_name);
        auto found = web_extensions_directory_for((root / c.executable).string());
        if (c.expected)
            EXPECT_EQ(found, (root / *c.expected).string()) << c.layout;
        else
            EXPECT_EQ(found, std::nullopt) << c.layout;
    }
}

TEST_F(web_extensions, need_the_module_itself_not_only_its_directory)
{
    place("bin/ovrel");
    fs::create_directories(root / "bin/web-extensions");
    place("bin/web-extensions/another-module.so");
    // A directory bearing the module's name, so a bare check that the path exists would wrongly
    // succeed.
    fs::create_directories(root / "lib/ovrel/web-extensions" / module_name);
    EXPECT_EQ(web_extensions_directory_for((root / "bin/ovrel").string()), std::nullopt);
}

TEST_F(web_extensions, ignore_the_working_directory)
{
    place("bin/ovrel");
    place(fs::path("work/web-extensions") / module_name);
    auto previous = fs::current_path();
    fs::current_path(root / "work");
    auto found = web_extensions_directory_for((root / "bin/ovrel").string());
    auto relative = web_extensions_directory_for("ovrel");
    // The working directory belongs to the whole process, so it is put back before the checks and
    // before TearDown removes the tree.
    fs::current_path(previous);
    EXPECT_EQ(found, std::nullopt);
    EXPECT_EQ(relative, std::nullopt);
}
