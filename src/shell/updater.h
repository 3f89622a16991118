#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include "shell/app_context.h"
#include "shell/bridge.h"
#include "shell/gobject_ptr.h"
#include "shell/update_signature.h"

namespace ovrel::shell {

// What the update feed says about the newest release for this platform.
struct UpdateManifest {
    std::string version;
    std::string notes;
    std::string date;
    std::string url;
    std::string signature;
};

inline constexpr std::string_view update_platform = "linux-x86_64";

// The feed's version must be a release version: three numbers of at most
// nine digits, joined by dots. It becomes part of a file name.
ShellResult<UpdateManifest> read_update_manifest(std::string_view text);

// Semantic versions compared by their numbers; a pre-release sorts before its
// release. Nullopt when either is not a version.
std::optional<int> compare_versions(std::string_view left, std::string_view right);

// Whether downloaded bytes are the release the feed offers, and one worth
// taking: the offered version must be newer than the running one, the bytes
// signed by the key, and the signed trusted comment must name the offered
// version in a tab-separated field "version:<version>", so an older signed
// release cannot be passed off as a newer one.
ShellResult<void> accept_release(UpdatePublicKey const& key, std::string_view current_version,
    UpdateManifest const& offered, std::string_view release);

// The self-updater: registered with the feed's endpoint and public key, and
// acting only when the page asks. Nothing in the application starts a check.
// A release is kept only once its signature verifies with the configured key;
// this build never replaces its own files, so installing is left to the
// system's package manager.
class Updater {
public:
    Updater(UpdaterSettings settings, std::string current_version);

    void check(Reply reply);
    void download(Reply reply);
    void download_and_install(Reply reply);
    void install(Reply reply);

private:
    using Fetched = std::function<void(ShellResult<std::string>)>;
    void fetch(std::string const& url, Fetched done);
    void download_then(Reply reply, bool install_after);

    UpdaterSettings m_settings;
    std::string m_current_version;
    std::optional<UpdatePublicKey> m_key;
    GObjectPtr<SoupSession> m_session;
    std::optional<UpdateManifest> m_available;
    std::optional<std::string> m_downloaded_path;
};

}
