#pragma once

#include <cstddef>

#include "shell/bridge.h"

namespace ovrel::shell {

// "store_credential", "get_credential" and "delete_credential" through the
// desktop Secret Service. There is no other place a secret is kept: without a
// Secret Service every call is refused.
class CredentialStore final : public CommandHandler {
public:
    void run(BridgeRequest const& request, Reply reply) override;
};

// The largest secret and service key or account name the page may store; a
// password or key passphrase is far smaller, and the Secret Service holds
// each in memory.
inline constexpr std::size_t max_secret_bytes = 64 * 1024;
inline constexpr std::size_t max_credential_name_bytes = 1024;

// Codes of the store's rejections besides "NOT_FOUND".
inline constexpr std::string_view credential_store_unavailable = "CREDENTIAL_STORE_UNAVAILABLE";
inline constexpr std::string_view credential_store_error = "CREDENTIAL_STORE_ERROR";

}
