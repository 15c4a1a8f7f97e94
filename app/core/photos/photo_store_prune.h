#pragma once
// The photo store's clean-up run: one at a time (a caller while it runs
// joins it), and the three rules it decides by: oldest files first, their
// total length, and which files a thumbnail job still reads.

#include "core/async/in_flight_join.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace nurv {

struct StoredPhotoFile {
    std::filesystem::path path;
    std::uintmax_t length = 0;
    std::filesystem::file_time_type modified{};
};

// From the oldest to the newest modification time (equal times keep their order).
std::vector<StoredPhotoFile> photoFilesOldestFirst(std::vector<StoredPhotoFile> files);
std::uintmax_t storedPhotoBytes(const std::vector<StoredPhotoFile>& files);
// True when a thumbnail job in flight is keyed by the file's path + "@".
bool photoFileInUse(const std::filesystem::path& file, const std::vector<std::string>& jobKeysInFlight);

// Where a photo file is written before it is moved into place.
std::filesystem::path temporaryPhotoFile(const std::filesystem::path& file, std::int64_t processId,
                                         std::int64_t microsSinceEpoch);

// The first 32 entries whose values are absent, texts, numbers or booleans.
Json sanitizePhotoCatalogEntry(const Json& map);

class PhotoStorePruneSchedule {
public:
    // `prune` is the store's own run with its limits.
    explicit PhotoStorePruneSchedule(std::function<QCoro::Task<void>()> prune) : prune_(std::move(prune)) {}

    // Joins the prune that runs, or starts one; it is forgotten once it ends,
    // whether it succeeded or failed (the failure reaches every caller).
    QCoro::Task<void> schedulePhotoStorePrune() { return join_.run(prune_); }
    bool running() const { return join_.inFlight(); }

private:
    std::function<QCoro::Task<void>()> prune_;
    InFlightJoin<void> join_;
};

}  // namespace nurv
