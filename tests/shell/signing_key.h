/*
 * Makes an Ed25519 key pair in memory and writes its public key and its signatures as base64 of a
 * short text, some lines of which are base64 again. The constructor fills both the OpenSSL key and
 * the raw public key, and the same key_id goes into both files to tie them together.
 */
#pragma once

// A signing key made for a test, writing files in the update-signing tool's
// format.

#include <string>
#include <string_view>

#include <glib.h>
#include <openssl/evp.h>

namespace ovrel::shell::test {

// GLib allocates the text, so it is copied and then freed with g_free.
inline std::string base64(std::string_view bytes)
{
    gchar* text = g_base64_encode(reinterpret_cast<guchar const*>(bytes.data()), bytes.size());
    std::string result(text);
    g_free(text);
    return result;
}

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
        // The length goes in as the room in `raw` and comes back as the bytes written, 32 for
        // Ed25519.
        EVP_PKEY_get_raw_public_key(m_key, raw, &length);
        m_public_key.assign(reinterpret_cast<char*>(raw), length);
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }

    // The length is given because these are raw bytes, not text. The comment line in
    // public_key_file() is fixed and does not follow a change made here.
    std::string key_id = std::string("\x01\x23\x45\x67\x89\xab\xcd\xef", 8);

    std::string public_key_file() const
    {
        // The inner base64 holds 42 bytes: the two letters, 8 of key_id and 32 of the key.
        return base64("untrusted comment: minisign public key 0123456789ABCDEF\n" + base64("Ed" + key_id + m_public_key) + "\n");
    }

    std::string sign(std::string_view message) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // No digest is named, because Ed25519 does its own hashing and takes the message in one
        // call.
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
        // The signature covers the 64-byte BLAKE2b digest instead of the release, and the mark
        // "ED" in place of "Ed" says so.
        if (prehashed) {
            unsigned char digest[64];
            unsigned int length = 0;
            EVP_Digest(release.data(), release.size(), digest, &length, EVP_blake2b512(), nullptr);
            signed_bytes.assign(reinterpret_cast<char*>(digest), length);
        }
        std::string signature = sign(signed_bytes);
        // Covers the raw signature followed by the trusted comment, so neither can be changed
        // alone without breaking it.
        std::string global = sign(signature + trusted);
        return base64("untrusted comment: signature from minisign secret key\n" + base64(std::string(prehashed ? "ED" : "Ed") + key_id + signature)
            + "\ntrusted comment: " + trusted + "\n" + base64(global) + "\n");
    }

private:
    EVP_PKEY* m_key = nullptr;
    std::string m_public_key;
};

}
