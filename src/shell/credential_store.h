#pragma once

#include "shell/bridge.h"

namespace ovrel::shell {

// "store_credential", "get_credential" and "delete_credential" through the
// desktop Secret Service. There is no other place a secret is kept: without a
// Secret Service every call is refused.
class CredentialStore final : public CommandHandler {
public:
    void run(BridgeRequest const& request, Reply reply) override;
};

// Codes of the store's rejections besides "NOT_FOUND".
inline constexpr std::string_view credential_store_unavailable = "CREDENTIAL_STORE_UNAVAILABLE";
inline constexpr std::string_view credential_store_error = "CREDENTIAL_STORE_ERROR";

}
