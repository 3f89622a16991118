/*
 * Follows an update from version comparison through reading the manifest to the final decision on
 * downloaded bytes. Comparison accepts the wider version syntax, the manifest reader accepts a
 * narrower one, and accept_release combines the version order with the signature check. The
 * release tests build their manifests directly, so they exercise that last step without the JSON
 * reader.
 */
#include <gtest/gtest.h>

#include "shell/updater.h"
#include "signing_key.h"

using namespace ovrel::shell;

TEST(update_versions, compare_by_their_numbers_with_pre_releases_first)
{
    struct Case {
        char const* left;
        char const* right;
        // Expected result for left against right: -1 when left is older, 0 when equal, 1 when
        // newer. The exact value is compared, not just its sign.
        int order;
    };
    // 0.10.0 against 0.9.0 shows that parts compare as numbers, since as text "10" would sort
    // before "9". A leading v and a +build suffix carry no weight, while a pre-release suffix puts
    // a version before the plain one.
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
    // Exactly three numbers are needed, and a dash must be followed by something: "1.2.3-" is
    // refused although "0.2.0-alpha" compares.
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
    // Each text fails at a different point: no JSON, no version, an unreadable version, another
    // platform, no signature, a plain http address, and a platform entry that is a string instead
    // of an object.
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

TEST(update_manifest, refuses_a_version_that_is_not_three_numbers_fit_for_a_file_name)
{
    // Stricter than compare_versions, which takes "v0.2.0" and "0.2.0-rc.1". A leading space, a
    // slash or a suffix is enough for refusal, so path pieces cannot travel inside the version.
    for (std::string version : { "../../../.bashrc", "0.2.0-rc.1", "0.2.0-x/../../y", "v0.2.0", "0.2.0+build.1", " 0.2.0",
             "0.2.0/", "1234567890.0.0", "0.2", "0.2.0.1", "0..2", "" }) {
        auto text = R"({"version": ")" + version + R"(", "platforms": {"linux-x86_64": {"signature": "s", "url": "https://x/y"}}})";
        EXPECT_FALSE(read_update_manifest(text).has_value()) << version;
    }
    // Nine digits in one number still pass, while the ten digits of 1234567890 above do not.
    EXPECT_TRUE(read_update_manifest(R"({"version": "123456789.0.10", "platforms": {"linux-x86_64": {"signature": "s", "url": "https://x/y"}}})")
            .has_value());
}

namespace {

// Fills the manifest by hand with a fixed address, so the outcome of accept_release varies only
// with the version, the signature, the key and the bytes.
UpdateManifest offer(std::string version, std::string signature)
{
    UpdateManifest manifest;
    manifest.version = std::move(version);
    manifest.url = "https://updates.example/ovrel.tar.gz";
    manifest.signature = std::move(signature);
    return manifest;
}

}

TEST(update_release, is_accepted_only_when_newer_and_signed_for_the_offered_version)
{
    ovrel::shell::test::SigningKey signer;
    auto key = read_update_public_key(signer.public_key_file()).value();
    std::string const bytes = "release bytes";
    struct Case {
        char const* offered;
        char const* trusted_comment;
        bool accepted;
    };
    Case const cases[] = {
        { "0.2.0", "timestamp:1767225600\tfile:ovrel\tversion:0.2.0", true },
        { "0.2.0", "version:0.2.0", true },
        { "0.1.1", "version:0.1.1\ttimestamp:1", true },
        // An older release's signature offered as a newer version.
        { "0.2.0", "timestamp:1767225600\tfile:ovrel\tversion:0.0.9", false },
        { "0.2.0", "timestamp:1767225600\tfile:ovrel", false },
        { "0.2.0", "version:0.2.0.1", false },
        { "0.2.0", "version:0.2.00", false },
        { "0.2.0", "file:ovrel-version:0.2.0", false },
        { "0.2.0", "timestamp:1 version:0.2.0", false },
        // Signed for what it is, but not newer than the running 0.1.0.
        { "0.1.0", "version:0.1.0", false },
        { "0.0.9", "version:0.0.9", false },
    };
    for (auto const& c : cases) {
        auto accepted = accept_release(key, "0.1.0", offer(c.offered, signer.signature_file(bytes, true, c.trusted_comment)), bytes);
        EXPECT_EQ(accepted.has_value(), c.accepted) << c.offered << " / " << c.trusted_comment;
    }

    // The comment names the right version here, but the signature covers other bytes, so matching
    // the version alone is not enough.
    EXPECT_FALSE(accept_release(key, "0.1.0", offer("0.2.0", signer.signature_file("other bytes", true, "version:0.2.0")), bytes).has_value());
    ovrel::shell::test::SigningKey stranger;
    EXPECT_FALSE(accept_release(key, "0.1.0", offer("0.2.0", stranger.signature_file(bytes, true, "version:0.2.0")), bytes).has_value());
    // Correctly signed for 0.0.9, so the refusal comes from the version order, and the text names
    // both versions.
    auto older = accept_release(key, "0.1.0", offer("0.0.9", signer.signature_file(bytes, true, "version:0.0.9")), bytes);
    ASSERT_FALSE(older.has_value());
    EXPECT_EQ(older.error().text, "version 0.0.9 is not newer than the running version 0.1.0");
}
