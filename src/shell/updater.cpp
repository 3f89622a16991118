#include "shell/updater.h"

#include <charconv>

namespace ovrel::shell {

namespace {

struct Version {
    long numbers[3] {};
    std::string pre_release;
};

std::optional<Version> parse_version(std::string_view text)
{
    if (text.starts_with('v'))
        text.remove_prefix(1);
    auto build = text.find('+');
    if (build != std::string_view::npos)
        text = text.substr(0, build);
    Version version;
    auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        version.pre_release = std::string(text.substr(dash + 1));
        text = text.substr(0, dash);
        if (version.pre_release.empty())
            return std::nullopt;
    }
    char const* cursor = text.data();
    char const* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        auto [next, error] = std::from_chars(cursor, end, version.numbers[i]);
        if (error != std::errc() || version.numbers[i] < 0)
            return std::nullopt;
        cursor = next;
        if (i < 2) {
            if (cursor == end || *cursor != '.')
                return std::nullopt;
            ++cursor;
        }
    }
    if (cursor != end)
        return std::nullopt;
    return version;
}

std::string field(nlohmann::json const& object, char const* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}

std::optional<int> compare_versions(std::string_view left, std::string_view right)
{
    auto a = parse_version(left);
    auto b = parse_version(right);
    if (!a || !b)
        return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        if (a->numbers[i] != b->numbers[i])
            return a->numbers[i] < b->numbers[i] ? -1 : 1;
    }
    if (a->pre_release == b->pre_release)
        return 0;
    if (a->pre_release.empty())
        return 1;
    if (b->pre_release.empty())
        return -1;
    return a->pre_release < b->pre_release ? -1 : 1;
}

ShellResult<UpdateManifest> read_update_manifest(std::string_view text)
{
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return Failure(std::string("the update feed's answer is not a JSON object"));
    UpdateManifest manifest;
    manifest.version = field(json, "version");
    if (!compare_versions(manifest.version, manifest.version))
        return Failure(std::string("the update feed names no valid version"));
    manifest.notes = field(json, "notes");
    manifest.date = field(json, "pub_date");
    auto platforms = json.find("platforms");
    if (platforms == json.end() || !platforms->is_object() || !platforms->contains(update_platform))
        return Failure("the update feed has no release for " + std::string(update_platform));
    auto const& platform = (*platforms)[std::string(update_platform)];
    if (!platform.is_object())
        return Failure("the update feed has no release for " + std::string(update_platform));
    manifest.url = field(platform, "url");
    manifest.signature = field(platform, "signature");
    if (!manifest.url.starts_with("https://") || manifest.signature.empty())
        return Failure(std::string("the update feed's release has no HTTPS address or no signature"));
    return manifest;
}

Updater::Updater(UpdaterSettings settings, std::string current_version)
    : m_settings(std::move(settings))
    , m_current_version(std::move(current_version))
    , m_session(soup_session_new_with_options("timeout", 20u, "user-agent", "ovrel-updater", nullptr))
{
}

void Updater::check(Reply reply)
{
    auto const& endpoint = m_settings.endpoints.front();
    SoupMessage* message = soup_message_new("GET", endpoint.c_str());
    if (!message) {
        reply(reject_with_text("no signed update feed is reachable: the endpoint " + endpoint + " is not an address"));
        return;
    }
    struct Pending {
        Updater* updater;
        Reply reply;
        SoupMessage* message;
    };
    auto* pending = new Pending { this, std::move(reply), message };
    soup_session_send_and_read_async(m_session.get(), message, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* session, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GObjectPtr<SoupMessage> message(pending->message);
            auto const& endpoint = pending->updater->m_settings.endpoints.front();
            GError* raw_error = nullptr;
            GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(session), result, &raw_error);
            GErrorPtr error(raw_error);
            if (error) {
                pending->reply(reject_with_text("no signed update feed is reachable at " + endpoint + ": " + error->message));
                return;
            }
            auto status = soup_message_get_status(message.get());
            gsize size = 0;
            auto const* bytes = static_cast<char const*>(g_bytes_get_data(body, &size));
            std::string text(bytes ? bytes : "", size);
            g_bytes_unref(body);
            if (status == SOUP_STATUS_NO_CONTENT) {
                pending->updater->m_available.reset();
                pending->reply(resolve_with(R"({"available":false})"));
                return;
            }
            if (status != SOUP_STATUS_OK) {
                pending->reply(reject_with_text("no signed update feed is reachable at " + endpoint + ": HTTP status " + std::to_string(status)));
                return;
            }
            auto manifest = read_update_manifest(text);
            if (!manifest) {
                pending->reply(reject_with_text("no signed update feed is reachable at " + endpoint + ": " + manifest.error().text));
                return;
            }
            auto order = compare_versions(pending->updater->m_current_version, manifest->version);
            nlohmann::ordered_json answer;
            if (order && *order < 0) {
                answer["available"] = true;
                answer["currentVersion"] = pending->updater->m_current_version;
                answer["version"] = manifest->version;
                answer["date"] = manifest->date;
                answer["body"] = manifest->notes;
                pending->updater->m_available = std::move(manifest.value());
            } else {
                answer["available"] = false;
                pending->updater->m_available.reset();
            }
            pending->reply(resolve_with(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
        },
        pending);
}

void Updater::download(Reply reply)
{
    if (!m_available) {
        reply(reject_with_text("no update to download: no check has found a newer signed release"));
        return;
    }
    reply(reject_with_text("version " + m_available->version
        + " cannot be installed by this build of Ovrel; install it with the system's package manager"));
}

void Updater::install(Reply reply) { download(std::move(reply)); }

}
