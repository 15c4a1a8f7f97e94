#pragma once
// Writing a file so that readers see either the old content or the new one,
// never a part: the bytes go to a temporary file in the same folder, are
// flushed to disk, and the temporary file is then moved into place.

#include <filesystem>
#include <string_view>

namespace nurv {

constexpr std::filesystem::perms kOwnerOnlyFilePermissions =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
constexpr std::filesystem::perms kDefaultFilePermissions =
    kOwnerOnlyFilePermissions | std::filesystem::perms::group_read | std::filesystem::perms::others_read;

// Writes `bytes` to `path`, replacing a file that is there. The new file has
// exactly `permissions` from its first byte on (the process umask does not
// apply). The folder must exist. Failures raise an OperatingSystemError with
// the system error code; the old file is then left as it was.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::filesystem::perms permissions = kDefaultFilePermissions);

// As writeFileAtomically, but never replaces a file: when `path` already
// exists (also when another process created it meanwhile) nothing is
// written and the result is false.
bool createFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                          std::filesystem::perms permissions = kDefaultFilePermissions);

// Creates `folder` when it is missing: its missing parents with the usual
// permissions, the folder itself with `permissions`. An existing folder is
// left as it is. Failures raise an OperatingSystemError.
void ensureFolder(const std::filesystem::path& folder,
                  std::filesystem::perms permissions = std::filesystem::perms::owner_all);

}  // namespace nurv
