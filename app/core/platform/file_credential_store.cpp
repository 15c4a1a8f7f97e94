#include "core/platform/file_credential_store.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/files/atomic_file.h"

#include <QCryptographicHash>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace nurv {

namespace {

const char* const kUnsafeSize = "Protected NURV value has an unsafe size.";

void requireSafeTarget(std::string_view target) {
    if (!isSafeCredentialTarget(target)) throw ArgumentError("Unsafe credential target.");
}

}  // namespace

std::filesystem::path FileCredentialStore::defaultFolder() {
    const std::string base = toStdString(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return std::filesystem::path(base) / "NURV" / "credentials";
}

FileCredentialStore::FileCredentialStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path FileCredentialStore::fileFor(std::string_view target) const {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(target.data(), static_cast<qsizetype>(target.size())), QCryptographicHash::Sha256);
    return folder_ / (digest.toHex().toStdString() + ".credential");
}

std::optional<std::string> FileCredentialStore::read(std::string_view target) {
    requireSafeTarget(target);
    const std::filesystem::path path = fileFor(target);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw OperatingSystemError("CredReadW failed", errno);
    }
    struct stat info {};
    const int statCode = ::fstat(fd, &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : EINVAL);
    if (statCode != 0) {
        const int code = statCode;
        ::close(fd);
        throw OperatingSystemError("CredReadW failed", code);
    }
    // One byte more than the limit tells a value that is too large, even
    // when the file grows while it is read.
    std::string bytes(kCredentialValueMaxBytes + 1, '\0');
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (error != 0) throw OperatingSystemError("CredReadW failed", error);
    if (done > kCredentialValueMaxBytes) throw FormatError(kUnsafeSize);
    bytes.resize(done);
    return bytes;
}

void FileCredentialStore::write(std::string_view target, std::string_view bytes) {
    requireSafeTarget(target);
    if (bytes.size() > kCredentialValueMaxBytes) throw ArgumentError(kUnsafeSize);
    try {
        ensureFolder(folder_, std::filesystem::perms::owner_all);
        writeFileAtomically(fileFor(target), bytes, kOwnerOnlyFilePermissions);
    } catch (const OperatingSystemError& failure) {
        throw OperatingSystemError("CredWriteW failed", failure.code());
    }
}

bool FileCredentialStore::remove(std::string_view target) {
    requireSafeTarget(target);
    if (::unlink(fileFor(target).c_str()) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw OperatingSystemError("CredDeleteW failed", errno);
}

std::shared_ptr<CredentialStore> systemCredentialStore() {
    static const std::shared_ptr<CredentialStore> store = std::make_shared<FileCredentialStore>();
    return store;
}

}  // namespace nurv
