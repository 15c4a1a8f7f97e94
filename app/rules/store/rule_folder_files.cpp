/*
 * Publishes files in a rule store folder so that a final name appears only with its complete
 * content and never replaces an existing file. Writing goes to a temporary file that is flushed
 * and closed, then linked to the final name and unlinked; flushRuleFolder can then persist the
 * folder entries. RuleFolderGuard supplies the store's root check and exceptions to these steps,
 * and RuleFolderTempFiles clears up what an aborted operation left. The queue from
 * ruleFolderQueueFor separates threads of this process, while RuleFolderLock separates processes.
 */
#include "rules/store/rule_folder_files.h"

#include "core/base/text.h"
#include "rules/store/rule_storage_paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <system_error>

namespace nurv {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void ruleFolderSystemError(const char* what, const fs::path& path, int code) {
    // A code of 0 would read as success in the exception, so EIO stands in for it.
    throw fs::filesystem_error(what, path, std::error_code(code != 0 ? code : EIO, std::generic_category()));
}

// The link itself is examined, not its target, so a dangling symbolic link counts as existing and
// its name as taken.
bool ruleFolderExists(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error && error != std::errc::no_such_file_or_directory)
        ruleFolderSystemError("Cannot stat", path, error.value());
    return fs::exists(status);
}

// A symbolic link to a regular file yields false, as does a missing path or a failed stat.
bool ruleFolderIsRegular(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error)) && !error;
}

}  // namespace

void RuleFolderGuard::refuse(RuleFolderRefusal kind) const { std::rethrow_exception(refusal(kind)); }

std::shared_ptr<std::mutex> ruleFolderQueueFor(const fs::path& folder) {
    static std::mutex tableMutex;
    static std::map<std::string, std::shared_ptr<std::mutex>> table;
    // "/a/b/", "/a/./b" and "/a/x/../b" all give the key "/a/b". Symbolic links are not resolved,
    // so two linked names of one folder get separate queues.
    const std::string key = normalizeRulePathHere(fs::absolute(folder).lexically_normal().string());
    // This guards only the table; the caller still has to lock the returned mutex. Entries are not
    // removed, so later calls for the folder get the same mutex.
    const std::lock_guard<std::mutex> guard(tableMutex);
    std::shared_ptr<std::mutex>& queue = table[key];
    if (!queue) queue = std::make_shared<std::mutex>();
    return queue;
}

RuleFolderLock::RuleFolderLock(const RuleFolderGuard& guard, const fs::path& lockFile) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(lockFile, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) guard.refuse(RuleFolderRefusal::unsafeRoot);
    // O_NOFOLLOW makes the open fail if a link took the name after the check above. O_CLOEXEC
    // keeps a program started by exec from inheriting the descriptor and with it the lock.
    fd_ = ::open(lockFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) ruleFolderSystemError("Cannot open the rule store lock", lockFile, errno);
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may change errno. The descriptor must be closed here, since
        // the destructor does not run when a constructor throws.
        const int code = errno;
        ::close(fd_);
        fd_ = -1;
        ruleFolderSystemError("The rule store lock is held", lockFile, code);
    }
}

RuleFolderLock::~RuleFolderLock() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);  // a failure to release is ignored; closing releases it too
    ::close(fd_);
}

void writeRuleFolderTempFile(const RuleFolderGuard& guard, std::string_view bytes,
                             const std::function<void()>& registerTemp, const fs::path& finalPath,
                             const fs::path& tempPath) {
    for (int round = 0; round < 2; ++round) {
        guard.verifyRoots();
        if (ruleFolderExists(tempPath) || ruleFolderExists(finalPath)) guard.refuse(RuleFolderRefusal::conflict);
    }
    // O_EXCL makes creation itself fail if the name has appeared since the checks. Every failure
    // to open is reported as conflict, whatever errno holds.
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) guard.refuse(RuleFolderRefusal::conflict);
    // Called only once the file is ours, so a conflicting file of someone else is not registered
    // for deletion, and before the steps that can fail and leave the file behind.
    registerTemp();
    if (!isSafeRuleStorageRoot(guard.folder) || !ruleFolderIsRegular(tempPath)) {
        ::close(fd);
        guard.refuse(RuleFolderRefusal::unsafeRoot);
    }
    int failure = 0;
    std::size_t written = 0;
    // A write may take fewer bytes than asked: if 6 of 10 are accepted, the next call starts at
    // offset 6 with 4 left. An interrupted call is repeated.
    while (written < bytes.size() && failure == 0) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno != EINTR) failure = errno;
        if (n > 0) written += static_cast<std::size_t>(n);
    }
    // The content must reach the disk before the file gets its final name. The first failure is
    // kept, and close runs whatever happened before.
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) ruleFolderSystemError("Cannot write a rule store file", tempPath, failure);
    guard.verifyRoots();
    if (!ruleFolderIsRegular(tempPath)) guard.refuse(RuleFolderRefusal::unsafeRoot);
}

void moveRuleFolderFileIntoPlace(const RuleFolderGuard& guard, const fs::path& finalPath, const fs::path& tempPath) {
    for (int round = 0; round < 2; ++round) {
        guard.verifyRoots();
        if (!ruleFolderIsRegular(tempPath)) guard.refuse(RuleFolderRefusal::unsafeRoot);
        if (ruleFolderExists(finalPath)) guard.refuse(RuleFolderRefusal::conflict);
    }
    // A hard link fails when the final name exists, so nothing is replaced
    // even by a writer that slipped in after the test above.
    if (::link(tempPath.c_str(), finalPath.c_str()) != 0) {
        if (errno == EEXIST) guard.refuse(RuleFolderRefusal::conflict);
        ruleFolderSystemError("Cannot move a rule store file into place", finalPath, errno);
    }
    // The final name is already in place here, so a failure leaves both names on the same file and
    // still throws.
    if (::unlink(tempPath.c_str()) != 0)
        ruleFolderSystemError("Cannot move a rule store file into place", tempPath, errno);
    guard.verifyRoots();
    if (!ruleFolderIsRegular(finalPath)) guard.refuse(RuleFolderRefusal::unsafeRoot);
}

void deleteRuleFolderTempFile(const RuleFolderGuard& guard, const fs::path& tempPath) {
    guard.verifyRoots();
    const std::string name = toLowerText(tempPath.filename().string());
    // Restricts deletion to the store's own files: the name must match the pattern and the parent
    // must be the guard's folder itself, so a matching name in a subfolder is refused.
    if (!guard.isTempName(name) || normalizeRulePathHere(fs::absolute(tempPath).parent_path().string()) !=
                                       normalizeRulePathHere(fs::absolute(guard.folder).string())) {
        guard.refuse(RuleFolderRefusal::unsafeRoot);
    }
    if (!ruleFolderExists(tempPath)) return;
    if (!ruleFolderIsRegular(tempPath)) guard.refuse(RuleFolderRefusal::unsafeRoot);
    fs::remove(tempPath);
}

RuleFolderTempFiles::~RuleFolderTempFiles() {
    for (const fs::path& path : paths_) {
        // Caught per file, so one failure does not keep the others from being deleted and no
        // std::exception leaves the destructor.
        try {
            deleteRuleFolderTempFile(guard_, path);
        } catch (const std::exception&) {
            // The next operation under the lock removes what is left.
        }
    }
}

// Syncing a file does not by itself persist its directory entry, so a newly linked name needs this
// flush of the folder.
void flushRuleFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace nurv
