#include "core/update/private_update_folder.h"

#include "core/base/errors.h"
#include "core/update/update_housekeeping.h"

#include <cerrno>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nurv {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuseForeignUpdateFolder(const fs::path& folder) {
    throw AppError("Папка обновления занята другим пользователем, обновление не ставится: " + folder.string());
}

}  // namespace

#ifdef _WIN32

// The temporary folder is the user's own here; a folder left in it is
// deleted, and one that cannot be deleted is refused.
void makeFreshPrivateFolder(const fs::path& folder) {
    deleteDirectoryQuietly(folder);
    if (!fs::create_directory(folder)) refuseForeignUpdateFolder(folder);
}

#else

void makeFreshPrivateFolder(const fs::path& folder) {
    struct stat found {};
    if (::lstat(folder.c_str(), &found) == 0) {
        if (found.st_uid != ::geteuid()) refuseForeignUpdateFolder(folder);
        deleteDirectoryQuietly(folder);  // a link of ours goes, not what it points to
    } else if (const int error = errno; error != ENOENT) {
        throw OperatingSystemError("Не удалось проверить папку обновления " + folder.string(), error);
    }
    // mkdir never follows a link and fails on anything already there, so
    // the folder made here is new; the umask only takes bits away.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0) {
        const int error = errno;
        if (error == EEXIST) refuseForeignUpdateFolder(folder);
        throw OperatingSystemError("Не удалось создать папку обновления " + folder.string(), error);
    }
    if (::chmod(folder.c_str(), S_IRWXU) != 0) {
        const int error = errno;
        throw OperatingSystemError("Не удалось закрыть папку обновления " + folder.string(), error);
    }
}

#endif

}  // namespace nurv
