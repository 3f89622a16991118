#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"
#include "shell/asset_table.h"
#include "shell/grants.h"

namespace ovrel::shell {

struct ApplicationIdentity {
    std::string product_name;
    std::string version;
    std::string identifier; // reverse-domain application id
    std::string description;
    std::string author;
};

struct WindowSettings {
    std::string label;
    std::string page;
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool centre = true;
    bool resizable = true;
    bool decorations = false;
    bool shadow = true;
};

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string public_key; // Base64 of the signing tool's two-line public-key file
};

// Everything the shell needs at start, fixed at build time and read-only after.
struct ApplicationContext {
    ApplicationIdentity identity;
    WindowSettings window;
    CapabilityGrants grants;
    UpdaterSettings updater;
    EmbeddedAssetTable assets;
    std::string content_security_policy;
};

// The page's origin and the address the window loads.
inline constexpr std::string_view app_scheme = "ovrel";
inline constexpr std::string_view app_origin = "ovrel://localhost";

ShellResult<ApplicationContext> build_application_context(std::string_view config_json, EmbeddedAssetTable assets);

}
