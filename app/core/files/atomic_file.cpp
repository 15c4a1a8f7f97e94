#include "core/files/atomic_file.h"

#include "core/base/errors.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <string>

namespace nurv {

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int code) {
    throw OperatingSystemError(what + " " + path.string(), code);
}

// Flushes the folder entry of a rename. Some file systems cannot sync a
// folder; the file's own data is already on disk then, so that is no error.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target) : target_(target) {}
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the file beside the target, writes the bytes and syncs them.
    void write(std::string_view bytes, std::filesystem::perms permissions) {
        const auto mode = static_cast<mode_t>(permissions) & 07777;
        int fd = -1;
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".tmp-%016llx",
                          static_cast<unsigned long long>(QRandomGenerator::global()->generate64()));
            const std::filesystem::path candidate = target_.string() + suffix;
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
            if (fd >= 0) {
                path_ = candidate;
            } else if (errno != EEXIST) {
                fail("Cannot create a temporary file for", target_, errno);
            }
        }
        if (fd < 0) fail("Cannot create a temporary file for", target_, EEXIST);

        int error = 0;
        if (::fchmod(fd, mode) != 0) error = errno;
        std::size_t done = 0;
        while (error == 0 && done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno != EINTR) error = errno;
            } else {
                done += static_cast<std::size_t>(n);
            }
        }
        if (error == 0 && ::fsync(fd) != 0) error = errno;
        if (::close(fd) != 0 && error == 0) error = errno;
        if (error != 0) fail("Cannot write", target_, error);
    }

    // Moves the file into place; false when `replace` is off and the target
    // exists.
    bool commit(bool replace) {
        if (replace) {
            if (::rename(path_.c_str(), target_.c_str()) != 0) fail("Cannot replace", target_, errno);
        } else {
            // A hard link fails when the name is taken, which makes creation
            // exclusive even against another process doing the same.
            if (::link(path_.c_str(), target_.c_str()) != 0) {
                if (errno == EEXIST) return false;
                fail("Cannot create", target_, errno);
            }
            ::unlink(path_.c_str());
        }
        path_.clear();
        syncFolder(target_.parent_path());
        return true;
    }

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
};

}  // namespace

void ensureFolder(const std::filesystem::path& folder, std::filesystem::perms permissions) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return;
    if (folder.has_parent_path()) {
        std::filesystem::create_directories(folder.parent_path(), error);
        if (error) fail("Cannot create folder", folder.parent_path(), error.value());
    }
    if (::mkdir(folder.c_str(), static_cast<mode_t>(permissions) & 07777) != 0 && errno != EEXIST) {
        fail("Cannot create folder", folder, errno);
    }
    if (!std::filesystem::is_directory(folder, error)) fail("Cannot create folder", folder, ENOTDIR);
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::filesystem::perms permissions) {
    TemporaryFile file(path);
    file.write(bytes, permissions);
    file.commit(true);
}

bool createFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                          std::filesystem::perms permissions) {
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) return false;
    TemporaryFile file(path);
    file.write(bytes, permissions);
    return file.commit(false);
}

}  // namespace nurv
