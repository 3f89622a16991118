#pragma once

#include <string>
#include <string_view>

#include "shell/result.h"

namespace ovrel::shell {

// The update-signing tool's public key: an 8-byte key id and an Ed25519 key.
struct UpdatePublicKey {
    std::string key_id;
    std::string key;
};

// Reads the configured form: Base64 of the two-line public-key file.
ShellResult<UpdatePublicKey> read_update_public_key(std::string_view base64_file);

// Checks a release against the Base64 of its four-line signature file: the
// signature over the file (or over its BLAKE2b-512 digest) by the configured
// key, and the signature over the trusted comment. Yields the trusted
// comment, which only the key's holder can have written.
ShellResult<std::string> verify_update_signature(UpdatePublicKey const& key, std::string_view base64_signature_file, std::string_view release);

}
