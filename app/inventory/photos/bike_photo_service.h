#pragma once
// A bike's photos on the server (current backend): the photo list, kept as
// the bike's offline catalog in the photo store; single downloads with a
// hard byte limit; the thumbnail and preview files of the gallery, the card
// and the lists; and the upload, order and delete requests with the store
// entries they invalidate. A bike id or photo reference enters an address
// only as one checked, percent-encoded path segment.

#include "cache/records/inventory_item_record.h"
#include "core/base/json.h"
#include "core/photos/bike_photo_entry.h"
#include "core/photos/photo_store.h"
#include "session/records/device_session.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

class ApiClient;
class Clock;
class MainDatabase;

inline constexpr char kBikePhotoScope[] = "bike-photo";
inline constexpr char kBikePhotoPreviewScope[] = "bike-photo-preview";
inline constexpr char kBikeWithoutServerId[] = "У велосипеда нет серверного ID";
inline constexpr char kBikePhotoDeviceNotRegistered[] = "Устройство не зарегистрировано на сервере";
inline constexpr char kUnsafeBikePhotoSegment[] = "Недопустимый идентификатор в адресе фото велосипеда";
inline constexpr char kDefaultBikePhotoFileName[] = "bike-photo.jpg";
inline constexpr int kBikePhotoDownloadSeconds = 25;
inline constexpr int kBikePhotoUploadSeconds = 60;
inline constexpr char kBikePhotoUnconfirmedText[] =
    "Фото отправлено, но сервер не подтвердил его сохранение. Обновите галерею и проверьте, появилось ли фото: "
    "если его нет, добавьте тот же файл снова, дважды он не сохранится.";

// What the bike photo operations need of the application.
struct BikePhotoService {
    ApiClient* api = nullptr;
    PhotoStoreRef photos;  // none: no catalog and no files
    // Registers the sync device when needed, then gives its stored session;
    // none when the device has none.
    std::function<QCoro::Task<std::optional<DeviceSession>>()> deviceSession;
    // Where an upload's key is kept until the server answers, and its
    // moment; without them every attempt goes under a key of its own.
    MainDatabase* database = nullptr;
    Clock* clock = nullptr;
};

// The bike's `local_ref`, trimmed; StateError "У велосипеда нет серверного
// ID" when it is empty.
std::string requireBikeServerId(const InventoryItemRecord& bike);

// The device session of `service`; StateError "Устройство не
// зарегистрировано на сервере" without a usable one.
QCoro::Task<DeviceSession> requireDeviceSession(BikePhotoService service);

// True for a text that may stand as one path segment: non-empty, at most
// 200 characters, no "/" or "\", no control character, not "." or "..".
bool isSafeBikePhotoSegment(std::string_view text);
// The text percent-encoded as one segment; FormatError (nothing is sent)
// when it is not safe.
std::string bikePhotoPathSegment(const std::string& text);

// GET /api/bikes/{id}/photos: the "items" objects; 404 gives an empty list,
// any other failed status its API error.
QCoro::Task<std::vector<Json>> fetchBikePhotoList(ApiClient* api, std::string bikeServerId, std::string deviceId,
                                                  std::string deviceKey);
// GET /api/bikes/{id}/photos/{ref}/download within 25 s, at most 25 MiB (a
// larger declared length fails before the body is read); none for a 404.
QCoro::Task<std::optional<std::string>> downloadBikePhotoRequest(ApiClient* api, std::string bikeServerId,
                                                                 std::string deviceId, std::string deviceKey,
                                                                 std::string photoRef);
// DELETE /api/bikes/{id}/photos/{ref}.
QCoro::Task<void> deleteBikePhotoRequest(ApiClient* api, std::string bikeServerId, std::string deviceId,
                                         std::string deviceKey, std::string photoRef);
// PUT /api/bikes/{id}/photos/order with {"photo_ids": [...]}.
QCoro::Task<void> saveBikePhotoOrderRequest(ApiClient* api, std::string bikeServerId, std::string deviceId,
                                            std::string deviceKey, std::vector<std::string> photoIds);
// The multipart body: the file part "upload" under `fileName`, the field
// `replace_photo_id` when a photo is replaced, and the field
// `idempotency_key` when the upload has one.
std::string bikePhotoMultipartBody(const std::string& boundary, const std::string& fileName, const std::string& bytes,
                                   const std::optional<std::string>& replacePhotoId,
                                   const std::string& idempotencyKey = std::string());
// POST /api/bikes/{id}/photos (multipart, one attempt): the decoded answer.
// A server that honours the key keeps one photo per key.
QCoro::Task<Json> uploadBikePhotoRequest(ApiClient* api, std::string bikeServerId, std::string deviceId,
                                         std::string deviceKey, std::string bytes, std::string fileName,
                                         std::optional<std::string> replacePhotoId,
                                         std::string idempotencyKey = std::string());

// The bike's photos from the server, written as its catalog (a failed write
// is ignored); when the server cannot be asked, the catalog's photos, or the
// failure when the catalog is empty. Not sorted.
QCoro::Task<std::vector<BikePhotoEntry>> loadBikePhotoList(BikePhotoService service, InventoryItemRecord bike);
// The photo's bytes; none for an empty reference or a photo the server has not.
QCoro::Task<std::optional<std::string>> downloadRecordPhotoBytes(BikePhotoService service, InventoryItemRecord bike,
                                                                 BikePhotoEntry entry);
// The photo's 360-pixel thumbnail (scope "bike-photo", variant its source
// version), made from a download when the store has none.
QCoro::Task<PhotoFile> loadCachedBikePhotoFile(BikePhotoService service, InventoryItemRecord bike,
                                               BikePhotoEntry entry);
// The photo's stored image (scope "bike-photo-preview").
QCoro::Task<PhotoFile> bikePhotoPreviewFile(BikePhotoService service, InventoryItemRecord bike, BikePhotoEntry entry);
// The bike's local image for cards and lists: the preview of its `photo_id`,
// else of the first listed photo; none on any failure.
QCoro::Task<PhotoFile> loadBikePhotoFile(BikePhotoService service, InventoryItemRecord bike);

// The store id of a bike photo: the bike's server id, ":" and the reference.
std::string bikePhotoStoreId(const std::string& bikeServerId, const BikePhotoEntry& entry);

// The store's entries of (scope, id) made stale: its change counter raised
// and its files deleted as a job of that key; nothing for an empty scope or
// id, or without a store.
QCoro::Task<void> invalidateStoredPhoto(PhotoStoreRef photoStore, std::string scope, std::string id);

// Deletes the photo on the server and both of its store entries; an empty
// reference does nothing.
QCoro::Task<void> deleteBikePhoto(BikePhotoService service, InventoryItemRecord bike, BikePhotoEntry entry);
// Uploads a photo (blank name: "bike-photo.jpg"); a replaced photo's store
// entries are invalidated. The upload's key is kept until the server answers
// (kept_create.h): the same file sent again to the same bike after a lost
// answer goes under the same key, and the lost answer raises
// UnconfirmedCreateError with kBikePhotoUnconfirmedText.
QCoro::Task<void> uploadBikePhoto(BikePhotoService service, InventoryItemRecord bike, std::string bytes,
                                  std::string fileName, std::optional<std::string> replacePhotoId);
QCoro::Task<void> saveBikePhotoOrder(BikePhotoService service, InventoryItemRecord bike,
                                     std::vector<std::string> photoIds);

}  // namespace nurv
