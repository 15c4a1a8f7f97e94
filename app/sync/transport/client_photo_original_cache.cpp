#include "sync/transport/client_photo_original_cache.h"

#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/photos/client_photo_selection.h"
#include "core/sqlite/sqlite_database.h"
#include "sync/transport/client_photo_data_url.h"

#include <memory>
#include <utility>

namespace nurv {

namespace {

QCoro::Task<std::optional<std::string>> originalBytes(ClientPhotoOriginalCache* cache, ClientPhotoOutboxRow row) {
    co_return co_await cache->decodeClientPhotoOriginal(std::move(row));
}

}  // namespace

QCoro::Task<std::optional<std::string>> decodeClientPhotoFullImage(MainDatabase* database, ClientPhotoOutboxRow row) {
    if (isBlank(row.data_url)) {
        std::shared_ptr<SqliteDatabase> db = database->open();
        const std::optional<std::string> address = readClientPhotoDataUrl(*db, row);
        if (!address) co_return std::nullopt;
        row.data_url = *address;
    }
    co_return co_await decodeClientPhotoOriginalFromDataUrl(std::move(row));
}

ClientPhotoOriginalCache::ClientPhotoOriginalCache(MainDatabase& database, PhotoStore& photos)
    : database_(database), photos_(photos) {}

QCoro::Task<std::optional<std::string>> ClientPhotoOriginalCache::decodeClientPhotoOriginal(ClientPhotoOutboxRow row) {
    std::optional<std::string> bytes = co_await decodeClientPhotoFullImage(&database_, std::move(row));
    if (!bytes || bytes->empty() || static_cast<std::int64_t>(bytes->size()) > kClientPhotoOriginalMaxBytes)
        co_return std::nullopt;
    co_return bytes;
}

QCoro::Task<PhotoFile> ClientPhotoOriginalCache::cacheClientPhotoOriginal(ClientPhotoOutboxRow row) {
    const std::string id = clientPhotoIdentityKey(row);
    if (id.empty()) co_return std::nullopt;
    ClientPhotoOriginalCache* self = this;
    PhotoBytesLoader loader = [self, row] { return originalBytes(self, row); };
    co_return co_await photos_.getOrCreateStoredImage(std::move(loader), kClientPhotoOriginalScope, id, "original");
}

}  // namespace nurv
