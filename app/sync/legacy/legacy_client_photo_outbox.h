#pragma once
// Uploads the due queued client photos to the legacy backend, oldest first,
// 20 at a time; a failed photo waits out a growing back-off.

#include "core/async/in_flight_join.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/crypto/identifiers.h"
#include "sync/transport/client_photo_original_cache.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class LegacyApiClient;
class MainDatabase;
class PhotoStore;

inline constexpr int kLegacyPhotoBatch = 20;

// The server photo id of an upload answer: `id`, else `item`.`id`.
std::optional<std::int64_t> photoIdFromUploadAnswer(const Json& answer);
// The photo address: `photo_url`, `url`, `thumb_url`, the same of `item`,
// then `file_url`; trimmed, nothing when empty.
std::optional<std::string> photoUrlFromUploadAnswer(const Json& answer);

class LegacyClientPhotoOutbox {
public:
    // `random` yields the back-off jitter; the secure source when empty.
    LegacyClientPhotoOutbox(MainDatabase& database, LegacyApiClient& api, Clock& clock = Clock::system(),
                            RandomSource random = {});
    // The workspace's queue: also a cache of full-size photos of its own
    // over the same database and the shared photo store.
    LegacyClientPhotoOutbox(MainDatabase& database, LegacyApiClient& api, PhotoStore& photos,
                            Clock& clock = Clock::system(), RandomSource random = {});

    // None when made without a photo store.
    ClientPhotoOriginalCache* originalCache() const { return originals_.get(); }
    bool uploadInFlight() const { return inFlight_.inFlight(); }

    // The upload in flight, whatever the device id; else a new one. The
    // number of photos uploaded.
    QCoro::Task<int> uploadLegacyClientPhotos(std::string deviceId);

private:
    QCoro::Task<int> upload(std::string deviceId);

    MainDatabase& database_;
    LegacyApiClient& api_;
    Clock& clock_;
    RandomSource random_;
    std::unique_ptr<ClientPhotoOriginalCache> originals_;
    InFlightJoin<int> inFlight_;
};

}  // namespace nurv
