#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/result.h"
#include "shell/embedded_data.h"

namespace ovrel::shell {

// The embedded user interface, looked up by request path. Unknown paths have no
// entry: the scheme handler fails them instead of guessing.
class EmbeddedAssetTable {
public:
    EmbeddedAssetTable(std::span<EmbeddedAsset const> assets, std::span<std::string_view const> script_hashes)
        : m_assets(assets)
        , m_script_hashes(script_hashes)
    {
    }

    static EmbeddedAssetTable built_in() { return { embedded_assets(), embedded_script_hashes() }; }

    EmbeddedAsset const* find(std::string_view request_path) const;
    std::span<EmbeddedAsset const> assets() const { return m_assets; }
    std::span<std::string_view const> script_hashes() const { return m_script_hashes; }

private:
    std::span<EmbeddedAsset const> m_assets;
    std::span<std::string_view const> m_script_hashes;
};

// The file's bytes, or a text saying why the stream does not decode to them.
ShellResult<std::string> decompress(EmbeddedAsset const& asset);

// The policy served with every page response: nothing but the application's own
// files, its scripts named by hash, inline style attributes, and blob workers.
std::string content_security_policy(std::span<std::string_view const> script_hashes);

}
