/*
 * Compares the assets embedded in the program with the built UI files on disk, and checks lookup,
 * content types, script hashes and the content security policy. The fixture supplies the built-in
 * table and the build directory; a request path without its leading slash is the file's path below
 * that directory. Decompression is tested both on request and through DecompressedAssets, with
 * intact and damaged data.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <glib.h>

#include "shell/asset_table.h"

namespace fs = std::filesystem;
using namespace ovrel::shell;

namespace {

// Binary mode keeps the bytes exact for comparing and hashing. A file that cannot be opened reads
// as an empty string, so the mismatch shows up in the caller's comparison.
std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Computes the hash source with GLib, apart from the table's own values, in the form a policy
// expects: the base64 digest after sha256-, all within single quotes.
std::string sha256_source(std::string const& bytes)
{
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<guchar const*>(bytes.data()), static_cast<gssize>(bytes.size()));
    guint8 digest[32];
    // Passed in as the buffer's capacity and set by the call to the number of bytes written, which
    // is then the length to encode.
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* base64 = g_base64_encode(digest, length);
    std::string source = std::string("'sha256-") + base64 + "'";
    // g_base64_encode returns a newly allocated string that the caller must free; source already
    // holds a copy.
    g_free(base64);
    return source;
}

// GoogleTest creates a new fixture object for each test, so the members are set up afresh every
// time.
class embedded_assets : public ::testing::Test {
protected:
    EmbeddedAssetTable table = EmbeddedAssetTable::built_in();
    fs::path dist = OVREL_TEST_UI_DIST;
};

}

TEST_F(embedded_assets, every_built_file_is_embedded_and_decompresses_to_its_bytes)
{
    std::set<std::string> built;
    // Turns each regular file into its request path: assets/a.js below dist becomes /assets/a.js,
    // with forward slashes on any platform.
    for (auto const& entry : fs::recursive_directory_iterator(dist)) {
        if (entry.is_regular_file())
            built.insert("/" + entry.path().lexically_relative(dist).generic_string());
    }
    std::set<std::string> embedded;
    for (auto const& asset : table.assets())
        embedded.insert(std::string(asset.request_path));
    // Comparing whole sets catches both a built file that was not embedded and an embedded one
    // that is no longer built.
    EXPECT_EQ(embedded, built);

    for (auto const& asset : table.assets()) {
        auto bytes = decompress(asset);
        ASSERT_TRUE(bytes.has_value()) << bytes.error().text;
        // substr(1) drops the leading slash. Without that, joining an absolute path would replace
        // dist instead of extending it.
        EXPECT_EQ(bytes.value(), read_file(dist / std::string(asset.request_path).substr(1))) << asset.request_path;
        EXPECT_LT(asset.compressed.size(), asset.size) << asset.request_path << " is stored compressed";
    }
}

TEST_F(embedded_assets, hold_the_page_one_script_and_one_style_sheet)
{
    ASSERT_NE(table.find("/index.html"), nullptr);
    int scripts = 0, sheets = 0;
    for (auto const& asset : table.assets()) {
        if (asset.request_path.starts_with("/assets/index-") && asset.request_path.ends_with(".js"))
            ++scripts;
        if (asset.request_path.starts_with("/assets/index-") && asset.request_path.ends_with(".css"))
            ++sheets;
    }
    EXPECT_EQ(scripts, 1);
    EXPECT_EQ(sheets, 1);
}

TEST_F(embedded_assets, carry_the_content_type_of_each_kind_of_file)
{
    for (auto const& asset : table.assets()) {
        std::string_view path = asset.request_path;
        // Other extensions fall back to the asset's own type, so this test fixes only the three
        // listed here.
        std::string_view expected = path.ends_with(".html") ? "text/html"
            : path.ends_with(".js")                        ? "text/javascript"
            : path.ends_with(".css")                       ? "text/css"
                                                           : asset.content_type;
        EXPECT_EQ(asset.content_type, expected) << path;
    }
}

TEST_F(embedded_assets, refuse_every_path_that_is_not_in_the_table)
{
    // Lookup is an exact match: no case folding, no default page, no resolving of dots or doubled
    // slashes, and no stripping of a query.
    for (std::string_view path : { "", "/", "index.html", "/index.htm", "/INDEX.HTML", "/index.html/", "/assets/", "/assets/missing.js",
             "/../index.html", "/./index.html", "//index.html", "/index.html?x=1" })
        EXPECT_EQ(table.find(path), nullptr) << path;
}

TEST_F(embedded_assets, name_each_script_by_its_sha256_hash_source)
{
    std::set<std::string> expected;
    for (auto const& asset : table.assets()) {
        if (asset.content_type == "text/javascript")
            expected.insert(sha256_source(read_file(dist / std::string(asset.request_path).substr(1))));
    }
    std::set<std::string> hashes(table.script_hashes().begin(), table.script_hashes().end());
    EXPECT_EQ(hashes, expected);
    // A 32-byte digest takes 44 base64 characters; the opening 'sha256- adds 8 and the closing
    // quote 1, making 53.
    for (auto const& hash : hashes)
        EXPECT_EQ(hash.size(), 53u) << hash;
}

TEST(embedded_asset_decompression, fails_for_a_damaged_stream_or_a_wrong_size)
{
    auto const* page = EmbeddedAssetTable::built_in().find("/index.html");
    ASSERT_NE(page, nullptr);

    std::string damaged(page->compressed);
    // XOR with a nonzero value is certain to change the byte. The stream is then cut by three
    // bytes as well, so it is both altered and incomplete.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5a);
    damaged.resize(damaged.size() - 3);
    EXPECT_FALSE(decompress(EmbeddedAsset { "/index.html", "text/html", damaged, page->size }).has_value());

    // The stream is intact here and only the declared size is off by one, in each direction, so
    // the size has to match exactly.
    EXPECT_FALSE(decompress(EmbeddedAsset { "/index.html", "text/html", page->compressed, page->size + 1 }).has_value());
    EXPECT_FALSE(decompress(EmbeddedAsset { "/index.html", "text/html", page->compressed, page->size - 1 }).has_value());
    // The text is 17 characters long, matching the declared size, so handing the bytes through
    // unchanged would not be caught by a size check alone.
    EXPECT_FALSE(decompress(EmbeddedAsset { "/index.html", "text/html", "not brotli at all", 17 }).has_value());
}

TEST_F(embedded_assets, decompressed_ahead_hand_each_file_over_whole_and_again_when_asked_again)
{
    DecompressedAssets decompressed(table.assets());
    // The second round asks for every file again, so a take() that gave its copy away must still
    // be able to deliver the whole file.
    for (int request = 0; request < 2; ++request) {
        for (auto const& asset : table.assets()) {
            auto bytes = decompressed.take(asset);
            ASSERT_TRUE(bytes.has_value()) << bytes.error().text;
            EXPECT_EQ(bytes.value(), read_file(dist / std::string(asset.request_path).substr(1))) << asset.request_path << ", request " << request;
        }
    }
}

TEST(embedded_asset_decompression, ahead_fails_as_it_would_on_request_for_a_damaged_stream)
{
    EmbeddedAsset const damaged[] = { { "/index.html", "text/html", "not brotli at all", 17 } };
    // Construction reports nothing about the bad stream; the failure appears when the asset is
    // taken, with the same text as a direct decompress().
    DecompressedAssets decompressed(damaged);
    auto bytes = decompressed.take(damaged[0]);
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error().text, decompress(damaged[0]).error().text);
}

TEST(content_security_policy, allows_only_the_application_s_own_files_and_named_scripts)
{
    std::string_view hashes[] = { "'sha256-abc'", "'sha256-def'" };
    auto policy = content_security_policy(hashes);
    // The semicolon closing the script-src entry shows that nothing follows the two hashes. Inline
    // code is allowed for styles, while scripts need to be the application's own or match a hash.
    for (std::string_view directive : { "default-src 'none'", "script-src 'self' 'sha256-abc' 'sha256-def';",
             "style-src 'self' 'unsafe-inline'", "img-src 'self' data: blob:", "font-src 'self' data:", "connect-src 'self'",
             "worker-src blob:", "base-uri 'none'", "form-action 'none'" })
        EXPECT_NE(policy.find(directive), std::string::npos) << directive << " in " << policy;
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
    EXPECT_EQ(policy.find("script-src 'self' 'unsafe-inline'"), std::string::npos);
}
