#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace ovrel::shell {

// One built user-interface file as the generator embedded it.
struct EmbeddedAsset {
    std::string_view request_path; // "/index.html", "/assets/index-<hash>.js"
    std::string_view content_type;
    std::string_view compressed; // one brotli stream
    std::size_t size;            // length of the decompressed bytes
};

// Defined by the source the build generates from ui/dist and config/.
std::span<EmbeddedAsset const> embedded_assets();
// Content-security-policy hash sources of the embedded scripts, "'sha256-<base64>'".
std::span<std::string_view const> embedded_script_hashes();
// The text of config/ovrel.json as it was at build time.
std::string_view embedded_config_json();

}
