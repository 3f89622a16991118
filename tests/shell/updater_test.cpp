#include <gtest/gtest.h>

#include "shell/updater.h"

using namespace ovrel::shell;

TEST(update_versions, compare_by_their_numbers_with_pre_releases_first)
{
    struct Case {
        char const* left;
        char const* right;
        int order;
    };
    Case const cases[] = {
        { "0.1.0", "0.1.0", 0 },
        { "0.1.0", "0.1.1", -1 },
        { "0.2.0", "0.1.9", 1 },
        { "0.10.0", "0.9.0", 1 },
        { "1.0.0", "0.99.99", 1 },
        { "v0.2.0", "0.2.0", 0 },
        { "0.2.0-beta.1", "0.2.0", -1 },
        { "0.2.0", "0.2.0-rc.1", 1 },
        { "0.2.0-alpha", "0.2.0-beta", -1 },
        { "0.2.0+build.5", "0.2.0", 0 },
    };
    for (auto const& c : cases) {
        auto order = compare_versions(c.left, c.right);
        ASSERT_TRUE(order.has_value()) << c.left << " " << c.right;
        EXPECT_EQ(*order, c.order) << c.left << " " << c.right;
    }
}

TEST(update_versions, that_are_not_versions_do_not_compare)
{
    for (auto text : { "", "1", "1.2", "1.2.3.4", "a.b.c", "1.2.x", "1.2.3-", "-1.2.3", "1..3" })
        EXPECT_FALSE(compare_versions(text, "0.1.0").has_value()) << text;
}

TEST(update_manifest, is_read_for_this_platform)
{
    auto manifest = read_update_manifest(R"({"version": "0.2.0", "notes": "Faster", "pub_date": "2026-01-01T00:00:00Z",
        "platforms": {"linux-x86_64": {"signature": "c2ln", "url": "https://updates.ovrel.dev/ovrel-0.2.0.tar.gz"}}})");
    ASSERT_TRUE(manifest.has_value()) << manifest.error().text;
    EXPECT_EQ(manifest.value().version, "0.2.0");
    EXPECT_EQ(manifest.value().notes, "Faster");
    EXPECT_EQ(manifest.value().url, "https://updates.ovrel.dev/ovrel-0.2.0.tar.gz");
    EXPECT_EQ(manifest.value().signature, "c2ln");
}

TEST(update_manifest, without_a_signed_https_release_for_this_platform_is_refused)
{
    for (auto text : {
             R"(not json)",
             R"({"platforms": {}})",
             R"({"version": "soon", "platforms": {"linux-x86_64": {"signature": "s", "url": "https://x/y"}}})",
             R"({"version": "0.2.0", "platforms": {"darwin-aarch64": {"signature": "s", "url": "https://x/y"}}})",
             R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "https://x/y"}}})",
             R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"signature": "s", "url": "http://x/y"}}})",
             R"({"version": "0.2.0", "platforms": {"linux-x86_64": "https://x/y"}})",
         })
        EXPECT_FALSE(read_update_manifest(text).has_value()) << text;
}
