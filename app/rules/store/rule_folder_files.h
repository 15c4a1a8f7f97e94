#pragma once
// The file steps both rule stores share (the verified package store and
// the distribution head store): the per-folder in-process queue, the
// cross-process lock file, and writing a temporary file, moving it into
// place without replacing anything and deleting a leftover, each with the
// store's own root check and refusals.

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace nurv {

enum class RuleFolderRefusal { conflict, unsafeRoot };

struct RuleFolderGuard {
    std::filesystem::path folder;
    // Raises the store's unsafeRoot unless its roots pass.
    std::function<void()> verifyRoots;
    // The store's failure of that kind.
    std::function<std::exception_ptr(RuleFolderRefusal)> refusal;
    // The lower-cased temporary name pattern of the store.
    std::function<bool(std::string_view)> isTempName;

    [[noreturn]] void refuse(RuleFolderRefusal kind) const;
};

// One queue per normalised folder path for the whole process, shared by
// every store object on that folder.
std::shared_ptr<std::mutex> ruleFolderQueueFor(const std::filesystem::path& folder);

// The exclusive lock on a lock file, taken without waiting; a path that
// names something other than a regular file is the guard's unsafeRoot, a
// lock held elsewhere a file-system error. Released and closed with it.
class RuleFolderLock {
public:
    RuleFolderLock(const RuleFolderGuard& guard, const std::filesystem::path& lockFile);
    ~RuleFolderLock();
    RuleFolderLock(const RuleFolderLock&) = delete;
    RuleFolderLock& operator=(const RuleFolderLock&) = delete;

private:
    int fd_ = -1;
};

// Both paths must name nothing (conflict); the temporary file is created
// exclusively (`registerTemp` then counts it), written, flushed and closed,
// and must stay a regular file (unsafeRoot).
void writeRuleFolderTempFile(const RuleFolderGuard& guard, std::string_view bytes,
                             const std::function<void()>& registerTemp, const std::filesystem::path& finalPath,
                             const std::filesystem::path& tempPath);
// A hard link then unlink, so an existing final file is never replaced.
void moveRuleFolderFileIntoPlace(const RuleFolderGuard& guard, const std::filesystem::path& finalPath,
                                 const std::filesystem::path& tempPath);
// Only a temporary name directly in the folder; nothing there is fine.
void deleteRuleFolderTempFile(const RuleFolderGuard& guard, const std::filesystem::path& tempPath);
// The temporary files an operation created and has not moved into place;
// deleted with deleteRuleFolderTempFile when it ends (a failure there is
// left to the next operation under the lock).
class RuleFolderTempFiles {
public:
    explicit RuleFolderTempFiles(RuleFolderGuard guard) : guard_(std::move(guard)) {}
    ~RuleFolderTempFiles();
    RuleFolderTempFiles(const RuleFolderTempFiles&) = delete;
    RuleFolderTempFiles& operator=(const RuleFolderTempFiles&) = delete;
    void add(std::filesystem::path path) { paths_.push_back(std::move(path)); }
    void drop(const std::filesystem::path& path) { std::erase(paths_, path); }

private:
    RuleFolderGuard guard_;
    std::vector<std::filesystem::path> paths_;
};

// Flushes the folder's entries to disk; a failure is ignored.
void flushRuleFolder(const std::filesystem::path& folder);

}  // namespace nurv
