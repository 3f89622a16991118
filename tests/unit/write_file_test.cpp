/*
 * Checks kafka_write_file by calling it directly, then through run_command and the headless
 * driver. GoogleTest builds a new fixture for each test, so every test works in its own temporary
 * directory. Many tests compare the names left in that directory as well as the content, which
 * makes a leftover temporary file show up as a failure. The umask, working directory, file size
 * limit and signal handler belong to the whole process, so code that changes them in this process
 * puts them back before it checks results.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"
#include "config_home.h"
#include "lib.h"

using namespace ovrel;
using ovrel::test::ConfigHome;
using ovrel::test::RecordingSink;
using ovrel::test::TemporaryDirectory;

namespace {

class WriteFile : public ::testing::Test {
protected:
    std::filesystem::path at(std::string const& relative) const { return m_directory.path() / relative; }

    static void write_text(std::filesystem::path const& path, std::string const& text)
    {
        // The stream closes when the function returns, so the text is on file before the command
        // under test runs.
        std::ofstream file(path, std::ios::binary);
        file << text;
    }

    // EXPECT is used because ASSERT cannot appear in a function that returns a value. EXPECT does
    // not stop the run, so the early return keeps error() from being called on a success.
    static std::string error_text(Result<void> const& result)
    {
        EXPECT_FALSE(result.has_value());
        if (result.has_value())
            return "";
        EXPECT_EQ(result.error().code(), ErrorCode::InternalError);
        return result.error().message();
    }

    // Names beside the target other than the ones a test made itself.
    std::vector<std::string> entries() const { return ovrel::test::names_in(m_directory.path()); }

    TemporaryDirectory m_directory;
};

// POSIX umask() reports the old mask only while setting a new one, so a second call is needed to
// restore it.
mode_t current_umask()
{
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}

TEST_F(WriteFile, creates_the_missing_directory_tree_and_the_file)
{
    auto target = at("a/b/c/export.jsonl");
    ASSERT_TRUE(commands::kafka_write_file(target, "{\"k\":1}\n").has_value());
    EXPECT_EQ(ConfigHome::read_file(target), "{\"k\":1}\n");
    // With a mask of 022 this is 0666 & ~022 = 0644.
    EXPECT_EQ(ConfigHome::mode_of(target), 0666u & ~current_umask());
    EXPECT_TRUE(std::filesystem::is_directory(at("a/b/c")));
    EXPECT_EQ(entries(), std::vector<std::string> { "a" });
}

TEST_F(WriteFile, writes_the_bytes_exactly_as_received)
{
    struct Case {
        char const* what;
        std::string content;
    };
    Case const cases[] = {
        { "empty", "" },
        { "line endings kept", "a\r\nb\rc\n" },
        { "unicode without a byte-order mark", "Grüße, 世界" },
        { "no final line break added", "last line" },
    };
    // All cases share one target: the first creates it empty, and each later one replaces the
    // content before it.
    for (auto const& [what, content] : cases) {
        auto target = at("out.txt");
        ASSERT_TRUE(commands::kafka_write_file(target, content).has_value()) << what;
        EXPECT_EQ(ConfigHome::read_file(target), content) << what;
        // The size comes from the file system, so it counts bytes on disk: 7 for the line-ending
        // case.
        EXPECT_EQ(std::filesystem::file_size(target), content.size()) << what;
    }
}

TEST_F(WriteFile, writing_over_a_longer_file_leaves_only_the_new_content_and_its_mode)
{
    auto target = at("existing.csv");
    write_text(target, std::string(10000, 'x'));
    // 0640 differs from the 0644 that a new file gets under the common mask 022, so a lost mode
    // would be noticed.
    std::filesystem::permissions(target, static_cast<std::filesystem::perms>(0640));
    ASSERT_TRUE(commands::kafka_write_file(target, "short").has_value());
    EXPECT_EQ(ConfigHome::read_file(target), "short");
    EXPECT_EQ(ConfigHome::mode_of(target), 0640u);
    EXPECT_EQ(entries(), std::vector<std::string> { "existing.csv" });
}

TEST_F(WriteFile, a_bare_file_name_is_written_into_the_working_directory)
{
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(m_directory.path());
    auto written = commands::kafka_write_file("bare.sql", "INSERT;");
    // Restored before the ASSERT, which would leave the test at once on failure and keep later
    // tests in this directory.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(written.has_value()) << written.error().message();
    EXPECT_EQ(ConfigHome::read_file(at("bare.sql")), "INSERT;");
    EXPECT_EQ(entries(), std::vector<std::string> { "bare.sql" });
}

TEST_F(WriteFile, failures_name_their_step_and_the_system_text)
{
    std::filesystem::create_directories(at("folder"));
    write_text(at("plain"), "keep me");
    struct Case {
        std::string path;
        char const* message;
    };
    // Three kinds of failure: the target is a directory, a parent is a regular file, and the path
    // is empty. The directory-creation messages stop at the colon, leaving the system text open.
    Case const cases[] = {
        { at("folder"), "Failed to write file: Is a directory" },
        { at("folder").string() + "/", "Failed to write file: Is a directory" },
        { at("plain/inside.txt"), "Failed to create directory: " },
        { at("plain/deeper/inside.txt"), "Failed to create directory: " },
        { "", "Failed to write file: No such file or directory" },
    };
    for (auto const& [path, message] : cases) {
        auto text = error_text(commands::kafka_write_file(path, "new"));
        EXPECT_TRUE(text.starts_with(message)) << path << ": " << text;
        // The prefix is 28 characters long, so a message that ends right after it, with no system
        // text, fails here.
        EXPECT_GT(text.size(), std::string_view("Failed to create directory: ").size()) << path << ": " << text;
    }
    EXPECT_TRUE(std::filesystem::is_directory(at("folder")));
    EXPECT_EQ(ConfigHome::read_file(at("plain")), "keep me");
    EXPECT_EQ(entries(), (std::vector<std::string> { "folder", "plain" }));
}

TEST_F(WriteFile, a_failed_write_keeps_the_existing_file_whole)
{
    auto target = at("export.jsonl");
    write_text(target, "the previous export");
    rlimit previous { };
    ::getrlimit(RLIMIT_FSIZE, &previous);
    // The default action of SIGXFSZ ends the process. When it is ignored, a write past the limit
    // fails with EFBIG instead, which the command can report.
    auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    // Only the soft limit drops, since an unprivileged process could not raise a lowered hard
    // limit again. 4096 bytes cannot fit in 8, so the write must fail.
    limit.rlim_cur = 8;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto written = commands::kafka_write_file(target, std::string(4096, 'y'));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previous_handler);

    EXPECT_EQ(error_text(written), "Failed to write file: File too large");
    EXPECT_EQ(ConfigHome::read_file(target), "the previous export");
    // Unlike a killed writer, a failed call cleans up after itself: no temporary name remains.
    EXPECT_EQ(entries(), std::vector<std::string> { "export.jsonl" });
}

TEST_F(WriteFile, a_write_cut_short_leaves_a_temporary_file_with_the_targets_mode_and_the_target_whole)
{
    auto target = at("private.sql");
    write_text(target, "the previous export");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_TRUE(ovrel::test::killed_while_writing([&] { (void)commands::kafka_write_file(target, std::string(4096, 'y')); }, 64));

    auto names = entries();
    // Guards the two index accesses below.
    ASSERT_EQ(names.size(), 2u);
    auto temporary = names[0] == "private.sql" ? names[1] : names[0];
    EXPECT_TRUE(temporary.starts_with(".private.sql.") && temporary.ends_with(".tmp")) << temporary;
    // Under the mask 022 a fresh file would be readable by everyone.
    EXPECT_EQ(ConfigHome::mode_of(at(temporary)), 0600u);
    EXPECT_EQ(ConfigHome::read_file(target), "the previous export");
}

TEST_F(WriteFile, a_link_keeps_pointing_at_the_rewritten_file)
{
    std::filesystem::create_directories(at("real"));
    write_text(at("real/data.txt"), "old");
    // A relative link resolves from its own directory, so this one leads to real/data.txt beside
    // it.
    std::filesystem::create_symlink("real/data.txt", at("link.txt"));
    ASSERT_TRUE(commands::kafka_write_file(at("link.txt"), "new").has_value());
    EXPECT_TRUE(std::filesystem::is_symlink(at("link.txt")));
    EXPECT_EQ(ConfigHome::read_file(at("real/data.txt")), "new");
}

TEST_F(WriteFile, a_device_is_written_in_place_and_never_replaced)
{
    ASSERT_TRUE(commands::kafka_write_file("/dev/null", "discarded").has_value());
    struct stat status { };
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    // A rename over the path would have left a regular file here instead of a character device.
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST_F(WriteFile, the_command_answers_null_and_sends_no_event)
{
    // The test keeps its own share of the sink so that it can inspect the events after the
    // commands have run.
    auto sink = std::make_shared<RecordingSink>();
    CommandContext context {
        .connections = { KafkaConnectionManager::create() },
        .consumers = { consumer::new_consumer_state() },
        .app = AppHandle(sink),
    };
    auto target = at("via-bridge.txt");
    auto answer = run_command(context, "kafka_write_file", { { "path", target.string() }, { "content", "x" } });
    EXPECT_TRUE(answer.resolved);
    EXPECT_EQ(answer.json, "null");

    auto failed = run_command(context, "kafka_write_file", { { "path", m_directory.path().string() }, { "content", "x" } });
    EXPECT_FALSE(failed.resolved);
    // Comparing parsed values ignores key order and spacing.
    EXPECT_EQ(Json::parse(failed.json), Json::parse(R"({"code":"INTERNAL_ERROR","message":"Failed to write file: Is a directory"})"));

    // Missing content, a path of the wrong type, and null content. These are answered with a plain
    // JSON string, whereas a failed write gives an object with code and message.
    for (auto args : { Json { { "path", target.string() } }, Json { { "path", 1 }, { "content", "x" } },
             Json { { "path", target.string() }, { "content", nullptr } } }) {
        auto refused = run_command(context, "kafka_write_file", args);
        EXPECT_FALSE(refused.resolved);
        EXPECT_TRUE(Json::parse(refused.json).is_string()) << refused.json;
    }
    // Still the first call's content, so null was not written as empty text.
    EXPECT_EQ(ConfigHome::read_file(target), "x");
    EXPECT_TRUE(sink->events().empty());
}

TEST_F(WriteFile, the_headless_driver_writes_the_file)
{
    ConfigHome home;
    auto target = at("deep/headless.txt");
    auto request = Json { { "id", 1 }, { "cmd", "kafka_write_file" }, { "args", { { "path", target.string() }, { "content", "é\n" } } } };
    auto out = ovrel::test::run_headless({ request.dump() }, home);
    // Must stop here on a mismatch, because out[0] is read next.
    ASSERT_EQ(out.size(), 1u) << "an answer and no event";
    EXPECT_EQ(out[0], Json::parse(R"({"id":1,"ok":null})"));
    EXPECT_EQ(ConfigHome::read_file(target), "é\n");
}
