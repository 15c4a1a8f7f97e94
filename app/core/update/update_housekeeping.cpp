#include "core/update/update_housekeeping.h"

#include "core/base/text.h"

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

namespace nurv {

namespace fs = std::filesystem;

namespace {

bool isLeftoverFolderName(const std::string& name) {
    return name.starts_with("karisto_launcher_update_") || name.starts_with("karisto_update_handoff_");
}

bool isLeftoverFileName(const std::string& name) {
    static const std::regex installer(R"(^karisto_setup_[^\\/]+\.exe$)");
    static const std::regex partial(R"(^karisto_setup_[^\\/]+\.(tmp|part|crdownload)$)");
    return std::regex_match(name, installer) || std::regex_match(name, partial);
}

std::string lowerName(const fs::path& path) { return toLowerText(path.filename().string()); }

}  // namespace

void deleteDirectoryQuietly(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error) || error) return;
    fs::remove_all(folder, error);
}

void cleanTempUpdateFiles(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = lowerName(entry.path());
        std::error_code kind;
        if (entry.is_directory(kind) && !entry.is_symlink(kind)) {
            if (isLeftoverFolderName(name)) deleteDirectoryQuietly(entry.path());
        } else if (isLeftoverFileName(name)) {
            std::error_code ignored;
            fs::remove(entry.path(), ignored);
        }
    }
}

std::vector<std::string> orderUpdateBackupsForRemoval(const std::map<std::string, Instant>& folders) {
    struct Backup {
        std::string path;
        Instant time;
        std::string key;
    };
    std::vector<Backup> backups;
    for (const auto& [path, time] : folders) backups.push_back({path, time, toLowerText(path)});
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) {
        if (a.time != b.time) return a.time > b.time;
        return a.key > b.key;
    });
    std::vector<std::string> removed;
    for (std::size_t i = 1; i < backups.size(); ++i) removed.push_back(backups[i].path);
    return removed;
}

void pruneUpdateBackups(const fs::path& backupsFolder) {
    std::error_code error;
    if (!fs::is_directory(backupsFolder, error)) return;
    std::map<std::string, Instant> backups;
    for (const fs::directory_entry& entry : fs::directory_iterator(backupsFolder)) {
        std::error_code kind;
        if (!entry.is_directory(kind) || !lowerName(entry.path()).starts_with("update_")) continue;
        std::error_code timeError;
        const fs::file_time_type time = fs::last_write_time(entry.path(), timeError);
        if (timeError) continue;
        const auto system = std::chrono::file_clock::to_sys(time);
        backups.emplace(entry.path().string(),
                        Instant::fromMicrosSinceEpoch(
                            std::chrono::duration_cast<std::chrono::microseconds>(system.time_since_epoch()).count()));
    }
    for (const std::string& path : orderUpdateBackupsForRemoval(backups)) deleteDirectoryQuietly(path);
}

void cleanUpdateLeftovers(const fs::path& temporaryFolder, const fs::path& backupsFolder) {
    deleteDirectoryQuietly(temporaryFolder / kUpdateDownloadFolderName);
    cleanTempUpdateFiles(temporaryFolder);
    pruneUpdateBackups(backupsFolder);
}

fs::path thumbnailsDirectory(const fs::path& applicationDataFolder) {
    return applicationDataFolder / "KaristoNext" / "NURVConstructor" / "photo_thumbnails_v1";
}

}  // namespace nurv
