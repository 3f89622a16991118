/*
 * Checks that a writer killed in the middle of a save never damages the store. Forked children
 * change the store while the parent kills them, either after a random delay or at a fixed number
 * of bytes, and then reads the file and the directory. The parent waits for each child before
 * looking, so nothing is still writing. Temporary files may be left behind, but they must be
 * private and go away with the next save.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "config_home.h"
#include "settings.h"

using namespace ovrel;
using ovrel::test::ConfigHome;
using ovrel::test::killed_while_writing;
using ovrel::test::names_in;

namespace {

// Large enough to make each save write a sizeable text; it is also the number of ids that must
// survive all the kills.
constexpr int base_cluster_count = 150;

// `name_length` sets how long the stored text becomes. Number -1 gives the id `cluster--1`,
// outside the range of the base clusters.
KafkaCluster numbered_cluster(int number, std::size_t name_length)
{
    return KafkaCluster {
        .id = "cluster-" + std::to_string(number),
        .name = std::string(name_length, 'n'),
        .bootstrap_servers = { "broker-1:9092", "broker-2:9092" },
        .auth_method = AuthMethod::SaslScram256,
        .auth_config = AuthConfigSasl { "user-" + std::to_string(number) },
        .created_at = "2024-05-01T10:00:00+00:00",
        .updated_at = "2024-05-01T10:00:00+00:00",
    };
}

// The child's whole life: change the store over and over until it is killed.
[[noreturn]] void save_forever()
{
    for (std::size_t round = 0;; ++round) {
        // Cycles through the base clusters while the name length runs from 1 to 300: round 151
        // gives cluster-1 a name of 152 letters. The extra cluster is added and deleted in each
        // round, so entry count changes as well.
        auto number = static_cast<int>(round % base_cluster_count);
        // Names grow and shrink, so a cut-off text would differ from any whole one.
        bool ok = settings::update_cluster("cluster-" + std::to_string(number), numbered_cluster(number, 1 + round % 300))
                      .has_value()
            && settings::add_cluster(numbered_cluster(-1, round % 50)).has_value()
            && settings::delete_cluster("cluster--1").has_value();
        // A failed save ends the child with a normal exit, which the parent tells apart from its
        // own kill through `WIFSIGNALED`.
        if (!ok)
            ::_exit(3);
    }
}

}

TEST(store_crash, killing_a_writer_at_any_moment_leaves_a_whole_store)
{
    ConfigHome home;
    for (int number = 0; number < base_cluster_count; ++number)
        ASSERT_TRUE(settings::add_cluster(numbered_cluster(number, 10)).has_value());

    std::mt19937 random(std::random_device {}());
    // From 0.5 to 20 milliseconds, so that kills land at different points of a save.
    std::uniform_int_distribution<int> delay_us(500, 20000);
    for (int round = 0; round < 40; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            save_forever();
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself in round " << round << " with status " << status;

        // Parses the raw file, so a partial text shows up as a parse error with its round.
        auto read = settings::settings_from_text(home.read_store());
        ASSERT_TRUE(read.has_value()) << "round " << round << ": " << read.error();
        // Checks for presence, not an exact count, as a kill between the add and the delete leaves
        // `cluster--1` in the store.
        std::set<std::string> ids;
        for (auto const& cluster : read->clusters)
            ids.insert(cluster.id);
        for (int number = 0; number < base_cluster_count; ++number)
            ASSERT_TRUE(ids.contains("cluster-" + std::to_string(number))) << "round " << round;
        EXPECT_EQ(ConfigHome::mode_of(home.store_file()), 0600u);
    }

    // A killed writer may leave its unfinished temporary file, private from
    // its first byte; it never takes the store's name, the store goes on
    // working, and the next save removes it.
    for (auto const& entry : std::filesystem::directory_iterator(home.store_directory())) {
        auto name = entry.path().filename().string();
        if (name != "kafka_clusters.json") {
            EXPECT_TRUE(name.starts_with(".kafka_clusters.json.") && name.ends_with(".tmp")) << name;
            EXPECT_EQ(ConfigHome::mode_of(entry.path()), 0600u) << name;
        }
    }
    // Drops a leftover extra cluster, duplicates included, so that exactly the 150 base clusters
    // remain, and also triggers the clearing of temporary files.
    ASSERT_TRUE(settings::delete_cluster("cluster--1").has_value());
    EXPECT_EQ(settings::list_clusters().value().size(), static_cast<std::size_t>(base_cluster_count));
    EXPECT_EQ(names_in(home.store_directory()), std::vector<std::string> { "kafka_clusters.json" });
}

TEST(store_crash, a_save_cut_short_leaves_a_private_temporary_file_that_the_next_save_removes)
{
    ConfigHome home;
    for (int number = 0; number < 5; ++number)
        ASSERT_TRUE(settings::add_cluster(numbered_cluster(number, 10)).has_value());
    auto const whole = home.read_store();
    auto const temporaries = [&] {
        std::vector<std::string> found;
        for (auto const& name : names_in(home.store_directory())) {
            if (name != "kafka_clusters.json")
                found.push_back(name);
        }
        return found;
    };

    // The second round must again find one file, not two, which shows that its save removed the
    // leftover of the first.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(killed_while_writing([] { (void)settings::add_cluster(numbered_cluster(99, 10)); }, 64)) << round;
        // Each save clears what the one before it left.
        auto left = temporaries();
        ASSERT_EQ(left.size(), 1u) << round;
        EXPECT_TRUE(left[0].starts_with(".kafka_clusters.json.") && left[0].ends_with(".tmp")) << left[0];
        EXPECT_EQ(ConfigHome::mode_of(home.store_directory() / left[0]), 0600u) << round;
        // The writer was stopped at 64 bytes, less than the whole store, so the leftover is truly
        // unfinished while the store keeps its old text.
        EXPECT_EQ(std::filesystem::file_size(home.store_directory() / left[0]), 64u) << round;
        EXPECT_EQ(home.read_store(), whole) << round;
    }

    // Names that only look like the store's temporary files are not its own.
    std::vector<std::string> const others = { ".kafka_clusters.json.tmp", ".kafka_clusters.json.ABCDEFGH.tmp",
        "kafka_clusters.json.abcdefgh.tmp", ".kafka_clusters.json.abcdefgh.tmp.keep", ".kafka_clusters.json.abcdefghi.tmp" };
    // Each name misses the pattern in one way: no middle part, capital letters, no leading dot, an
    // extra ending, or nine letters where the others have eight.
    for (auto const& name : others)
        std::ofstream(home.store_directory() / name) << "not the store's";
    ASSERT_TRUE(settings::delete_cluster("cluster-0").has_value());
    auto left = temporaries();
    auto expected = others;
    // The comparison goes by position, so the expected names are put in sorted order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    // Five clusters less the deleted one; cluster 99 from the interrupted saves never arrived.
    EXPECT_EQ(settings::list_clusters().value().size(), 4u);
}
