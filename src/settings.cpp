#include "settings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <simdjson.h>

#include "text_bounds.h"

namespace ovrel {

void to_json(OrderedJson& json, KafkaSettings const& settings)
{
    json = OrderedJson::object();
    json["clusters"] = OrderedJson::array();
    for (auto const& cluster : settings.clusters)
        json["clusters"].push_back(cluster);
}

namespace settings {

PoisonableMutex SETTINGS_LOCK;

// ---- The lock ------------------------------------------------------------------

PoisonableMutex::Guard::Guard(PoisonableMutex& owner, std::unique_lock<std::mutex> lock)
    : m_owner(&owner)
    , m_lock(std::move(lock))
    , m_exceptions_at_start(std::uncaught_exceptions())
{
}

PoisonableMutex::Guard::Guard(Guard&& other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr))
    , m_lock(std::move(other.m_lock))
    , m_exceptions_at_start(other.m_exceptions_at_start)
{
}

PoisonableMutex::Guard::~Guard()
{
    // Leaving by an exception means the guarded work stopped part-way.
    if (m_owner && std::uncaught_exceptions() > m_exceptions_at_start)
        m_owner->m_poisoned = true;
}

Result<PoisonableMutex::Guard, std::string> PoisonableMutex::lock()
{
    std::unique_lock lock(m_mutex);
    if (m_poisoned)
        return std::string(poisoned_lock_text);
    return Guard(*this, std::move(lock));
}

bool PoisonableMutex::is_poisoned() const
{
    std::lock_guard lock(m_mutex);
    return m_poisoned;
}

void PoisonableMutex::clear_poison()
{
    std::lock_guard lock(m_mutex);
    m_poisoned = false;
}

namespace {

std::string system_error_text(int error_number)
{
    return std::error_code(error_number, std::system_category()).message();
}

// ---- Whole files -------------------------------------------------------------------

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int get() const { return m_fd; }
    // Closes now, so the caller learns of a failed close.
    int close()
    {
        int result = ::close(std::exchange(m_fd, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

int write_all(int fd, std::string_view content)
{
    while (!content.empty()) {
        auto written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::optional<ReplaceFailure> failure(ReplaceStep step, int error_number)
{
    return ReplaceFailure { step, std::error_code(error_number, std::system_category()) };
}

// Follows symbolic links to the file they finally name, which may not exist.
std::filesystem::path resolve_links(std::filesystem::path target, int& error_number)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status { };
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return target;
        std::error_code error;
        auto link = std::filesystem::read_symlink(target, error);
        if (error) {
            error_number = error.value();
            return {};
        }
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    error_number = ELOOP;
    return {};
}

// A temporary file beside a target is named "." + the target's name (cut to
// 100 bytes) + "." + eight random letters or digits + ".tmp".
constexpr std::string_view temporary_alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t temporary_suffix_length = 8;

std::string temporary_prefix(std::filesystem::path const& target)
{
    return "." + target.filename().native().substr(0, 100) + ".";
}

std::string temporary_name(std::filesystem::path const& target)
{
    thread_local std::mt19937_64 generator { std::random_device {}() };
    std::uniform_int_distribution<std::size_t> pick(0, temporary_alphabet.size() - 1);
    std::string name = temporary_prefix(target);
    for (std::size_t i = 0; i < temporary_suffix_length; ++i)
        name.push_back(temporary_alphabet[pick(generator)]);
    return name + ".tmp";
}

bool is_temporary_name_of(std::string_view name, std::filesystem::path const& target)
{
    auto prefix = temporary_prefix(target);
    constexpr std::string_view extension = ".tmp";
    if (name.size() != prefix.size() + temporary_suffix_length + extension.size() || !name.starts_with(prefix)
        || !name.ends_with(extension))
        return false;
    auto suffix = name.substr(prefix.size(), temporary_suffix_length);
    return suffix.find_first_not_of(temporary_alphabet) == std::string_view::npos;
}

std::optional<ReplaceFailure> write_in_place(std::filesystem::path const& target, std::string_view content,
    std::optional<mode_t> mode)
{
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (file.get() < 0)
        return failure(ReplaceStep::Write, errno);
    if (int error = write_all(file.get(), content))
        return failure(ReplaceStep::Write, error);
    if (mode && ::fchmod(file.get(), *mode) != 0)
        return failure(ReplaceStep::Permissions, errno);
    if (int error = file.close())
        return failure(ReplaceStep::Write, error);
    return std::nullopt;
}

std::filesystem::path directory_of(std::filesystem::path const& target)
{
    auto directory = target.parent_path();
    return directory.empty() ? std::filesystem::path(".") : directory;
}

// Makes the rename itself durable; the new content is in place already, so a
// failure here is not reported.
void sync_directory(std::filesystem::path const& directory)
{
    FileDescriptor handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.get() >= 0)
        ::fsync(handle.get());
}

}

void remove_stale_temporaries(std::filesystem::path const& requested)
{
    int link_error = 0;
    auto target = resolve_links(requested, link_error);
    if (link_error)
        return;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory_of(target), error), end; !error && it != end; it.increment(error)) {
        if (is_temporary_name_of(it->path().filename().native(), target)) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

std::optional<ReplaceFailure> replace_file(std::filesystem::path const& requested, std::string_view content,
    std::optional<mode_t> mode)
{
    auto const& text = requested.native();
    if (text.empty())
        return failure(ReplaceStep::Write, ENOENT);
    // A name ending in a slash can only be a directory.
    if (text.back() == '/')
        return failure(ReplaceStep::Write, EISDIR);

    int link_error = 0;
    auto target = resolve_links(requested, link_error);
    if (link_error)
        return failure(ReplaceStep::Write, link_error);

    struct stat status { };
    bool exists = ::stat(target.c_str(), &status) == 0;
    if (!exists && errno != ENOENT)
        return failure(ReplaceStep::Write, errno);
    if (exists && S_ISDIR(status.st_mode))
        return failure(ReplaceStep::Write, EISDIR);
    if (exists && !S_ISREG(status.st_mode))
        return write_in_place(target, content, mode);

    std::optional<mode_t> bits = mode;
    if (!bits && exists)
        bits = status.st_mode & 07777;

    auto directory = directory_of(target);

    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = directory / temporary_name(target);
        // Created with no more than its final bits, so no byte of it is ever
        // readable by anyone the target does not let read; without bits, 0666
        // lets the file-creation mask decide, as for any new file.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, bits.value_or(0666));
        if (fd < 0 && errno != EEXIST)
            return failure(ReplaceStep::Write, errno);
    }
    if (fd < 0)
        return failure(ReplaceStep::Write, EEXIST);
    FileDescriptor file(fd);

    auto abandon = [&](ReplaceStep step, int error_number) {
        ::unlink(temporary.c_str());
        return failure(step, error_number);
    };

    // The file-creation mask may have taken bits the target has; they are
    // given back before the first byte is written.
    if (bits && ::fchmod(file.get(), *bits) != 0)
        return abandon(mode ? ReplaceStep::Permissions : ReplaceStep::Write, errno);
    if (int error = write_all(file.get(), content))
        return abandon(ReplaceStep::Write, error);
    if (::fsync(file.get()) != 0)
        return abandon(ReplaceStep::Write, errno);
    if (int error = file.close())
        return abandon(ReplaceStep::Write, error);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return abandon(ReplaceStep::Write, errno);
    sync_directory(directory);
    return std::nullopt;
}

// ---- The store file --------------------------------------------------------------

namespace {

std::optional<std::filesystem::path> home_directory()
{
    if (char const* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry { };
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir
        || !*found->pw_dir)
        return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> config_directory()
{
    if (char const* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::filesystem::path(config);
    auto home = home_directory();
    if (!home)
        return std::nullopt;
    return *home / ".config";
}

bool can_stat(std::filesystem::path const& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0;
}

// A whole file's bytes; a type of its own, as the error is a text too.
struct FileText {
    std::string text;
};

StoreResult<FileText> read_whole_file(std::filesystem::path const& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return "Failed to read settings: " + system_error_text(errno);
    std::string text;
    char buffer[16384];
    while (true) {
        auto count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return "Failed to read settings: " + system_error_text(errno);
        }
        if (count == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    if (!simdjson::validate_utf8(text))
        return std::string("Failed to read settings: stream did not contain valid UTF-8");
    return FileText { std::move(text) };
}

StoreResult<FileText> settings_to_text(KafkaSettings const& settings)
{
    OrderedJson json = settings;
    try {
        // Strict: a text that is not UTF-8 is refused, never silently altered.
        return FileText { json.dump(2, ' ', false, OrderedJson::error_handler_t::strict) };
    } catch (std::exception const& error) {
        std::string text = error.what();
        if (auto end = text.find("] "); text.starts_with("[json.exception.") && end != std::string::npos)
            text.erase(0, end + 2);
        return "Failed to serialize settings: " + text;
    }
}

// An advisory lock on the store's directory, shared by every process that
// uses the store: two instances under one home take turns, and a save's
// clean-up never meets another writer's temporary file. The directory, not a
// file in it, holds the lock, so the store leaves nothing else behind.
class StoreDirectoryLock {
public:
    StoreDirectoryLock(StoreDirectoryLock const&) = delete;
    StoreDirectoryLock& operator=(StoreDirectoryLock const&) = delete;
    StoreDirectoryLock(StoreDirectoryLock&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    ~StoreDirectoryLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }

    // Without a directory to lock no save can succeed either, so the
    // operation goes on and fails with its own text.
    static StoreResult<StoreDirectoryLock> take()
    {
        auto path = get_settings_path();
        if (!path)
            return StoreDirectoryLock(-1);
        int fd = ::open(path->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return StoreDirectoryLock(-1);
        StoreDirectoryLock lock(fd);
        // Another process holds it only for one read-modify-write; one that
        // holds it far longer is stuck, and waiting on it would stall us too.
        auto give_up = std::chrono::steady_clock::now() + store_lock_wait;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return StoreDirectoryLock(-1);
            if (std::chrono::steady_clock::now() >= give_up)
                return std::string(store_busy_text);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return lock;
    }

private:
    explicit StoreDirectoryLock(int fd)
        : m_fd(fd)
    {
    }

    int m_fd;
};

template<typename Operation>
auto with_settings_lock(Operation&& operation) -> decltype(operation())
{
    auto guard = SETTINGS_LOCK.lock();
    if (!guard)
        return "Settings lock poisoned: " + guard.error();
    auto store_lock = StoreDirectoryLock::take();
    if (!store_lock)
        return std::move(store_lock).error();
    return operation();
}

}

StoreResult<std::filesystem::path> get_settings_path()
{
    auto config = config_directory();
    if (!config)
        return std::string("Could not find config directory");
    auto directory = *config / "marlith-suite";
    if (!can_stat(directory)) {
        std::error_code error;
        bool created = std::filesystem::create_directories(directory, error);
        if (error)
            return "Failed to create config directory: " + error.message();
        // The store names the user's clusters; keep it to the owner. A failed
        // mode change does not stop the store from working.
        if (created)
            ::chmod(directory.c_str(), 0700);
    }
    return directory / "kafka_clusters.json";
}

StoreResult<KafkaSettings> settings_from_text(std::string_view text)
{
    auto parse_failure = [](std::string const& reason) { return "Failed to parse settings: " + reason; };
    auto document = JsonDocument::parse(text);
    if (!document)
        return parse_failure(document.error().message);
    auto const& root = document->root();
    if (!root.is_object())
        return parse_failure(
            "invalid type: " + json_type_text(root) + ", expected struct KafkaSettings at " + document->position_text(""));
    auto clusters = root.find("clusters");
    if (clusters == root.end())
        return parse_failure("missing field `clusters` at " + document->position_text(""));
    if (!clusters->is_array())
        return parse_failure("invalid type: " + json_type_text(*clusters) + ", expected a sequence at field `clusters` at "
            + document->position_text("/clusters"));
    KafkaSettings settings;
    for (std::size_t index = 0; index < clusters->size(); ++index) {
        auto cluster = read_json<KafkaCluster>((*clusters)[index]);
        if (!cluster) {
            auto pointer = "/clusters/" + std::to_string(index);
            return parse_failure(cluster.error().message + " in clusters[" + std::to_string(index) + "] at "
                + document->position_text(pointer));
        }
        settings.clusters.push_back(std::move(cluster).value());
    }
    return settings;
}

StoreResult<KafkaSettings> load_settings_inner()
{
    auto path = TRY(get_settings_path());
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0) {
        // Only a file that is not there is an empty store; any other failure
        // to look at it must not let a save replace clusters it could not see.
        if (errno == ENOENT)
            return KafkaSettings {};
        return "Failed to read settings: " + system_error_text(errno);
    }
    auto file = TRY(read_whole_file(path));
    return settings_from_text(file.text);
}

StoreResult<void> save_settings_inner(KafkaSettings const& settings)
{
    auto path = TRY(get_settings_path());
    auto directory = path.parent_path();
    if (!can_stat(directory)) {
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        if (error)
            return "Failed to create config directory: " + error.message();
    }
    auto file = TRY(settings_to_text(settings));
    // Saves cut short by a crash leave their temporary files; every save of
    // every process runs under the store's lock, so none of them is in use.
    remove_stale_temporaries(path);
    if (auto failed = replace_file(path, file.text, 0600)) {
        if (failed->step == ReplaceStep::Permissions)
            return "Failed to set file permissions: " + failed->error.message();
        return "Failed to write settings: " + failed->error.message();
    }
    return Success {};
}

// ---- The five operations ------------------------------------------------------------

StoreResult<std::vector<KafkaCluster>> list_clusters()
{
    return with_settings_lock([]() -> StoreResult<std::vector<KafkaCluster>> {
        auto settings = TRY(load_settings_inner());
        return std::move(settings.clusters);
    });
}

StoreResult<std::optional<KafkaCluster>> get_cluster(std::string const& cluster_id)
{
    return with_settings_lock([&]() -> StoreResult<std::optional<KafkaCluster>> {
        auto settings = TRY(load_settings_inner());
        auto found = std::find_if(settings.clusters.begin(), settings.clusters.end(),
            [&](KafkaCluster const& cluster) { return cluster.id == cluster_id; });
        if (found == settings.clusters.end())
            return std::optional<KafkaCluster> {};
        return std::optional<KafkaCluster> { std::move(*found) };
    });
}

StoreResult<KafkaCluster> add_cluster(KafkaCluster const& cluster)
{
    return with_settings_lock([&]() -> StoreResult<KafkaCluster> {
        auto settings = TRY(load_settings_inner());
        settings.clusters.push_back(cluster);
        TRY(save_settings_inner(settings));
        return cluster;
    });
}

StoreResult<KafkaCluster> update_cluster(std::string const& cluster_id, KafkaCluster const& cluster)
{
    return with_settings_lock([&]() -> StoreResult<KafkaCluster> {
        auto settings = TRY(load_settings_inner());
        auto found = std::find_if(settings.clusters.begin(), settings.clusters.end(),
            [&](KafkaCluster const& stored) { return stored.id == cluster_id; });
        if (found == settings.clusters.end())
            return "Cluster not found: " + cut_for_echo(cluster_id);
        *found = cluster;
        TRY(save_settings_inner(settings));
        return cluster;
    });
}

StoreResult<void> delete_cluster(std::string const& cluster_id)
{
    return with_settings_lock([&]() -> StoreResult<void> {
        auto settings = TRY(load_settings_inner());
        std::erase_if(settings.clusters, [&](KafkaCluster const& cluster) { return cluster.id == cluster_id; });
        TRY(save_settings_inner(settings));
        return Success {};
    });
}

}

}
