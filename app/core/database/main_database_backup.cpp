#include "core/database/main_database.h"

#include "core/files/debug_log.h"
#include "core/text/sanitized_version_text.h"

#include <algorithm>

namespace nurv {

namespace fs = std::filesystem;

std::optional<fs::path> MainDatabase::backupDatabaseForUpdate(const std::string& targetVersion, const Instant& now) {
    const std::shared_ptr<SqliteDatabase> handle = open();
    if (!filePath_ || filePath_->empty() || !fs::exists(*filePath_)) return std::nullopt;
    try {
        handle->execute("PRAGMA wal_checkpoint(PASSIVE)");
    } catch (const std::exception&) {
        // The online backup below copies committed pages either way.
    }
    std::string stamp = now.toUtc().toIso8601();
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    std::replace(stamp.begin(), stamp.end(), '.', '-');
    const fs::path folder =
        filePath_->parent_path() / "backups" / ("update_" + sanitizedVersionText(targetVersion) + "_" + stamp);
    fs::create_directories(folder);
    handle->backupTo(folder / filePath_->filename());
    const fs::path log = filePath_->parent_path() / kDebugLogFileName;
    if (fs::exists(log)) fs::copy_file(log, folder / kDebugLogFileName, fs::copy_options::overwrite_existing);
    return folder;
}

}  // namespace nurv
