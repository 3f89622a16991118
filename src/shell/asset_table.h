#pragma once

#include <future>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Each embedded file decompressed ahead, on threads of their own, while the
// process starts, so the page's first requests wait for no decompression on the
// main loop. The bytes are handed over once; a later request of the same file
// (the page loaded again) decompresses it anew, so nothing stays held.
class DecompressedAssets {
public:
    explicit DecompressedAssets(std::span<EmbeddedAsset const> assets);
    ~DecompressedAssets();
    DecompressedAssets(DecompressedAssets const&) = delete;
    DecompressedAssets& operator=(DecompressedAssets const&) = delete;

    ShellResult<std::string> take(EmbeddedAsset const& asset);

private:
    struct Ahead {
        EmbeddedAsset const* asset;
        std::future<ShellResult<std::string>> bytes;
    };
    std::vector<Ahead> m_ahead;
};

// The policy served with every page response: nothing but the application's own
// files, its scripts named by hash, inline style attributes, and blob workers.
std::string content_security_policy(std::span<std::string_view const> script_hashes);

}
