#include <gtest/gtest.h>

#include <memory>

#include <glib.h>
#include <openssl/evp.h>

#include "shell/update_signature.h"

using namespace ovrel::shell;

namespace {

std::string base64(std::string_view bytes)
{
    gchar* text = g_base64_encode(reinterpret_cast<guchar const*>(bytes.data()), bytes.size());
    std::string result(text);
    g_free(text);
    return result;
}

// A signing key made for the test, writing files in the signing tool's format.
class SigningKey {
public:
    SigningKey()
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &m_key);
        EVP_PKEY_CTX_free(context);
        unsigned char raw[32];
        std::size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(m_key, raw, &length);
        m_public_key.assign(reinterpret_cast<char*>(raw), length);
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }

    std::string key_id = std::string("\x01\x23\x45\x67\x89\xab\xcd\xef", 8);

    std::string public_key_file() const
    {
        return base64("untrusted comment: minisign public key 0123456789ABCDEF\n" + base64("Ed" + key_id + m_public_key) + "\n");
    }

    std::string sign(std::string_view message) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        unsigned char signature[64];
        std::size_t length = sizeof signature;
        EVP_DigestSign(context, signature, &length, reinterpret_cast<unsigned char const*>(message.data()), message.size());
        EVP_MD_CTX_free(context);
        return std::string(reinterpret_cast<char*>(signature), length);
    }

    std::string signature_file(std::string_view release, bool prehashed = true, std::string trusted = "timestamp:1767225600\tfile:ovrel") const
    {
        std::string signed_bytes(release);
        if (prehashed) {
            unsigned char digest[64];
            unsigned int length = 0;
            EVP_Digest(release.data(), release.size(), digest, &length, EVP_blake2b512(), nullptr);
            signed_bytes.assign(reinterpret_cast<char*>(digest), length);
        }
        std::string signature = sign(signed_bytes);
        std::string global = sign(signature + trusted);
        return base64("untrusted comment: signature from minisign secret key\n" + base64(std::string(prehashed ? "ED" : "Ed") + key_id + signature)
            + "\ntrusted comment: " + trusted + "\n" + base64(global) + "\n");
    }

private:
    EVP_PKEY* m_key = nullptr;
    std::string m_public_key;
};

class update_signature : public ::testing::Test {
protected:
    SigningKey signer;
    UpdatePublicKey key = read_update_public_key(signer.public_key_file()).value();
    std::string release = "the release's bytes \x00\x01\x02 and more";
};

}

TEST_F(update_signature, of_the_configured_key_verifies_prehashed_and_plain_releases)
{
    EXPECT_EQ(signer.public_key_file().size(), 152u);
    EXPECT_TRUE(verify_update_signature(key, signer.signature_file(release), release).has_value());
    EXPECT_TRUE(verify_update_signature(key, signer.signature_file(release, false), release).has_value());
}

TEST_F(update_signature, fails_for_a_changed_release_another_key_or_a_changed_trusted_comment)
{
    auto signature = signer.signature_file(release);

    std::string changed = release;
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
    file.replace(at, 10, "timestamp:9");
    EXPECT_FALSE(verify_update_signature(key, base64(file), release).has_value());
}

TEST_F(update_signature, that_is_not_a_signature_file_fails)
{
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
