/*
 * Helpers without state or disk access: they sort and total file records, match files to job keys,
 * build temporary names and filter catalog entries, while the caller supplies the data and acts on
 * the answers.
 */
#include "core/photos/photo_store_prune.h"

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

// The closing "@" stops a path from matching a longer one: "/p/ab" matches the key "/p/ab@3" but
// not "/p/abc@3".
bool photoFileInUse(const std::filesystem::path& file, const std::vector<std::string>& jobKeysInFlight) {
    const std::string prefix = file.string() + "@";
    return std::any_of(jobKeysInFlight.begin(), jobKeysInFlight.end(),
                       [&](const std::string& key) { return key.rfind(prefix, 0) == 0; });
}

Json sanitizePhotoCatalogEntry(const Json& map) {
    Json out = Json::object();
    if (!map.is_object()) return out;
    int taken = 0;
    // The count covers entries looked at, so a nested array or object is dropped yet still uses
    // one of the 32 places.
    for (auto it = map.begin(); it != map.end() && taken < 32; ++it, ++taken) {
        const Json& value = it.value();
        if (value.is_null() || value.is_string() || value.is_number() || value.is_boolean()) out[it.key()] = value;
    }
    return out;
}

// The suffix follows the full path, so the temporary file shares the target's folder: "x.jpg" with
// 42 and 1000 gives "x.jpg.tmp-42-1000".
std::filesystem::path temporaryPhotoFile(const std::filesystem::path& file, std::int64_t processId,
                                         std::int64_t microsSinceEpoch) {
    return std::filesystem::path(file.string() + ".tmp-" + std::to_string(processId) + "-" +
                                 std::to_string(microsSinceEpoch));
}

}  // namespace nurv
