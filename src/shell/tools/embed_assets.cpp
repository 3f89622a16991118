// Build-time generator: compresses the built user interface with brotli and
// writes the C++ source of the embedded asset table, the script hash sources of
// the content-security policy and the application configuration text.
//
//   ovrel_embed_assets --dist <ui/dist> --config <config/ovrel.json> --output <file.cpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <brotli/encode.h>
#include <glib.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

struct Asset {
    std::string request_path;
    std::string content_type;
    std::string compressed;
    std::size_t size = 0;
};

bool read_file(fs::path const& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string content_type_for(fs::path const& path)
{
    auto extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".html")
        return "text/html";
    if (extension == ".js" || extension == ".mjs")
        return "text/javascript";
    if (extension == ".css")
        return "text/css";
    if (extension == ".json")
        return "application/json";
    if (extension == ".svg")
        return "image/svg+xml";
    if (extension == ".png")
        return "image/png";
    if (extension == ".ico")
        return "image/x-icon";
    if (extension == ".woff2")
        return "font/woff2";
    if (extension == ".wasm")
        return "application/wasm";
    return "application/octet-stream";
}

bool compress(std::string const& input, std::string& output)
{
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
    if (size == 0)
        size = input.size() + 1024;
    output.resize(size);
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, input.size(),
            reinterpret_cast<uint8_t const*>(input.data()), &size, reinterpret_cast<uint8_t*>(output.data())))
        return false;
    output.resize(size);
    return true;
}

// The form a content-security policy names a script by: 'sha256-<base64>'.
std::string script_hash_source(std::string const& bytes)
{
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<guchar const*>(bytes.data()), static_cast<gssize>(bytes.size()));
    guint8 digest[32];
    gsize digest_length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &digest_length);
    g_checksum_free(checksum);
    gchar* base64 = g_base64_encode(digest, digest_length);
    std::string source = std::string("'sha256-") + base64 + "'";
    g_free(base64);
    return source;
}

// Bytes as adjacent C++ string literals; octal escapes are always three digits,
// so a following digit can never join an escape.
std::string literal(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3 + bytes.size() / 30 + 8);
    out += '"';
    std::size_t line = 0;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
            line += 1;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
            line += 4;
        }
        if (line >= 120) {
            out += "\"\n    \"";
            line = 0;
        }
    }
    out += '"';
    return out;
}

int fail(std::string const& message)
{
    std::fprintf(stderr, "ovrel_embed_assets: %s\n", message.c_str());
    return 1;
}

}

int main(int argc, char** argv)
{
    fs::path dist, config, output;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view option = argv[i];
        if (option == "--dist")
            dist = argv[i + 1];
        else if (option == "--config")
            config = argv[i + 1];
        else if (option == "--output")
            output = argv[i + 1];
        else
            return fail("unknown option " + std::string(option));
    }
    if (dist.empty() || config.empty() || output.empty())
        return fail("usage: --dist <dir> --config <file> --output <file.cpp>");

    std::string config_text;
    if (!read_file(config, config_text))
        return fail("cannot read " + config.string());
    if (!nlohmann::json::accept(config_text))
        return fail(config.string() + " is not valid JSON");

    std::error_code error;
    if (!fs::is_regular_file(dist / "index.html", error))
        return fail(dist.string() + " has no index.html; build the user interface first");

    std::vector<Asset> assets;
    std::vector<std::string> script_hashes;
    for (auto const& entry : fs::recursive_directory_iterator(dist)) {
        if (!entry.is_regular_file())
            continue;
        std::string bytes;
        if (!read_file(entry.path(), bytes))
            return fail("cannot read " + entry.path().string());
        Asset asset;
        asset.request_path = "/" + entry.path().lexically_relative(dist).generic_string();
        asset.content_type = content_type_for(entry.path());
        asset.size = bytes.size();
        if (!compress(bytes, asset.compressed))
            return fail("brotli failed on " + entry.path().string());
        if (asset.content_type == "text/javascript")
            script_hashes.push_back(script_hash_source(bytes));
        assets.push_back(std::move(asset));
    }
    std::sort(assets.begin(), assets.end(), [](Asset const& a, Asset const& b) { return a.request_path < b.request_path; });
    std::sort(script_hashes.begin(), script_hashes.end());

    std::ostringstream source;
    source << "// Generated by ovrel_embed_assets from " << dist.generic_string() << "; do not edit.\n"
           << "#include \"shell/embedded_data.h\"\n\n"
           << "namespace ovrel::shell {\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < assets.size(); ++i)
        source << "// " << assets[i].request_path << "\nconstexpr char asset_" << i << "[] =\n    " << literal(assets[i].compressed) << ";\n\n";
    source << "constexpr EmbeddedAsset table[] = {\n";
    for (std::size_t i = 0; i < assets.size(); ++i)
        source << "    { " << literal(assets[i].request_path) << ", " << literal(assets[i].content_type) << ", std::string_view(asset_" << i
               << ", sizeof asset_" << i << " - 1), " << assets[i].size << "u },\n";
    source << "};\n\nconstexpr std::string_view hashes[] = {\n";
    for (auto const& hash : script_hashes)
        source << "    " << literal(hash) << ",\n";
    if (script_hashes.empty())
        source << "    std::string_view {},\n";
    source << "};\n\nconstexpr char config[] =\n    " << literal(config_text) << ";\n\n}\n\n"
           << "std::span<EmbeddedAsset const> embedded_assets() { return table; }\n"
           << "std::span<std::string_view const> embedded_script_hashes() { return std::span(hashes, " << script_hashes.size() << "u); }\n"
           << "std::string_view embedded_config_json() { return std::string_view(config, sizeof config - 1); }\n\n"
           << "}\n";

    // Written through a temporary file so an interrupted run never leaves half a table.
    fs::path temporary = output;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << source.str();
        if (!out.flush())
            return fail("cannot write " + temporary.string());
    }
    fs::rename(temporary, output, error);
    if (error)
        return fail("cannot rename " + temporary.string() + ": " + error.message());
    return 0;
}
