/*
 * Checks that an update signature is accepted only for the key, the bytes and the trusted comment
 * it was made with, and that malformed signature and key files are turned down. The fixture makes
 * a fresh signer and reads its public key back through the production reader, so a valid pair
 * stands ready and a test spoils one part at a time.
 */
#include <gtest/gtest.h>

#include "shell/update_signature.h"
#include "signing_key.h"

using namespace ovrel::shell;

using ovrel::shell::test::base64;
using ovrel::shell::test::SigningKey;

namespace {

class update_signature : public ::testing::Test {
protected:
    SigningKey signer;
    // Must be declared after signer, because members are initialised in declaration order and this
    // one reads signer's key file.
    UpdatePublicKey key = read_update_public_key(signer.public_key_file()).value();
    std::string release = "the release's bytes \x00\x01\x02 and more";
};

}

TEST_F(update_signature, of_the_configured_key_verifies_prehashed_and_plain_releases)
{
    EXPECT_EQ(signer.public_key_file().size(), 152u);
    EXPECT_TRUE(verify_update_signature(key, signer.signature_file(release), release).has_value());
    EXPECT_TRUE(verify_update_signature(key, signer.signature_file(release, false), release).has_value());
    auto comment = verify_update_signature(key, signer.signature_file(release, true, "timestamp:1\tversion:0.2.0"), release);
    ASSERT_TRUE(comment.has_value());
    EXPECT_EQ(comment.value(), "timestamp:1\tversion:0.2.0");
}

TEST_F(update_signature, fails_for_a_changed_release_another_key_or_a_changed_trusted_comment)
{
    auto signature = signer.signature_file(release);

    std::string changed = release;
    // Index 3 is the space after "the", so the length stays the same and only the content differs.
    // The appended "!" below covers a changed length.
    changed[3] = 'X';
    EXPECT_FALSE(verify_update_signature(key, signature, changed).has_value());
    EXPECT_FALSE(verify_update_signature(key, signature, release + "!").has_value());

    SigningKey other;
    EXPECT_FALSE(verify_update_signature(key, other.signature_file(release), release).has_value());
    auto other_key = read_update_public_key(other.public_key_file()).value();
    EXPECT_FALSE(verify_update_signature(other_key, signature, release).has_value());

    // The same signature under a trusted comment it was not made for.
    gsize length = 0;
    guchar* decoded = g_base64_decode(signature.c_str(), &length);
    std::string file(reinterpret_cast<char*>(decoded), length);
    g_free(decoded);
    auto at = file.find("timestamp:");
    // Swaps 10 characters for 11, which puts a 9 in front of the old value: a timestamp of 1 would
    // become 91. Had find() returned npos, replace() would throw, so an unedited file cannot slip
    // through.
    file.replace(at, 10, "timestamp:9");
    EXPECT_FALSE(verify_update_signature(key, base64(file), release).has_value());
}

TEST_F(update_signature, that_is_not_a_signature_file_fails)
{
    // The last text has the four lines of a signature file, but its AAAA payloads decode to only
    // three bytes.
    for (std::string signature : { std::string(), std::string("not base64 !"), base64("one line only\n"),
             base64("untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA\n") })
        EXPECT_FALSE(verify_update_signature(key, signature, release).has_value()) << signature;
}

TEST(update_public_key, that_is_not_a_two_line_key_file_does_not_read)
{
    for (std::string text : { std::string(), base64("untrusted comment: only a comment\n"), base64("no comment\n" + base64(std::string(42, 'E')) + "\n"),
             base64("untrusted comment: short key\n" + base64("Ed123") + "\n") })
        EXPECT_FALSE(read_update_public_key(text).has_value()) << text;
}
