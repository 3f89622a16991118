/*
 * Checks a downloaded release against a signature file and the configured public key. Key file and
 * signature file both arrive as Base64 of a small text whose own lines hold Base64 again, so each
 * is decoded, split into lines and decoded once more. Bad Base64 comes out as empty data, which
 * the line and length checks then turn into a Failure. The release's signature is checked first,
 * and its bytes become part of the message under the second signature, which ties the trusted
 * comment to that release.
 */
#include "shell/update_signature.h"

#include <memory>
#include <vector>

#include <glib.h>
#include <openssl/evp.h>

namespace ovrel::shell {

namespace {

constexpr std::string_view trusted_prefix = "trusted comment: ";

std::string base64_decode(std::string_view text)
{
    // GLib's decoder skips characters outside the alphabet without a word, so they are refused
    // here. This also keeps a NUL from ending the C string early.
    for (char c : text) {
        if (!g_ascii_isalnum(c) && c != '+' && c != '/' && c != '=' && c != '\n' && c != '\r')
            return {};
    }
    std::string copy(text);
    gsize length = 0;
    guchar* bytes = g_base64_decode(copy.c_str(), &length);
    std::string decoded(reinterpret_cast<char*>(bytes), length);
    g_free(bytes);
    return decoded;
}

std::vector<std::string> lines_of(std::string const& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    // A newline at the end of the file leaves an empty last line, which must not count: "a\nb\n"
    // is two lines. Empty lines in the middle stay and make the callers' line counts fail.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool ed25519_verifies(std::string const& key, std::string_view signature, std::string_view message)
{
    std::unique_ptr<EVP_PKEY, PkeyFree> public_key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<unsigned char const*>(key.data()), key.size()));
    std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
    // Ed25519 does its own hashing, so no digest may be named here, and OpenSSL offers it only as
    // the single call below.
    if (!public_key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, public_key.get()) != 1)
        return false;
    // A mismatch returns 0 and other errors may be negative, so only exactly 1 passes.
    return EVP_DigestVerify(context.get(), reinterpret_cast<unsigned char const*>(signature.data()), signature.size(),
               reinterpret_cast<unsigned char const*>(message.data()), message.size())
        == 1;
}

std::string blake2b_512(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A digest that was computed is 64 bytes long, so an empty string can stand for failure.
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_blake2b512(), nullptr) != 1)
        return {};
    return std::string(reinterpret_cast<char*>(digest), length);
}

}

ShellResult<UpdatePublicKey> read_update_public_key(std::string_view base64_file)
{
    constexpr std::string_view problem = "the updater's public key must be the Base64 text of a two-line public-key file";
    auto lines = lines_of(base64_decode(base64_file));
    if (lines.size() != 2 || !lines[0].starts_with("untrusted comment:"))
        return Failure(std::string(problem));
    // Signature algorithm "Ed", the key id, then the Ed25519 key.
    auto key = base64_decode(lines[1]);
    // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, which is why the cuts
    // below fall at 2 and 10.
    if (key.size() != 42 || !key.starts_with("Ed"))
        return Failure(std::string(problem));
    return UpdatePublicKey { key.substr(2, 8), key.substr(10) };
}

ShellResult<std::string> verify_update_signature(UpdatePublicKey const& key, std::string_view base64_signature_file, std::string_view release)
{
    auto lines = lines_of(base64_decode(base64_signature_file));
    if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(trusted_prefix))
        return Failure(std::string("the update's signature is not a signature file"));
    auto signature = base64_decode(lines[1]);
    auto global_signature = base64_decode(lines[3]);
    // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature. The second
    // signature is the bare 64.
    if (signature.size() != 74 || global_signature.size() != 64)
        return Failure(std::string("the update's signature is not a signature file"));
    std::string_view algorithm = std::string_view(signature).substr(0, 2);
    if (algorithm != "ED" && algorithm != "Ed")
        return Failure(std::string("the update's signature uses an unknown algorithm"));
    // The id is only a label that allows a clearer message; the proof is the signature check
    // below.
    if (signature.substr(2, 8) != key.key_id)
        return Failure(std::string("the update is signed with another key than the configured one"));

    std::string_view raw_signature = std::string_view(signature).substr(10);
    std::string digest;
    // "ED" signs the BLAKE2b-512 digest of the release, "Ed" the release itself.
    if (algorithm == "ED") {
        digest = blake2b_512(release);
        if (digest.empty())
            return Failure(std::string("the update's digest cannot be computed"));
    }
    if (!ed25519_verifies(key.key, raw_signature, algorithm == "ED" ? std::string_view(digest) : release))
        return Failure(std::string("the update's signature does not verify"));

    auto comment = lines[2].substr(trusted_prefix.size());
    // The signed message is the 64 signature bytes followed by the comment without its prefix. A
    // comment taken from another release's file fails, since the bytes before it differ.
    if (!ed25519_verifies(key.key, global_signature, std::string(raw_signature) + comment))
        return Failure(std::string("the update's trusted comment does not verify"));
    return comment;
}

}
