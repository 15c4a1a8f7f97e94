#pragma once
// The full-size photos of the client photo queue: a queued photo's data
// address (its own, else the stored one) decoded once and kept as a file
// of the process's photo store, so that showing it again reads the file.

#include "core/photos/client_photo_sources.h"
#include "core/photos/photo_store.h"
#include "core/records/client_photo_outbox_row.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class MainDatabase;

inline constexpr char kClientPhotoOriginalScope[] = "client-photo-original";
inline constexpr std::int64_t kClientPhotoOriginalMaxBytes = 26214400;

// The queued photo's full-size bytes: its own data address, else the one
// stored in the queue (read first, since the queue in memory holds none),
// decoded in the worker pool; none without an address. PayloadTooLargeError
// for a stored address longer than the queue allows (it is never read).
QCoro::Task<std::optional<std::string>> decodeClientPhotoFullImage(MainDatabase* database, ClientPhotoOutboxRow row);

class ClientPhotoOriginalCache final : public ClientPhotoSource {
public:
    ClientPhotoOriginalCache(MainDatabase& database, PhotoStore& photos);

    MainDatabase& database() const { return database_; }
    PhotoStore& photoStore() const { return photos_; }
    std::int64_t maxPhotoBytes() const { return kClientPhotoOriginalMaxBytes; }

    // The decoded full-size bytes; none without a data address or for one
    // larger than the limit. PayloadTooLargeError for a stored address
    // longer than the queue allows (it is never read).
    QCoro::Task<std::optional<std::string>> decodeClientPhotoOriginal(ClientPhotoOutboxRow row) override;
    // The photo as a file of the photo store (scope "client-photo-original",
    // the photo's identity key), decoded only when the store has none yet.
    QCoro::Task<PhotoFile> cacheClientPhotoOriginal(ClientPhotoOutboxRow row);

private:
    MainDatabase& database_;
    PhotoStore& photos_;
};

}  // namespace nurv
