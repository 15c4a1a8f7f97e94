#pragma once
// Uploads the queued client photos one by one as client documents, stores
// each returned document in the entity cache and marks its queue row
// Applied together with it; a failing row backs off.

#include "core/async/in_flight_join.h"
#include "core/base/clock.h"
#include "core/crypto/identifiers.h"
#include "sync/transport/client_photo_original_cache.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace nurv {

class ApiClient;
class AuthSessionStore;
class EntityCacheStore;
class MainDatabase;
class OutboxRepository;
class PhotoStore;

inline constexpr const char* kPhotoClientNotFoundText = "Next API client was not found in local cache";

// The back-off of a photo after its attempt number `attempts` (as read)
// failed: min(5 s * 2^n, 300 s), n clamped to 0..6, plus up to a fifth
// drawn from `random` (the secure source when empty).
Duration clientPhotoRetryDelay(std::int64_t attempts, const RandomSource& random);

class ClientPhotoUploader {
public:
    // `random` yields the back-off jitter (a value below its bound); the
    // secure source when empty.
    ClientPhotoUploader(ApiClient& api, AuthSessionStore& sessions, EntityCacheStore& cache, OutboxRepository& outbox,
                        Clock& clock = Clock::system(), RandomSource random = {});
    // The workspace's service: also the shared photo store and a cache of
    // full-size photos of its own over the database and that store.
    ClientPhotoUploader(MainDatabase& database, ApiClient& api, AuthSessionStore& sessions, EntityCacheStore& cache,
                        PhotoStore& photos, OutboxRepository& outbox, Clock& clock = Clock::system(),
                        RandomSource random = {});

    // None when made without a photo store.
    PhotoStore* photoStore() const { return photos_; }
    ClientPhotoOriginalCache* originalCache() const { return originals_.get(); }
    bool batchInFlight() const { return batch_.inFlight(); }

    // The batch in flight whatever the arguments, else a new one with the
    // limit clamped to 1..20. The number of photos uploaded.
    QCoro::Task<int> uploadClientPhotosCoalesced(int limit = 20, Duration timeout = std::chrono::seconds(25),
                                                 std::optional<Instant> deadline = std::nullopt, bool force = false);
    QCoro::Task<int> uploadPendingClientPhotos(int limit, std::optional<Instant> deadline, bool force,
                                               Duration timeout);

    // The back-off of a row after its attempt number `attempts` (as read)
    // failed: min(5 s * 2^n, 300 s), n clamped to 0..6, plus up to a fifth.
    Duration photoRetryDelay(std::int64_t attempts) const;

private:
    ApiClient& api_;
    AuthSessionStore& sessions_;
    EntityCacheStore& cache_;
    OutboxRepository& outbox_;
    Clock& clock_;
    RandomSource random_;
    PhotoStore* photos_ = nullptr;
    std::unique_ptr<ClientPhotoOriginalCache> originals_;
    InFlightJoin<int> batch_;
};

}  // namespace nurv
