#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/types.h>

#include "error.h"
#include "types.h"

namespace ovrel {

// The root record of the cluster store file.
struct KafkaSettings {
    std::vector<KafkaCluster> clusters {};

    bool operator==(KafkaSettings const&) const = default;
};

void to_json(OrderedJson&, KafkaSettings const&);

namespace settings {

// Store operations fail with a plain text; the commands wrap it.
template<typename T>
using StoreResult = Result<T, std::string>;

// A blocking lock that remembers when a holder failed abnormally (an
// exception left the guarded section), so later holders do not trust a
// read-modify-write that may have stopped half-way.
class PoisonableMutex {
public:
    class Guard {
    public:
        Guard(Guard&&) noexcept;
        Guard& operator=(Guard&&) = delete;
        ~Guard();

    private:
        friend class PoisonableMutex;
        Guard(PoisonableMutex&, std::unique_lock<std::mutex>);

        PoisonableMutex* m_owner;
        std::unique_lock<std::mutex> m_lock;
        int m_exceptions_at_start;
    };

    // Waits for the lock; fails with the lock's own text when it is poisoned.
    Result<Guard, std::string> lock();
    bool is_poisoned() const;
    void clear_poison();

private:
    mutable std::mutex m_mutex;
    bool m_poisoned { false };
};

inline constexpr std::string_view poisoned_lock_text = "poisoned lock: another task failed inside";

// Serialises every read-modify-write of the store in this process; an
// advisory lock on the store's directory does the same across processes.
extern PoisonableMutex SETTINGS_LOCK;

// How long an operation waits for another process to release the store.
inline constexpr std::chrono::seconds store_lock_wait { 10 };
inline constexpr std::string_view store_busy_text
    = "Failed to lock settings: another instance has held the store for 10 seconds";

// ---- The five operations; each takes SETTINGS_LOCK for its whole run.
StoreResult<std::vector<KafkaCluster>> list_clusters();
StoreResult<std::optional<KafkaCluster>> get_cluster(std::string const& cluster_id);
StoreResult<KafkaCluster> add_cluster(KafkaCluster const&);
StoreResult<KafkaCluster> update_cluster(std::string const& cluster_id, KafkaCluster const&);
StoreResult<void> delete_cluster(std::string const& cluster_id);

// ---- Internal operations; the caller holds SETTINGS_LOCK.
StoreResult<std::filesystem::path> get_settings_path();
StoreResult<KafkaSettings> load_settings_inner();
StoreResult<void> save_settings_inner(KafkaSettings const&);

// Reads the store file's text, without touching the disk.
StoreResult<KafkaSettings> settings_from_text(std::string_view text);

// ---- Whole-file replacement, shared with the file export command.

enum class ReplaceStep {
    Write,
    Permissions,
};

struct ReplaceFailure {
    ReplaceStep step;
    std::error_code error;
};

// Writes the content to a new file beside the target, flushes it to disk and
// renames it over the target, so the target holds either its old content or
// the whole new content, never a part. Symbolic links are followed, so the
// file they name is replaced and the link stays. With a mode the new file
// gets exactly those permission bits; without one it keeps the bits of the
// file it replaces, or gets those of a freshly created file (0666 less the
// file-creation mask); either way it has them before its first byte. A target that is not a regular file (a pipe, a
// device) cannot be replaced by renaming and is written in place.
std::optional<ReplaceFailure> replace_file(std::filesystem::path const& target, std::string_view content,
    std::optional<mode_t> mode);

// Removes the temporary files that replace_file left beside the target when
// it was cut short (the process killed between creating and renaming them).
// Only for a target every writer replaces under one lock, held by the caller:
// otherwise another writer's file in flight would go too.
// Failures are ignored: a file that stays is only litter.
void remove_stale_temporaries(std::filesystem::path const& target);

}

}
