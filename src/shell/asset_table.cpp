/*
 * Looks up embedded files, decompresses them with Brotli and builds the content-security policy
 * for the pages. DecompressedAssets starts one task per file ahead of time, and take hands each
 * result out once.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>

namespace ovrel::shell {

EmbeddedAsset const* EmbeddedAssetTable::find(std::string_view request_path) const
{
    for (auto const& asset : m_assets) {
        if (asset.request_path == request_path)
            return &asset;
    }
    return nullptr;
}

ShellResult<std::string> decompress(EmbeddedAsset const& asset)
{
    // The recorded size fixes the buffer: longer output makes the decoder fail, and shorter output
    // is caught by the size check below.
    std::string bytes(asset.size, '\0');
    std::size_t decoded_size = bytes.size();
    auto status = BrotliDecoderDecompress(asset.compressed.size(), reinterpret_cast<uint8_t const*>(asset.compressed.data()),
        &decoded_size, reinterpret_cast<uint8_t*>(bytes.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS)
        return Failure(std::string("embedded file ") + std::string(asset.request_path) + " does not decompress");
    if (decoded_size != asset.size)
        return Failure(std::string("embedded file ") + std::string(asset.request_path) + " decompresses to an unexpected size");
    return bytes;
}

DecompressedAssets::DecompressedAssets(std::span<EmbeddedAsset const> assets)
{
    m_ahead.reserve(assets.size());
    // Tasks and entries refer to the table by address, so it must outlive this object.
    for (auto const& asset : assets)
        m_ahead.push_back({ &asset, std::async(std::launch::async, [&asset] { return decompress(asset); }) });
}

// A file never asked for is still waited for, so no thread outlives the table.
DecompressedAssets::~DecompressedAssets() = default;

ShellResult<std::string> DecompressedAssets::take(EmbeddedAsset const& asset)
{
    for (auto& ahead : m_ahead) {
        // Entries match by address, so pass the pointer find returned, not a copy. get() empties
        // the future; a repeated request therefore decompresses the file again.
        if (ahead.asset == &asset && ahead.bytes.valid())
            return ahead.bytes.get();
    }
    return decompress(asset);
}

std::string content_security_policy(std::span<std::string_view const> script_hashes)
{
    std::string script_sources = "'self'";
    // Hashes are added as they stand, each after a space, so they must already be in policy
    // syntax.
    for (auto hash : script_hashes) {
        script_sources += ' ';
        script_sources += hash;
    }
    return "default-src 'none'; script-src " + script_sources
        + "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; worker-src blob:;"
          " base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

}
