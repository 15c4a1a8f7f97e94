#pragma once
// Removing what updates leave behind: downloaded installers, hand-off
// folders, files of older download layouts and all but the newest database
// backup of an update; and the location of the photo thumbnails folder.

#include "core/base/instant.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kUpdateDownloadFolderName = "karisto_updates";

// Deletes the folder with everything inside when it exists; every error is
// ignored.
void deleteDirectoryQuietly(const std::filesystem::path& folder);

// Removes the update leftovers directly inside `folder`: folders beginning
// with "karisto_launcher_update_" or "karisto_update_handoff_", files
// "karisto_setup_<something>.exe|.tmp|.part|.crdownload" (names compared
// lower-cased). A failed deletion is skipped; a failure to list the folder
// throws std::filesystem::filesystem_error.
void cleanTempUpdateFiles(const std::filesystem::path& folder);

// Keeps the newest folder "update_*" (any case) of `backupsFolder` by its
// modification time (ties: path lower-cased, descending) and deletes the
// other update backups. Other folders are never touched.
void pruneUpdateBackups(const std::filesystem::path& backupsFolder);
// The update backup folders to remove, given each folder's last modification
// time in UTC: all but the newest (ties: the lower-cased path descending),
// in that order.
std::vector<std::string> orderUpdateBackupsForRemoval(const std::map<std::string, Instant>& folders);

// The start-up cleanup: the download folder, the leftovers of the temporary
// folder, then the update backups.
void cleanUpdateLeftovers(const std::filesystem::path& temporaryFolder, const std::filesystem::path& backupsFolder);

// The application data folder joined with "KaristoNext", "NURVConstructor"
// and "photo_thumbnails_v1"; neither created nor checked.
std::filesystem::path thumbnailsDirectory(const std::filesystem::path& applicationDataFolder);

}  // namespace nurv
