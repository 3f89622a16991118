/*
 * Exercises the cluster functions in `settings` against a real JSON file on disk. Tests that touch
 * the store first build a `ConfigHome`, change the store through `settings`, then check both the
 * returned result and the raw file text, modes and directory entries. Checking the disk directly
 * matters because a function could report an error and still have altered the file. The store path
 * follows the environment and the lock is a process-wide object, so a test that changes either by
 * hand has to put it back before an assertion can return early. The last tests run the same
 * functions from several threads and from forked processes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <set>
#include <thread>

#include <sys/resource.h>

#include "config_home.h"
#include "settings.h"

using namespace ovrel;
using ovrel::test::ConfigHome;

namespace {

// Builds a valid cluster in which just the id and name vary. The timestamps are fixed, so tests
// can compare whole clusters and whole file texts. Fields not named here, such as `use_tls` and
// `color`, keep their defaults.
KafkaCluster cluster_named(std::string id, std::string name = "n")
{
    return KafkaCluster {
        .id = std::move(id),
        .name = std::move(name),
        .bootstrap_servers = { "localhost:9092" },
        .auth_method = AuthMethod::None,
        .auth_config = AuthConfigNone {},
        .created_at = "2024-05-01T10:00:00+00:00",
        .updated_at = "2024-05-01T10:00:00+00:00",
    };
}

// Keeps order and repeats, so a comparison with the result also checks the position of each
// cluster and any duplicate ids.
std::vector<std::string> ids_of(std::vector<KafkaCluster> const& clusters)
{
    std::vector<std::string> ids;
    for (auto const& cluster : clusters)
        ids.push_back(cluster.id);
    return ids;
}

// Reads the ids back through the public listing. A failed read is recorded with `EXPECT_TRUE`,
// since the fatal `ASSERT_` macros need a function returning void; the empty list returned then
// also fails a caller that expects ids.
std::vector<std::string> stored_ids()
{
    auto clusters = settings::list_clusters();
    EXPECT_TRUE(clusters.has_value()) << (clusters ? "" : clusters.error());
    return clusters ? ids_of(clusters.value()) : std::vector<std::string> {};
}

// Names in the store's directory other than the store itself: leftovers of
// a replacement would show here.
std::vector<std::string> strays(ConfigHome const& home)
{
    std::vector<std::string> names;
    // The iterator throws if the directory is absent, so callers need a store directory to exist
    // by now.
    for (auto const& entry : std::filesystem::directory_iterator(home.store_directory())) {
        if (entry.path().filename() != "kafka_clusters.json")
            names.push_back(entry.path().filename());
    }
    return names;
}

// Caps the size of any file this process writes, as a full disk would.
class FileSizeLimit {
public:
    // The limit applies to the whole process, including other threads and files, so an instance
    // should live just as long as the write under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        // Going over the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write fails with EFBIG instead, which the code under test can
        // report. This is set before the limit takes effect.
        m_previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        // Lowers the soft limit alone. An unprivileged process may raise that again up to the hard
        // limit, which lets the destructor undo the change.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Lifts the limit before restoring the signal handler, so there is no moment when the low
    // limit is active and a write could end the process.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previous_handler);
    }

private:
    // Holds both the soft and hard limit as found, and serves as the base for the lowered one.
    rlimit m_previous { };
    void (*m_previous_handler)(int) { nullptr };
};

}

// Reading is not free of side effects: listing creates the store's directory with mode 0700, but
// it must not create the file. A missing file counts as an empty store, not as an error.
TEST(cluster_store, listing_without_a_file_is_empty_and_creates_only_a_private_directory)
{
    ConfigHome home;
    auto clusters = settings::list_clusters();
    ASSERT_TRUE(clusters.has_value()) << clusters.error();
    EXPECT_TRUE(clusters->empty());
    EXPECT_EQ(ConfigHome::mode_of(home.store_directory()), 0700u);
    EXPECT_FALSE(std::filesystem::exists(home.store_file()));
}

TEST(cluster_store, existing_directory_keeps_its_mode)
{
    ConfigHome home;
    std::filesystem::create_directories(home.store_directory());
    // 0755 differs from the 0700 given to a directory the store creates itself, so the check after
    // the add would notice if the mode were tightened on an existing one.
    std::filesystem::permissions(home.store_directory(), static_cast<std::filesystem::perms>(0755));
    ASSERT_TRUE(settings::add_cluster(cluster_named("a")).has_value());
    EXPECT_EQ(ConfigHome::mode_of(home.store_directory()), 0755u);
}

// Pins the stored format byte by byte: key names, key order, two-space indentation and the
// spelling of enum values. A change that breaks this comparison also changes what is written to
// users' files.
TEST(cluster_store, first_add_writes_a_private_file_in_pretty_form)
{
    ConfigHome home;
    auto cluster = cluster_named("a");
    cluster.color = "#112233";
    auto added = settings::add_cluster(cluster);
    ASSERT_TRUE(added.has_value()) << added.error();
    // The add hands back the cluster as given, with its id and timestamps unchanged.
    EXPECT_EQ(added.value(), cluster);
    EXPECT_EQ(ConfigHome::mode_of(home.store_file()), 0600u);
    EXPECT_EQ(home.read_store(), R"({
  "clusters": [
    {
      "id": "a",
      "name": "n",
      "bootstrapServers": [
        "localhost:9092"
      ],
      "authMethod": "NONE",
      "authConfig": {
        "type": "None"
      },
      "useTls": false,
      "color": "#112233",
      "readOnly": false,
      "createdAt": "2024-05-01T10:00:00+00:00",
      "updatedAt": "2024-05-01T10:00:00+00:00"
    }
  ]
})");
    // Reading the text back must give an equal cluster, so the format loses nothing of the fields
    // set here.
    auto listed = settings::list_clusters();
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed.value(), std::vector<KafkaCluster> { cluster });
    EXPECT_TRUE(strays(home).empty());
}

TEST(cluster_store, empty_store_is_written_with_an_empty_array_and_no_final_line_break)
{
    ConfigHome home;
    // Deleting from a store that does not exist yet succeeds and still writes the file, which is
    // the shortest way to get an empty store on disk.
    ASSERT_TRUE(settings::delete_cluster("nothing").has_value());
    EXPECT_EQ(home.read_store(), "{\n  \"clusters\": []\n}");
    EXPECT_EQ(ConfigHome::mode_of(home.store_file()), 0600u);
}

// Starting from a, b, c, d, the update replaces b where it stands, the delete closes the gap left
// by c, and the new e goes to the end, giving a, b, d, e.
TEST(cluster_store, clusters_keep_their_order_across_add_update_and_delete)
{
    ConfigHome home;
    for (auto id : { "a", "b", "c", "d" })
        ASSERT_TRUE(settings::add_cluster(cluster_named(id)).has_value());
    auto renamed = cluster_named("b", "renamed");
    ASSERT_TRUE(settings::update_cluster("b", renamed).has_value());
    ASSERT_TRUE(settings::delete_cluster("c").has_value());
    ASSERT_TRUE(settings::add_cluster(cluster_named("e")).has_value());
    EXPECT_EQ(stored_ids(), (std::vector<std::string> { "a", "b", "d", "e" }));
    auto b = settings::get_cluster("b");
    // Two layers are checked: the outer result says whether the store could be read, the inner
    // optional whether the id was found.
    ASSERT_TRUE(b.has_value() && b.value());
    EXPECT_EQ(b.value()->name, "renamed");
}

// The store does not enforce unique ids. With x, y, x stored, get and update act on index 0 and
// leave index 2 alone, while delete removes both and leaves y.
TEST(cluster_store, duplicate_ids_are_stored_and_the_first_is_found_updated_and_all_deleted)
{
    ConfigHome home;
    ASSERT_TRUE(settings::add_cluster(cluster_named("x", "first")).has_value());
    ASSERT_TRUE(settings::add_cluster(cluster_named("y")).has_value());
    ASSERT_TRUE(settings::add_cluster(cluster_named("x", "second")).has_value());
    EXPECT_EQ(stored_ids(), (std::vector<std::string> { "x", "y", "x" }));
    EXPECT_EQ(settings::get_cluster("x").value()->name, "first");

    ASSERT_TRUE(settings::update_cluster("x", cluster_named("x", "updated")).has_value());
    auto clusters = settings::list_clusters().value();
    EXPECT_EQ(clusters[0].name, "updated");
    EXPECT_EQ(clusters[2].name, "second");

    ASSERT_TRUE(settings::delete_cluster("x").has_value());
    EXPECT_EQ(stored_ids(), (std::vector<std::string> { "y" }));
}

TEST(cluster_store, ids_match_exactly)
{
    ConfigHome home;
    ASSERT_TRUE(settings::add_cluster(cluster_named("Abc")).has_value());
    // Covers a difference in case, a trailing space, a leading space and an empty id. An id that
    // is not found is a successful result holding an empty optional, so `.value()` on the outer
    // result is valid here.
    for (auto other : { "abc", "Abc ", " Abc", "" })
        EXPECT_FALSE(settings::get_cluster(other).value()) << other;
    EXPECT_TRUE(settings::get_cluster("Abc").value());
}

TEST(cluster_store, updating_an_unknown_id_fails_and_leaves_the_file_alone)
{
    ConfigHome home;
    ASSERT_TRUE(settings::add_cluster(cluster_named("a")).has_value());
    // The raw text is kept for comparison, so a rewrite with different formatting would be noticed
    // as well as a changed cluster.
    auto before = home.read_store();
    auto updated = settings::update_cluster("zz", cluster_named("zz"));
    ASSERT_FALSE(updated.has_value());
    EXPECT_EQ(updated.error(), "Cluster not found: zz");
    EXPECT_EQ(home.read_store(), before);
}

TEST(cluster_store, deleting_an_unknown_id_rewrites_the_same_content)
{
    ConfigHome home;
    ASSERT_TRUE(settings::add_cluster(cluster_named("a")).has_value());
    auto before = home.read_store();
    // Unlike update, delete treats an unknown id as success. The text must come out of the read
    // and write round trip byte for byte the same.
    ASSERT_TRUE(settings::delete_cluster("unknown").has_value());
    EXPECT_EQ(home.read_store(), before);
}

TEST(cluster_store, unknown_keys_are_read_and_dropped_at_the_next_write)
{
    ConfigHome home;
    // Puts unknown keys at three depths: `version` in the root, and `password` both in the cluster
    // and inside `authConfig`. `useTls` is left out and must read as false.
    home.write_store(R"({"version": 2, "clusters": [{"id": "a", "name": "n", "bootstrapServers": [], "authMethod": "SASL_PLAIN",
        "authConfig": {"type": "Sasl", "username": "u", "password": "hunter2"}, "password": "hunter2",
        "createdAt": "c", "updatedAt": "u"}]})");
    auto clusters = settings::list_clusters();
    ASSERT_TRUE(clusters.has_value()) << clusters.error();
    EXPECT_EQ(clusters->at(0).auth_config, AuthConfig { AuthConfigSasl { "u" } });
    EXPECT_FALSE(clusters->at(0).use_tls);

    // Deletes an id that is not there purely to force a rewrite. Only the known fields are carried
    // over, so the extra keys and their values vanish from the file.
    ASSERT_TRUE(settings::delete_cluster("none").has_value());
    auto text = home.read_store();
    EXPECT_EQ(text.find("version"), std::string::npos);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(text.find("password"), std::string::npos);
}

// Runs all five operations on each damaged text. The writing ones must give up at the read,
// because saving after a failed parse would replace the user's data with a nearly empty store.
TEST(cluster_store, damaged_file_is_never_overwritten)
{
    struct Case {
        // `what` and the operation name appear in the failure messages, to tell which combination
        // went wrong.
        char const* what;
        std::string text;
        char const* error_begins;
        char const* error_contains;
    };
    // Fields that are valid on their own, shared so that the cases built from them differ just in
    // the flaw they are about.
    std::string const cluster_fields = R"("id": "a", "name": "n", "bootstrapServers": [], "createdAt": "c", "updatedAt": "u")";
    // Text that is not UTF-8 fails at the reading stage, the other cases at parsing. Positions are
    // part of the expected messages: in the deep case the root object is level 1 and the first `[`
    // stands at column 23 as level 2, so level 513 is the 512th bracket, at column 23 + 511 = 534.
    Case const cases[] = {
        { "only braces", "{}", "Failed to parse settings: ", "missing field `clusters` at line 1, column 1" },
        { "truncated", "{\n  \"clusters\": [\n    {\"id\": \"a\"", "Failed to parse settings: ", "line 3" },
        { "empty file", "", "Failed to parse settings: ", "line 1" },
        { "two clusters keys", R"({"clusters": [], "clusters": []})", "Failed to parse settings: ", "duplicate key `clusters`" },
        { "second type in a tag",
            "{\"clusters\": [{" + cluster_fields + R"(, "authMethod": "NONE", "authConfig": {"type": "None", "type": "Sasl"}}]})",
            "Failed to parse settings: ", "duplicate key `type`" },
        { "null for a flag", "{\"clusters\": [{" + cluster_fields + R"(, "authMethod": "NONE", "authConfig": {"type": "None"}, "useTls": null}]})",
            "Failed to parse settings: ", "`useTls` in clusters[0] at line 1" },
        { "lower-case method", "{\"clusters\": [{" + cluster_fields + R"(, "authMethod": "none", "authConfig": {"type": "None"}}]})",
            "Failed to parse settings: ", "unknown variant `none`" },
        { "second cluster lacks its name",
            "{\"clusters\": [\n{" + cluster_fields + R"(, "authMethod": "NONE", "authConfig": {"type": "None"}},
{"id": "b", "bootstrapServers": [], "authMethod": "NONE", "authConfig": {"type": "None"}, "createdAt": "c", "updatedAt": "u"}]})",
            "Failed to parse settings: ", "missing field `name` in clusters[1] at line 3, column 1" },
        { "clusters not a list", R"({"clusters": {}})", "Failed to parse settings: ", "expected a sequence" },
        { "root not an object", "[]", "Failed to parse settings: ", "expected struct KafkaSettings" },
        { "not UTF-8", "{\"clusters\": [], \"x\": \"\xff\"}", "Failed to read settings: ", "UTF-8" },
        { "nested too deep", "{\"clusters\": [], \"x\": " + std::string(2'000, '[') + std::string(2'000, ']') + "}",
            "Failed to parse settings: ", "JSON nested deeper than 512 levels at line 1, column 534" },
    };
    for (auto const& c : cases) {
        ConfigHome home;
        home.write_store(c.text);
        std::vector<std::pair<char const*, std::string>> failures;
        // Records an unexpected success as an error text too. `<succeeded>` cannot begin with the
        // expected prefix, so it fails the checks below without a separate branch.
        auto note = [&](char const* operation, auto const& result) {
            if (result.has_value())
                failures.push_back({ operation, "<succeeded>" });
            else
                failures.push_back({ operation, result.error() });
        };
        note("list", settings::list_clusters());
        note("get", settings::get_cluster("a"));
        note("add", settings::add_cluster(cluster_named("new")));
        note("update", settings::update_cluster("a", cluster_named("a")));
        note("delete", settings::delete_cluster("a"));
        for (auto const& [operation, error] : failures) {
            EXPECT_TRUE(error.starts_with(c.error_begins)) << c.what << " / " << operation << ": " << error;
            EXPECT_NE(error.find(c.error_contains), std::string::npos) << c.what << " / " << operation << ": " << error;
        }
        EXPECT_EQ(home.read_store(), c.text) << c.what;
        EXPECT_TRUE(strays(home).empty()) << c.what;
    }
}

TEST(cluster_store, nesting_up_to_the_json_limit_reads_and_one_level_more_is_refused)
{
    // The root, the clusters list and the cluster are the first three levels.
    auto store_nested = [](std::size_t levels) {
        // `levels` must be at least 3, or the unsigned subtraction wraps. For 512 it adds 509
        // nested arrays under `extra`, an unknown key: depth counts even in parts that are
        // dropped.
        return R"({"clusters": [{"id": "a", "name": "n", "bootstrapServers": [], "authMethod": "NONE",
            "authConfig": {"type": "None"}, "createdAt": "c", "updatedAt": "u", "extra": )"
            + std::string(levels - 3, '[') + std::string(levels - 3, ']') + "}]}";
    };
    ConfigHome home;
    home.write_store(store_nested(512));
    EXPECT_EQ(stored_ids(), std::vector<std::string> { "a" });

    home.write_store(store_nested(513));
    auto clusters = settings::list_clusters();
    ASSERT_FALSE(clusters.has_value());
    EXPECT_TRUE(clusters.error().starts_with("Failed to parse settings: JSON nested deeper than 512 levels at line 2"))
        << clusters.error();
    EXPECT_EQ(home.read_store(), store_nested(513));
}

TEST(cluster_store, a_store_that_cannot_be_read_fails_with_the_system_text)
{
    ConfigHome home;
    // A directory in the file's place exists but fails to read with EISDIR, which must not be
    // mistaken for a missing store. The delete must neither succeed nor replace the directory.
    std::filesystem::create_directories(home.store_file());
    auto clusters = settings::list_clusters();
    ASSERT_FALSE(clusters.has_value());
    EXPECT_EQ(clusters.error(), "Failed to read settings: Is a directory");
    EXPECT_FALSE(settings::delete_cluster("a").has_value());
    EXPECT_TRUE(std::filesystem::is_directory(home.store_file()));
}

// A regular file where the directory belongs makes the lookup fail with ENOTDIR. Just a store that
// is truly absent may count as empty; treating this case the same way would hide the user's
// clusters.
TEST(cluster_store, a_store_whose_place_cannot_be_looked_at_is_an_error_not_an_empty_store)
{
    ConfigHome home;
    std::filesystem::create_directories(home.config());
    {
        // The inner scope closes the stream, so the file is complete before the store is used.
        std::ofstream blocker(home.store_directory());
        blocker << "a file where the store's directory should be";
    }
    // The braced list holds copies of the error strings, so they outlive the temporary results
    // they came from.
    for (auto const& error : { settings::list_clusters().error(), settings::add_cluster(cluster_named("a")).error() })
        EXPECT_EQ(error, "Failed to read settings: Not a directory");
}

// Here the blocking file sits one level higher, at the configuration directory itself, so the
// error comes from creating directories and not from reading the store.
TEST(cluster_store, directory_that_cannot_be_created_fails_before_anything_is_written)
{
    ConfigHome home;
    {
        std::ofstream blocker(home.config());
        blocker << "a file where the configuration directory should be";
    }
    for (auto const& error : { settings::list_clusters().error(), settings::add_cluster(cluster_named("a")).error() })
        EXPECT_EQ(error, "Failed to create config directory: Not a directory");
}

// The XDG base directory rules say that relative paths are to be ignored, so the path must be
// built from `HOME` and `.config` instead.
TEST(cluster_store, relative_xdg_config_home_falls_back_to_the_home_directory)
{
    ConfigHome home;
    std::optional<std::string> previous_home;
    // Copied into a string because a later `setenv` may invalidate the pointer from `getenv`. An
    // unset `HOME` is remembered as an empty optional.
    if (char const* value = std::getenv("HOME"))
        previous_home = value;
    ::setenv("HOME", home.root().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    auto path = settings::get_settings_path();
    // `HOME` is restored before the first assertion, since a failing `ASSERT_TRUE` returns at once
    // and would leave the changed value to later tests.
    if (previous_home)
        ::setenv("HOME", previous_home->c_str(), 1);
    else
        ::unsetenv("HOME");
    ASSERT_TRUE(path.has_value()) << path.error();
    EXPECT_EQ(path.value(), home.root() / ".config" / "marlith-suite" / "kafka_clusters.json");
}

TEST(cluster_store, a_failed_write_reports_the_system_text_and_keeps_the_previous_file)
{
    ConfigHome home;
    ASSERT_TRUE(settings::add_cluster(cluster_named("a")).has_value());
    auto before = home.read_store();
    // Holds a placeholder so that the real result can be assigned under the limit and examined
    // after it is lifted.
    settings::StoreResult<KafkaCluster> added = std::string();
    {
        // The new text holds two clusters and so is longer than the old one; half the old size is
        // certain to cut the write short.
        FileSizeLimit disk_nearly_full(before.size() / 2);
        added = settings::add_cluster(cluster_named("b"));
    }
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error(), "Failed to write settings: File too large");
    EXPECT_EQ(home.read_store(), before);
    EXPECT_TRUE(strays(home).empty());
    EXPECT_EQ(stored_ids(), std::vector<std::string> { "a" });
}

TEST(cluster_store, a_text_that_cannot_be_written_as_json_is_refused_and_nothing_changes)
{
    ConfigHome home;
    ASSERT_TRUE(settings::add_cluster(cluster_named("a")).has_value());
    auto before = home.read_store();
    // The byte 0xff never occurs in UTF-8, so the name has no JSON form. Serializing has to fail
    // before the existing file is touched.
    auto added = settings::add_cluster(cluster_named("b", "bad \xff byte"));
    ASSERT_FALSE(added.has_value());
    EXPECT_TRUE(added.error().starts_with("Failed to serialize settings: ")) << added.error();
    EXPECT_EQ(home.read_store(), before);
}

TEST(cluster_store, a_linked_store_file_is_replaced_behind_its_link)
{
    ConfigHome home;
    std::filesystem::create_directories(home.store_directory());
    auto real_file = home.root() / "dotfiles" / "clusters.json";
    std::filesystem::create_directories(real_file.parent_path());
    // The relative target is resolved from the store's directory, two levels below the root.
    // `clusters.json` does not exist yet, so the link dangles until the add creates the file
    // behind it.
    std::filesystem::create_symlink("../../dotfiles/clusters.json", home.store_file());
    ASSERT_TRUE(settings::add_cluster(cluster_named("a")).has_value());
    // Renaming a new file over the link's own name would turn it into a regular file and cut the
    // tie to the real one.
    EXPECT_TRUE(std::filesystem::is_symlink(home.store_file()));
    EXPECT_NE(ConfigHome::read_file(real_file).find("\"id\": \"a\""), std::string::npos);
    EXPECT_EQ(stored_ids(), std::vector<std::string> { "a" });
}

TEST(cluster_store, a_poisoned_lock_refuses_every_operation_until_cleared)
{
    ConfigHome home;
    ASSERT_TRUE(settings::add_cluster(cluster_named("a")).has_value());
    try {
        // The exception destroys the guard during unwinding, and that is what poisons the lock.
        // Leaving the scope normally does not.
        auto guard = settings::SETTINGS_LOCK.lock();
        ASSERT_TRUE(guard.has_value());
        throw std::runtime_error("a holder fails while it holds the lock");
    } catch (std::runtime_error const&) {
    }
    EXPECT_TRUE(settings::SETTINGS_LOCK.is_poisoned());
    auto listed = settings::list_clusters();
    // Cleared before the fatal assertion, because the lock is shared by the whole process: an
    // early return with it still poisoned would make later tests fail too.
    settings::SETTINGS_LOCK.clear_poison();
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error(), "Settings lock poisoned: poisoned lock: another task failed inside");
    EXPECT_EQ(stored_ids(), std::vector<std::string> { "a" });
}

TEST(cluster_store, a_holder_that_returns_normally_leaves_the_lock_clean)
{
    {
        // The inner scope releases the guard first, so the check sees the state after a normal
        // release.
        auto guard = settings::SETTINGS_LOCK.lock();
        ASSERT_TRUE(guard.has_value());
    }
    EXPECT_FALSE(settings::SETTINGS_LOCK.is_poisoned());
}

TEST(cluster_store, concurrent_adds_from_several_threads_lose_nothing)
{
    ConfigHome home;
    constexpr int thread_count = 8;
    constexpr int adds_per_thread = 15;
    std::vector<std::thread> threads;
    std::atomic<int> failures { 0 };
    for (int t = 0; t < thread_count; ++t) {
        // `t` is captured by value because the loop goes on changing it while the thread runs;
        // `failures` is shared and therefore atomic.
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < adds_per_thread; ++i) {
                if (!settings::add_cluster(cluster_named(std::to_string(t) + "-" + std::to_string(i))))
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    auto ids = stored_ids();
    std::set<std::string> distinct(ids.begin(), ids.end());
    // 8 threads with 15 adds each must give 120 entries. The total shows that no save overwrote
    // another's, the count of distinct ids that none was stored twice.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(thread_count * adds_per_thread));
    EXPECT_EQ(distinct.size(), ids.size());
    // Each thread's own adds keep their order.
    for (int t = 0; t < thread_count; ++t) {
        int expected_next = 0;
        for (auto const& id : ids) {
            // The dash belongs to the prefix so that a thread number cannot match the start of a
            // longer one.
            if (id.starts_with(std::to_string(t) + "-")) {
                EXPECT_EQ(id, std::to_string(t) + "-" + std::to_string(expected_next));
                ++expected_next;
            }
        }
    }
    EXPECT_TRUE(strays(home).empty());
}

// The lock inside one process cannot order separate processes, so this checks that whole
// read-change-write cycles exclude each other across them.
TEST(cluster_store, processes_saving_at_once_under_one_home_lose_nothing_and_fail_nothing)
{
    ConfigHome home;
    // Listing creates the store's directory, so the children start with it in place.
    ASSERT_TRUE(settings::list_clusters().has_value());
    constexpr int process_count = 3;
    constexpr int saves_per_process = 60;
    std::vector<pid_t> children;
    for (int p = 0; p < process_count; ++p) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < saves_per_process; ++i) {
                auto id = "p" + std::to_string(p) + "-" + std::to_string(i);
                // Counts failures by hand, because assertions made in a child would be recorded in
                // its own copy of the test state and never reach the parent. A child makes 60 adds
                // and 30 updates, so the count is at most 90. The cap at 100 keeps larger loops
                // from wrapping, as an exit status keeps 8 bits and 256 would read as 0. `_exit`
                // skips exit handlers and buffered output inherited from the parent.
                failures += !settings::add_cluster(cluster_named(id));
                // Every other save rewrites one added before, as an edit does.
                if (i % 2 == 1)
                    failures += !settings::update_cluster(id, cluster_named(id, "edited"));
            }
            ::_exit(failures > 100 ? 100 : failures);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed saves in one process";
    }
    auto clusters = settings::list_clusters();
    ASSERT_TRUE(clusters.has_value()) << clusters.error();
    // 3 processes with 60 adds each make 180; the updates must not add entries.
    EXPECT_EQ(clusters->size(), static_cast<std::size_t>(process_count * saves_per_process));
    for (int p = 0; p < process_count; ++p) {
        for (int i = 0; i < saves_per_process; ++i) {
            auto id = "p" + std::to_string(p) + "-" + std::to_string(i);
            auto found = std::find_if(clusters->begin(), clusters->end(), [&](KafkaCluster const& c) { return c.id == id; });
            ASSERT_NE(found, clusters->end()) << id;
            // Odd saves were edited after being added. An `n` there would mean that another
            // process wrote back a state read before the edit.
            EXPECT_EQ(found->name, i % 2 == 1 ? "edited" : "n") << id;
        }
    }
    EXPECT_TRUE(strays(home).empty());
}
