#include "shell/photos/photo_store_prune.h"

#include <algorithm>

namespace nurv {

std::vector<StoredPhotoFile> photoFilesOldestFirst(std::vector<StoredPhotoFile> files) {
    std::stable_sort(files.begin(), files.end(),
                     [](const StoredPhotoFile& a, const StoredPhotoFile& b) { return a.modified < b.modified; });
    return files;
}

std::uintmax_t storedPhotoBytes(const std::vector<StoredPhotoFile>& files) {
    std::uintmax_t total = 0;
    for (const StoredPhotoFile& file : files) total += file.length;
    return total;
}

bool photoFileInUse(const std::filesystem::path& file, const std::vector<std::string>& jobKeysInFlight) {
    const std::string prefix = file.string() + "@";
    return std::any_of(jobKeysInFlight.begin(), jobKeysInFlight.end(),
                       [&](const std::string& key) { return key.rfind(prefix, 0) == 0; });
}

}  // namespace nurv
