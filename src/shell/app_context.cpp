/*
 * Turns the JSON configuration and the embedded files into one checked ApplicationContext, or into
 * a text that names what is wrong. build_application_context parses the text and hands the root
 * object to one reader per section; these use the small read_ helpers, and TRY passes the first
 * failure straight up, so no half-filled context gets out. The readers default nothing: each key
 * they ask for must be present with the right type. The checks against the embedded files come
 * last, since they need the page name.
 */
#include "shell/app_context.h"

#include "shell/update_signature.h"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

namespace ovrel::shell {

namespace {

using Json = nlohmann::json;

ShellResult<std::string> read_text(Json const& object, char const* key)
{
    auto it = object.find(key);
    // An absent key, a wrong type and an empty string give the same failure, so callers need no
    // emptiness check of their own.
    if (it == object.end() || !it->is_string() || it->get_ref<std::string const&>().empty())
        return Failure(std::string("configuration: \"") + key + "\" must be a non-empty text");
    return it->get<std::string>();
}

ShellResult<int> read_size(Json const& object, char const* key)
{
    auto it = object.find(key);
    // The range is checked on the long long before the cast, so the result fits an int. 0 and
    // 100001 are refused, and so is 800.0, which JSON parsing stores as a floating number.
    if (it == object.end() || !it->is_number_integer() || it->get<long long>() <= 0 || it->get<long long>() > 100000)
        return Failure(std::string("configuration: \"") + key + "\" must be a positive whole number");
    return static_cast<int>(it->get<long long>());
}

ShellResult<bool> read_flag(Json const& object, char const* key)
{
    auto it = object.find(key);
    // 0 and 1 are numbers in JSON, not booleans, and fail here.
    if (it == object.end() || !it->is_boolean())
        return Failure(std::string("configuration: \"") + key + "\" must be true or false");
    return it->get<bool>();
}

ShellResult<std::vector<std::string>> read_texts(Json const& object, char const* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return Failure(std::string("configuration: \"") + key + "\" must be a list of texts");
    std::vector<std::string> texts;
    // One item that is not a string fails the whole list. An empty list passes, so read_updater
    // tests for that itself.
    for (auto const& item : *it) {
        if (!item.is_string())
            return Failure(std::string("configuration: \"") + key + "\" must be a list of texts");
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

ShellResult<ApplicationIdentity> read_identity(Json const& config)
{
    ApplicationIdentity identity;
    identity.product_name = TRY(read_text(config, "productName"));
    identity.version = TRY(read_text(config, "version"));
    identity.identifier = TRY(read_text(config, "identifier"));
    identity.description = TRY(read_text(config, "description"));
    identity.author = TRY(read_text(config, "author"));
    // This text becomes the GTK application's id, and a valid one needs at least one dot, so a
    // single word fails here rather than when the application is created.
    if (!g_application_id_is_valid(identity.identifier.c_str()))
        return Failure("configuration: \"" + identity.identifier + "\" is not a valid application identifier");
    return identity;
}

ShellResult<WindowSettings> read_window(Json const& config)
{
    auto it = config.find("window");
    if (it == config.end() || !it->is_object())
        return Failure(std::string("configuration: \"window\" must be an object"));
    Json const& window = *it;
    // Each field is overwritten below, so the defaults in WindowSettings do not show through.
    WindowSettings settings;
    settings.label = TRY(read_text(window, "label"));
    settings.page = TRY(read_text(window, "page"));
    settings.title = TRY(read_text(window, "title"));
    settings.width = TRY(read_size(window, "width"));
    settings.height = TRY(read_size(window, "height"));
    settings.min_width = TRY(read_size(window, "minWidth"));
    settings.min_height = TRY(read_size(window, "minHeight"));
    settings.centre = TRY(read_flag(window, "centre"));
    settings.resizable = TRY(read_flag(window, "resizable"));
    settings.decorations = TRY(read_flag(window, "decorations"));
    settings.shadow = TRY(read_flag(window, "shadow"));
    // Equal sizes pass: width 800 with minWidth 800 is accepted, with minWidth 801 it is not.
    if (settings.min_width > settings.width || settings.min_height > settings.height)
        return Failure(std::string("configuration: the window's minimum size is larger than its size"));
    return settings;
}

ShellResult<CapabilityGrants> read_grants(Json const& config)
{
    auto it = config.find("capabilities");
    if (it == config.end() || !it->is_array())
        return Failure(std::string("configuration: \"capabilities\" must be a list"));
    std::vector<Capability> capabilities;
    for (auto const& item : *it) {
        if (!item.is_object())
            return Failure(std::string("configuration: every capability must be an object"));
        Capability capability;
        capability.identifier = TRY(read_text(item, "identifier"));
        capability.windows = TRY(read_texts(item, "windows"));
        capability.origins = TRY(read_texts(item, "origins"));
        for (auto& command : TRY(read_texts(item, "commands")))
            capability.commands.insert(std::move(command));
        capabilities.push_back(std::move(capability));
    }
    return CapabilityGrants::create(std::move(capabilities));
}

ShellResult<UpdaterSettings> read_updater(Json const& config)
{
    auto it = config.find("updater");
    if (it == config.end() || !it->is_object())
        return Failure(std::string("configuration: \"updater\" must be an object"));
    UpdaterSettings settings;
    settings.endpoints = TRY(read_texts(*it, "endpoints"));
    settings.public_key = TRY(read_text(*it, "pubkey"));
    if (settings.endpoints.empty())
        return Failure(std::string("configuration: the updater needs one endpoint"));
    for (auto const& endpoint : settings.endpoints) {
        // The ending must match exactly, so an address with a query after latest.json is refused.
        if (!endpoint.starts_with("https://") || !endpoint.ends_with("/updates/ovrel/latest.json"))
            return Failure("configuration: the update endpoint " + endpoint + " must be an HTTPS address of /updates/ovrel/latest.json");
    }
    if (settings.public_key.size() != 152)
        return Failure(std::string("configuration: the updater's public key must be 152 characters of Base64"));
    // The parsed key is dropped: this only proves at start that the text can be read, and the
    // settings keep the text itself.
    if (auto key = read_update_public_key(settings.public_key); !key)
        return Failure("configuration: " + key.error().text);
    return settings;
}

}

ShellResult<ApplicationContext> build_application_context(std::string_view config_json, EmbeddedAssetTable assets)
{
    // The third argument turns exceptions off: bad syntax yields a discarded value, tested next.
    Json config = Json::parse(config_json, nullptr, false);
    if (config.is_discarded() || !config.is_object())
        return Failure(std::string("configuration: not a JSON object"));

    auto identity = TRY(read_identity(config));
    auto window = TRY(read_window(config));
    auto grants = TRY(read_grants(config));
    auto updater = TRY(read_updater(config));

    // The configured page has no leading slash but request paths do: index.html is looked up as
    // /index.html.
    if (!assets.find("/" + window.page))
        return Failure("the embedded user interface has no /" + window.page);
    if (assets.script_hashes().empty())
        return Failure(std::string("the embedded user interface has no script"));

    auto policy = content_security_policy(assets.script_hashes());
    return ApplicationContext {
        std::move(identity),
        std::move(window),
        std::move(grants),
        std::move(updater),
        assets,
        std::move(policy),
    };
}

}
