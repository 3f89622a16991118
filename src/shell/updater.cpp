/*
 * Asks the update feed for a newer release, downloads it and keeps it on disk once its version and
 * signature hold. A check stores the offer in m_available, a download works from a copy of that
 * offer and sets m_downloaded_path, and install needs both. Requests go through fetch, which hands
 * its callback either the body or a Failure. The callbacks hold a bare pointer to the Updater, so
 * it must outlive the requests in flight.
 */
#include "shell/updater.h"

#include <charconv>

namespace ovrel::shell {

namespace {

struct Version {
    // Major, minor and patch, compared in that order. An empty pre_release marks a full release.
    long numbers[3] {};
    std::string pre_release;
};

// "v1.4.0-beta.2+77" gives 1, 4, 0 and "beta.2". The build part is cut off before the dash is
// looked for, so the dash in "1.0.0+a-b" does not start a pre-release.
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
        // "1.2.3-" is refused, because an empty pre-release would make it pass for the full
        // release.
        if (version.pre_release.empty())
            return std::nullopt;
    }
    char const* cursor = text.data();
    char const* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        auto [next, error] = std::from_chars(cursor, end, version.numbers[i]);
        // A missing number, as in "1..2", and one too large for a long both come back as errors.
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

// Stricter than parse_version: three numbers of one to nine digits with two dots between them, and
// no "v", pre-release or build part. "1.2.3" passes, "1.2" and "1.2.3-rc1" do not. What passes
// holds only digits and dots, which download_then relies on when it puts the version in a file
// name.
bool is_release_version(std::string_view text)
{
    constexpr std::size_t max_digits = 9;
    int numbers = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (c == '.') {
            if (digits == 0)
                return false;
            ++numbers;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < max_digits) {
            ++digits;
        } else {
            return false;
        }
    }
    return digits > 0 && numbers == 2;
}

// The trusted comment's fields are separated by tabs.
bool names_version(std::string_view comment, std::string_view version)
{
    std::string wanted = "version:" + std::string(version);
    while (true) {
        auto tab = comment.find('\t');
        // Whole fields are compared, so "version:1.2.30" does not answer for 1.2.3. Without a
        // further tab the cut takes all that is left, which covers the last field.
        if (comment.substr(0, tab) == wanted)
            return true;
        if (tab == std::string_view::npos)
            return false;
        comment.remove_prefix(tab + 1);
    }
}

// A missing value and one that is not a string both read as empty. The manifest reader refuses
// that for version, url and signature, and lets it pass for the notes and the date.
std::string field(nlohmann::json const& object, char const* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}

// Gives -1 when left is older, 0 when equal and 1 when newer, or nothing when either text does not
// read. Callers must treat nothing as not newer.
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
    // With equal numbers the full release is the newer one: 1.2.0-rc1 comes before 1.2.0.
    if (a->pre_release.empty())
        return 1;
    if (b->pre_release.empty())
        return -1;
    return a->pre_release < b->pre_release ? -1 : 1;
}

ShellResult<UpdateManifest> read_update_manifest(std::string_view text)
{
    // With exceptions turned off, text that does not parse comes back as a discarded value, tested
    // next.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return Failure(std::string("the update feed's answer is not a JSON object"));
    UpdateManifest manifest;
    manifest.version = field(json, "version");
    if (!is_release_version(manifest.version))
        return Failure(std::string("the update feed names no valid version"));
    manifest.notes = field(json, "notes");
    manifest.date = field(json, "pub_date");
    auto platforms = json.find("platforms");
    if (platforms == json.end() || !platforms->is_object() || !platforms->contains(update_platform))
        return Failure("the update feed has no release for " + std::string(update_platform));
    // The key is known to be present, so this lookup finds an entry and does not add a null one.
    auto const& platform = (*platforms)[std::string(update_platform)];
    if (!platform.is_object())
        return Failure("the update feed has no release for " + std::string(update_platform));
    manifest.url = field(platform, "url");
    manifest.signature = field(platform, "signature");
    // The signature need only be present at this point; it can be checked only against the
    // downloaded bytes.
    if (!manifest.url.starts_with("https://") || manifest.signature.empty())
        return Failure(std::string("the update feed's release has no HTTPS address or no signature"));
    return manifest;
}

// The gate between a download and the disk. The version is compared first, as that is cheap and
// needs no cryptography; then the signature is verified over the bytes, and last the signed
// comment must name the offered version.
ShellResult<void> accept_release(UpdatePublicKey const& key, std::string_view current_version,
    UpdateManifest const& offered, std::string_view release)
{
    auto order = compare_versions(current_version, offered.version);
    // An equal version is refused like an older one, and so is a pair that cannot be compared.
    if (!is_release_version(offered.version) || !order || *order >= 0)
        return Failure("version " + offered.version + " is not newer than the running version " + std::string(current_version));
    auto comment = verify_update_signature(key, offered.signature, release);
    if (!comment)
        return Failure(comment.error().text);
    // The signature shows who signed the file but not which version it is. Without this step an
    // older signed release would pass under a higher number in the feed.
    if (!names_version(comment.value(), offered.version))
        return Failure("the update's signed trusted comment does not name version " + offered.version);
    return Success {};
}

Updater::Updater(UpdaterSettings settings, std::string current_version)
    : m_settings(std::move(settings))
    , m_current_version(std::move(current_version))
    , m_session(soup_session_new_with_options("timeout", 60u, "user-agent", "ovrel-updater", nullptr))
{
    // A key that does not read is no error yet: m_key stays empty, checks still work, and
    // download_then refuses.
    if (auto key = read_update_public_key(m_settings.public_key))
        m_key = std::move(key.value());
}

void Updater::fetch(std::string const& url, Fetched done)
{
    SoupMessage* message = soup_message_new("GET", url.c_str());
    if (!message) {
        // For a malformed address the callback runs before fetch returns; otherwise it runs later,
        // from the main loop.
        done(Failure(url + " is not an address"));
        return;
    }
    struct Pending {
        Fetched done;
        // Carries the reference from soup_message_new to the callback, which needs the message for
        // its status and then lets it go.
        SoupMessage* message;
    };
    auto* pending = new Pending { std::move(done), message };
    soup_session_send_and_read_async(m_session.get(), message, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* session, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GObjectPtr<SoupMessage> message(pending->message);
            GError* raw_error = nullptr;
            GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(session), result, &raw_error);
            GErrorPtr error(raw_error);
            // There is no body after an error, so this must return before the bytes are read.
            if (error) {
                pending->done(Failure(error->message));
                return;
            }
            gsize size = 0;
            auto const* bytes = static_cast<char const*>(g_bytes_get_data(body, &size));
            // GLib may give null for an empty body, and a string must not be built from a null
            // pointer.
            std::string text(bytes ? bytes : "", size);
            g_bytes_unref(body);
            auto status = soup_message_get_status(message.get());
            // 204 is passed on as an empty text, which check reads just like an empty 200 answer.
            if (status == SOUP_STATUS_NO_CONTENT) {
                pending->done(std::string());
                return;
            }
            if (status != SOUP_STATUS_OK) {
                pending->done(Failure("HTTP status " + std::to_string(status)));
                return;
            }
            pending->done(std::move(text));
        },
        pending);
}

void Updater::check(Reply reply)
{
    // Only the first endpoint is asked, and the list must not be empty. The copy is kept for the
    // error texts.
    auto endpoint = m_settings.endpoints.front();
    fetch(endpoint, [this, endpoint, reply = std::move(reply)](ShellResult<std::string> body) {
        if (!body) {
            // A failed check leaves the offer of an earlier one in place.
            reply(reject_with_text("no signed update feed is reachable at " + endpoint + ": " + body.error().text));
            return;
        }
        nlohmann::ordered_json answer;
        // An empty answer is the feed's way of saying there is nothing newer.
        if (body.value().empty()) {
            // Drops an earlier offer, so download and install refuse until a check finds a newer
            // release again.
            m_available.reset();
            answer["available"] = false;
            reply(resolve_with(answer.dump()));
            return;
        }
        auto manifest = read_update_manifest(body.value());
        if (!manifest) {
            reply(reject_with_text("no signed update feed is reachable at " + endpoint + ": " + manifest.error().text));
            return;
        }
        auto order = compare_versions(m_current_version, manifest.value().version);
        if (order && *order < 0) {
            answer["available"] = true;
            answer["currentVersion"] = m_current_version;
            answer["version"] = manifest.value().version;
            answer["date"] = manifest.value().date;
            answer["body"] = manifest.value().notes;
            // Moved only after the answer has taken its fields from the manifest.
            m_available = std::move(manifest.value());
        } else {
            answer["available"] = false;
            m_available.reset();
        }
        reply(resolve_with(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    });
}

void Updater::download_then(Reply reply, bool install_after)
{
    if (!m_available) {
        reply(reject_with_text("no update to download: no check has found a newer signed release"));
        return;
    }
    if (!m_key) {
        reply(reject_with_text("no update can be verified: the configured public key does not read"));
        return;
    }
    // A copy, because another check may replace or clear m_available while the download runs.
    auto release = *m_available;
    fetch(release.url, [this, release, install_after, reply = std::move(reply)](ShellResult<std::string> body) {
        if (!body) {
            reply(reject_with_text("the update could not be downloaded from " + release.url + ": " + body.error().text));
            return;
        }
        // Nothing has been written yet, so a refused download is dropped with its buffer.
        if (auto accepted = accept_release(*m_key, m_current_version, release, body.value()); !accepted) {
            reply(reject_with_text(accepted.error().text + "; the download was discarded"));
            return;
        }
        GCharPtr directory(g_build_filename(g_get_user_cache_dir(), "ovrel", "updates", nullptr));
        // The result is not looked at: if the folder cannot be made, the write below fails and
        // reports it.
        g_mkdir_with_parents(directory.get(), 0700);
        GCharPtr path(g_build_filename(directory.get(), ("ovrel-" + release.version + ".update").c_str(), nullptr));
        GError* raw_error = nullptr;
        // GLib writes a temporary file and renames it over the target, so a failed write leaves no
        // partial file under this name.
        if (!g_file_set_contents(path.get(), body.value().data(), static_cast<gssize>(body.value().size()), &raw_error)) {
            GErrorPtr error(raw_error);
            reply(reject_with_text(std::string("the verified update could not be kept: ") + (error ? error->message : "write failed")));
            return;
        }
        // Set only once the accepted bytes are on disk, which is what lets install call the file
        // verified.
        m_downloaded_path = path.get();
        if (install_after)
            install(reply);
        else
            reply(resolve_null());
    });
}

void Updater::download(Reply reply) { download_then(std::move(reply), false); }

void Updater::download_and_install(Reply reply) { download_then(std::move(reply), true); }

// Both outcomes are rejections, as nothing is installed here. download_and_install therefore also
// ends in a rejection after a good download, and its text tells the user where the file lies.
void Updater::install(Reply reply)
{
    if (!m_downloaded_path || !m_available) {
        reply(reject_with_text("no update to install: no verified release has been downloaded"));
        return;
    }
    reply(reject_with_text("version " + m_available->version + " is downloaded and verified at " + *m_downloaded_path
        + "; this build of Ovrel does not replace itself, so install it with the system's package manager"));
}

}
