// Any text the store reader accepts must survive a save: the saved file reads
// back to the same clusters, and saving those again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string_view>

#include "fuzz_support.h"
#include "settings.h"

namespace {

// Set once by LLVMFuzzerInitialize, before the first input runs; read_store opens whatever path it
// holds.
std::filesystem::path g_store_file;

std::string read_store()
{
    // Binary mode keeps the bytes as they are on disk, since the two saves are compared byte for
    // byte.
    std::ifstream file(g_store_file, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string saved_text(ovrel::KafkaSettings const& settings)
{
    // Takes no lock itself: the caller holds SETTINGS_LOCK, so the file read back below is the one
    // just written.
    auto saved = ovrel::settings::save_settings_inner(settings);
    if (!saved)
        ovrel::fuzz::fail("a store that reads could not be saved", saved.error());
    return read_store();
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Must come before the path is asked for, so that the store lies in the scratch directory and
    // not in the user's own configuration.
    ovrel::fuzz::use_scratch_config_home();
    auto path = ovrel::settings::get_settings_path();
    if (!path)
        ovrel::fuzz::fail("no store path", path.error());
    g_store_file = *path;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<char const*>(data), size);
    auto read = ovrel::settings::settings_from_text(text);
    if (!read)
        return 0;

    // Held to the end of the input, over both saves and the load between them.
    auto guard = ovrel::settings::SETTINGS_LOCK.lock();
    if (!guard)
        ovrel::fuzz::fail("store lock", guard.error());
    auto written = saved_text(*read);
    // Loads the first save, so it has to run before the second saved_text call overwrites that
    // file.
    auto read_back = ovrel::settings::load_settings_inner();
    if (!read_back)
        ovrel::fuzz::fail("the saved store does not read", read_back.error() + "\n" + written);
    if (!(*read_back == *read))
        ovrel::fuzz::fail("the saved store reads back different clusters", written);
    // Compared with the first save and not with the input, whose spacing or key order may differ
    // from what a save writes.
    if (saved_text(*read_back) != written)
        ovrel::fuzz::fail("saving the read-back store changed its text", written);
    return 0;
}
