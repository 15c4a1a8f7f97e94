/*
 * Lists, downloads, uploads, deletes and reorders the photos of a bike, and keeps local copies of
 * images and lists in the photo store. The lower functions each build one server request from a
 * bike id and device credentials; the upper ones take a bike record, get its id and the device
 * session, and call them. Reads prefer the store or fall back to it, while a deletion or
 * replacement drops the stored images only after the server call has succeeded. Coroutine
 * arguments are mostly passed by value because they must outlive each suspension.
 */
#include "inventory/photos/bike_photo_service.h"

#include "clients/photos/client_photo_files.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/database/kept_create.h"
#include "core/net/api_client.h"
#include "core/net/api_error_mapping.h"
#include "core/net/app_http_client.h"
#include "core/net/multipart_header.h"

#include <QString>
#include <QUrl>

#include <exception>

namespace nurv {

namespace {

// Trailing slashes of the base are removed because each path starts with one, so a base ending in
// "//" still gives a single slash at the join.
std::string bikePhotoAddress(const std::string& baseUrl, const std::string& path) {
    std::string base = trimText(baseUrl);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

// An id that cannot stand in a path throws here, before a request is sent.
std::string bikePhotosPath(const std::string& bikeServerId) {
    return "/api/bikes/" + bikePhotoPathSegment(trimText(bikeServerId)) + "/photos";
}

}  // namespace

QCoro::Task<void> invalidateStoredPhoto(PhotoStoreRef photoStore, std::string scope, std::string id) {
    PhotoStore* store = photoStore.get();
    // Without a store, scope or id there is nothing to drop, so callers need not check for a store
    // first.
    if (store == nullptr || scope.empty() || id.empty()) co_return;
    co_await store->invalidatePhotoKey(std::move(scope), std::move(id));
}

namespace {

// The type comes from the file name's ending, not from the bytes. "A.PNG" gives image/png, and an
// unknown or missing ending counts as JPEG.
std::string bikePhotoMimeOf(const std::string& fileName) {
    const std::string name = toLowerText(fileName);
    if (name.ends_with(".png")) return "image/png";
    if (name.ends_with(".webp")) return "image/webp";
    return "image/jpeg";
}

// A photo is stored under two scopes, one for the thumbnail and one for the preview. Both must go,
// or one view would keep showing the old picture.
QCoro::Task<void> invalidateBikePhotoKeys(PhotoStoreRef photos, std::string storeId) {
    co_await invalidateStoredPhoto(photos, kBikePhotoScope, storeId);
    co_await invalidateStoredPhoto(photos, kBikePhotoPreviewScope, storeId);
}

std::vector<BikePhotoEntry> bikePhotoEntriesOf(const std::vector<Json>& items) {
    std::vector<BikePhotoEntry> entries;
    entries.reserve(items.size());
    for (const Json& item : items) entries.push_back(bikePhotoEntryFromServerMap(item));
    return entries;
}

}  // namespace

// The server knows the bike by the record's local_ref, not by its numeric id. A blank reference
// means that there is no photo address to ask.
std::string requireBikeServerId(const InventoryItemRecord& bike) {
    std::string id = trimText(bike.local_ref.value_or(std::string()));
    if (id.empty()) throw StateError(kBikeWithoutServerId);
    return id;
}

QCoro::Task<DeviceSession> requireDeviceSession(BikePhotoService service) {
    std::optional<DeviceSession> session;
    // A missing callback, no session and an unusable session all end in the same StateError, so
    // callers go on only with usable credentials.
    if (service.deviceSession) session = co_await service.deviceSession();
    if (!session || !isUsableDeviceSession(*session)) throw StateError(kBikePhotoDeviceNotRegistered);
    co_return *session;
}

bool isSafeBikePhotoSegment(std::string_view text) {
    // The limit of 200 counts bytes, so 100 two-byte Cyrillic letters just fit. "." and ".." are
    // refused because they would change the path's meaning.
    if (text.empty() || text.size() > 200 || text == "." || text == "..") return false;
    for (const char c : text) {
        // Where char is signed, the bytes of non-ASCII letters are negative and would fall under
        // the 0x20 test; the cast prevents that.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) return false;
    }
    return true;
}

// The check must come before the encoding, since percent-encoding leaves dots as they are and ".."
// would pass through unchanged. A space is allowed: "a b" becomes "a%20b".
std::string bikePhotoPathSegment(const std::string& text) {
    if (!isSafeBikePhotoSegment(text)) throw FormatError(kUnsafeBikePhotoSegment);
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

QCoro::Task<std::vector<Json>> fetchBikePhotoList(ApiClient* api, std::string bikeServerId, std::string deviceId,
                                                  std::string deviceKey) {
    HttpRequest request;
    request.method = "GET";
    request.url = bikePhotoAddress(api->config().baseUrl(), bikePhotosPath(bikeServerId));
    // The base headers come first and the request's own are set on top of them; assigning them
    // later would discard the device headers.
    request.headers = co_await api->baseApiHeaders();
    setHttpHeader(request.headers, "Accept", "application/json");
    setHttpHeader(request.headers, "X-Device-Id", trimText(deviceId));
    setHttpHeader(request.headers, "X-Device-Key", trimText(deviceKey));
    request.timeout = std::chrono::seconds(kBikePhotoDownloadSeconds);
    request.responseByteLimit = kDefaultApiResponseByteLimit;
    const RawHttpResponse response = co_await api->transport().send(std::move(request));
    std::vector<Json> items;
    // A 404 is read as a bike without photos. This has to stand before the decoding, which throws
    // for error answers.
    if (response.status == 404) co_return items;
    const Json answer = decodeApiResponseOrThrow(response);
    // An answer without an "items" list gives an empty result, and entries that are not objects
    // are skipped.
    if (const Json* list = findMember(answer, "items"); list != nullptr && list->is_array()) {
        for (const Json& item : *list)
            if (item.is_object()) items.push_back(item);
    }
    co_return items;
}

QCoro::Task<std::optional<std::string>> downloadBikePhotoRequest(ApiClient* api, std::string bikeServerId,
                                                                 std::string deviceId, std::string deviceKey,
                                                                 std::string photoRef) {
    // Both the bike id and the photo reference are checked while the path is built, so a bad one
    // fails before the download starts.
    const std::string path =
        bikePhotosPath(bikeServerId) + "/" + bikePhotoPathSegment(trimText(photoRef)) + "/download";
    std::string url = bikePhotoAddress(api->config().baseUrl(), path);
    HttpHeaders headers = {
        {"Accept", "image/*"}, {"X-Device-Id", trimText(deviceId)}, {"X-Device-Key", trimText(deviceKey)}};
    co_return co_await downloadWithDeviceHeaders(api, std::move(url), std::move(headers),
                                                 std::chrono::seconds(kBikePhotoDownloadSeconds));
}

QCoro::Task<void> deleteBikePhotoRequest(ApiClient* api, std::string bikeServerId, std::string deviceId,
                                         std::string deviceKey, std::string photoRef) {
    std::string path = bikePhotosPath(bikeServerId) + "/" + bikePhotoPathSegment(trimText(photoRef));
    ApiRequestOptions options;
    options.deviceId = trimText(deviceId);
    options.deviceKey = trimText(deviceKey);
    static_cast<void>(co_await api->requestApiJson("DELETE", std::move(path), std::move(options)));
}

QCoro::Task<void> saveBikePhotoOrderRequest(ApiClient* api, std::string bikeServerId, std::string deviceId,
                                            std::string deviceKey, std::vector<std::string> photoIds) {
    std::string path = bikePhotosPath(bikeServerId) + "/order";
    ApiRequestOptions options;
    options.deviceId = trimText(deviceId);
    options.deviceKey = trimText(deviceKey);
    Json ids = Json::array();
    // The position in this array is the new order of the photos, so the ids are added exactly as
    // given.
    for (const std::string& id : photoIds) ids.push_back(id);
    options.body = Json{{"photo_ids", std::move(ids)}};
    static_cast<void>(co_await api->requestApiJson("PUT", std::move(path), std::move(options)));
}

// Builds the body by hand: optional text parts first, then the file, then the closing boundary.
// The boundary must be the one named in the Content-Type header, and each line ends in CRLF as the
// format demands.
std::string bikePhotoMultipartBody(const std::string& boundary, const std::string& fileName, const std::string& bytes,
                                   const std::optional<std::string>& replacePhotoId,
                                   const std::string& idempotencyKey) {
    std::string body;
    // One text part is a boundary line, its header, an empty line and the value. Without the empty
    // line the value would be read as a header.
    const auto field = [&](const char* name, const std::string& value) {
        body += "--" + boundary + "\r\n";
        body += std::string("Content-Disposition: form-data; name=\"") + name + "\"\r\n\r\n";
        body += value + "\r\n";
    };
    if (replacePhotoId) field("replace_photo_id", *replacePhotoId);
    if (!idempotencyKey.empty()) field("idempotency_key", idempotencyKey);
    body += "--" + boundary + "\r\n";
    // The file name stands inside quotes in a header line, so it goes through
    // multipartHeaderSafeName first.
    body +=
        "Content-Disposition: form-data; name=\"upload\"; filename=\"" + multipartHeaderSafeName(fileName) + "\"\r\n";
    body += "Content-Type: " + bikePhotoMimeOf(fileName) + "\r\n\r\n";
    // The bytes are added unchanged. The string keeps its length, so zero bytes inside an image do
    // not cut it short.
    body += bytes + "\r\n";
    body += "--" + boundary + "--\r\n";
    return body;
}

QCoro::Task<Json> uploadBikePhotoRequest(ApiClient* api, std::string bikeServerId, std::string deviceId,
                                         std::string deviceKey, std::string bytes, std::string fileName,
                                         std::optional<std::string> replacePhotoId, std::string idempotencyKey) {
    std::string url = bikePhotoAddress(api->config().baseUrl(), bikePhotosPath(bikeServerId));
    if (replacePhotoId) {
        *replacePhotoId = trimText(*replacePhotoId);
        // The replaced reference is checked as strictly as one in a path.
        if (!isSafeBikePhotoSegment(*replacePhotoId)) throw FormatError(kUnsafeBikePhotoSegment);
    }
    // A fresh random boundary makes a match inside the photo's bytes practically impossible, so
    // the bytes are not searched for it.
    const std::string boundary = "nurv-" + randomHexString(24);
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = co_await api->baseApiHeaders();
    setHttpHeader(request.headers, "Accept", "application/json");
    setHttpHeader(request.headers, "Content-Type", "multipart/form-data; boundary=" + boundary);
    setHttpHeader(request.headers, "X-Device-Id", trimText(deviceId));
    setHttpHeader(request.headers, "X-Device-Key", trimText(deviceKey));
    // The trimmed name also decides the content type: "photo.png " with its trailing space would
    // miss the ".png" ending and go out as JPEG.
    const std::string name = isBlank(fileName) ? std::string(kDefaultBikePhotoFileName) : trimText(fileName);
    request.body = bikePhotoMultipartBody(boundary, name, bytes, replacePhotoId, idempotencyKey);
    request.timeout = std::chrono::seconds(kBikePhotoUploadSeconds);
    request.responseByteLimit = kDefaultApiResponseByteLimit;
    const RawHttpResponse response = co_await api->transport().send(std::move(request));
    co_return decodeApiResponseOrThrow(response);
}

// For bike "b1" and photo reference "p2" the id is "b1:p2". uploadBikePhoto builds the same form
// by hand for a replaced photo, so both must change together.
std::string bikePhotoStoreId(const std::string& bikeServerId, const BikePhotoEntry& entry) {
    return trimText(bikeServerId) + ":" + photoRecordRef(entry);
}

QCoro::Task<std::vector<BikePhotoEntry>> loadBikePhotoList(BikePhotoService service, InventoryItemRecord bike) {
    const std::string bikeId = requireBikeServerId(bike);
    // An empty optional means that the fetch failed, while an empty list inside it is a valid
    // answer for a bike without photos. Only the first case falls back to the catalog.
    std::optional<std::vector<BikePhotoEntry>> fetched;
    std::exception_ptr failure;
    try {
        const DeviceSession device = co_await requireDeviceSession(service);
        const std::vector<Json> items =
            co_await fetchBikePhotoList(service.api, bikeId, device.deviceId, device.deviceKey);
        fetched = bikePhotoEntriesOf(items);
    } catch (...) {
        // The failure is kept for later because co_await is not allowed inside a catch block, and
        // reading the catalog needs it.
        failure = std::current_exception();
    }
    if (!fetched) {
        std::vector<Json> catalog;
        if (service.photos.get() != nullptr) catalog = co_await service.photos.get()->readBikePhotoCatalog(bikeId);
        // With no store or an empty catalog there is nothing to show instead, so the caller gets
        // the original error.
        if (catalog.empty()) std::rethrow_exception(failure);
        co_return bikePhotoEntriesOf(catalog);
    }
    if (service.photos.get() != nullptr) {
        std::vector<Json> entries;
        // The catalog gets the parsed entries turned back into JSON, not the server's raw objects.
        // The fallback reads them through the same bikePhotoEntriesOf.
        for (const BikePhotoEntry& entry : *fetched) entries.push_back(bikePhotoEntryToJson(entry));
        try {
            co_await service.photos.get()->writeBikePhotoCatalog(bikeId, std::move(entries));
        } catch (const std::exception&) {
            // The list on screen is the server's; the catalog is written again next time.
        }
    }
    co_return std::move(*fetched);
}

QCoro::Task<std::optional<std::string>> downloadRecordPhotoBytes(BikePhotoService service, InventoryItemRecord bike,
                                                                 BikePhotoEntry entry) {
    const std::string ref = photoRecordRef(entry);
    // An entry without a reference gives none at once, before the bike id and the device session
    // are required.
    if (ref.empty()) co_return std::nullopt;
    const std::string bikeId = requireBikeServerId(bike);
    const DeviceSession device = co_await requireDeviceSession(service);
    co_return co_await downloadBikePhotoRequest(service.api, bikeId, device.deviceId, device.deviceKey, ref);
}

QCoro::Task<PhotoFile> loadCachedBikePhotoFile(BikePhotoService service, InventoryItemRecord bike,
                                               BikePhotoEntry entry) {
    if (service.photos.get() == nullptr || photoRecordRef(entry).empty()) co_return std::nullopt;
    std::string id = bikePhotoStoreId(requireBikeServerId(bike), entry);
    // The entry's version goes along as the variant, so the store can tell a changed picture from
    // an older one under the same id.
    std::string variant = entry.source_version;
    // The lambda is no coroutine itself. It passes copies to downloadRecordPhotoBytes, which takes
    // them by value, so the running download does not depend on the lambda staying alive.
    PhotoBytesLoader loader = [service, bike, entry] { return downloadRecordPhotoBytes(service, bike, entry); };
    co_return co_await service.photos.get()->getOrBuildThumbnailFromLoader(std::move(loader), kBikePhotoScope,
                                                                           std::move(id), std::move(variant));
}

// Uses the same id and variant as loadCachedBikePhotoFile, but under the preview scope and through
// getOrCreateStoredImage instead of the thumbnail call.
QCoro::Task<PhotoFile> bikePhotoPreviewFile(BikePhotoService service, InventoryItemRecord bike, BikePhotoEntry entry) {
    if (service.photos.get() == nullptr || photoRecordRef(entry).empty()) co_return std::nullopt;
    std::string id = bikePhotoStoreId(requireBikeServerId(bike), entry);
    std::string variant = entry.source_version;
    PhotoBytesLoader loader = [service, bike, entry] { return downloadRecordPhotoBytes(service, bike, entry); };
    co_return co_await service.photos.get()->getOrCreateStoredImage(std::move(loader), kBikePhotoPreviewScope,
                                                                    std::move(id), std::move(variant));
}

// Tries the photo named in the bike record first, then the first photo of the list. A
// std::exception on the way gives none instead of reaching the caller.
QCoro::Task<PhotoFile> loadBikePhotoFile(BikePhotoService service, InventoryItemRecord bike) {
    try {
        const std::string photoId = trimText(bike.photo_id.value_or(std::string()));
        if (!photoId.empty()) {
            // This entry is made from the photo id alone, so the preview can be tried without
            // asking for the list.
            const BikePhotoEntry own{photoId, photoId, "Фото велосипеда", std::string(), 0, photoId};
            // Only an empty result leads on to the list; an exception goes straight to the handler
            // below.
            if (PhotoFile file = co_await bikePhotoPreviewFile(service, bike, own)) co_return file;
        }
        std::vector<BikePhotoEntry> photos = co_await loadBikePhotoList(service, bike);
        if (photos.empty()) co_return std::nullopt;
        co_return co_await bikePhotoPreviewFile(service, bike, photos.front());
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> deleteBikePhoto(BikePhotoService service, InventoryItemRecord bike, BikePhotoEntry entry) {
    const std::string ref = photoRecordRef(entry);
    if (ref.empty()) co_return;
    const std::string bikeId = requireBikeServerId(bike);
    const DeviceSession device = co_await requireDeviceSession(service);
    // The server comes first: if this call throws, the stored images stay, matching the photo that
    // may still exist there.
    co_await deleteBikePhotoRequest(service.api, bikeId, device.deviceId, device.deviceKey, ref);
    co_await invalidateBikePhotoKeys(service.photos, bikePhotoStoreId(bikeId, entry));
}

namespace {

// The key of this upload: the kept one when the same file goes again to the
// same bike (and the same replaced photo) while unconfirmed, else a new one.
std::optional<KeptCreate> keptBikePhotoUpload(const BikePhotoService& service, const std::string& bikeId,
                                              const std::string& bytes, const std::string& fileName,
                                              const std::optional<std::string>& replacePhotoId) {
    // Keeping a key needs both the database and the clock. Without them each upload call goes out
    // under a new key.
    if (service.database == nullptr || service.clock == nullptr) return std::nullopt;
    // The hash stands for the file, so the photo itself is not written into the kept request.
    // Names are trimmed, so "p1 " and "p1" count as the same replaced photo.
    Json asked{{"file_sha256", sha256HexOfText(bytes)},
               {"file_name", trimText(fileName)},
               {"replace_photo_id", replacePhotoId ? Json(trimText(*replacePhotoId)) : Json(nullptr)}};
    // The bike id is part of the name, which keeps the uploads of different bikes apart.
    return KeptCreate{"bike_photo_upload:" + bikeId, std::move(asked), service.clock->now()};
}

}  // namespace

QCoro::Task<void> uploadBikePhoto(BikePhotoService service, InventoryItemRecord bike, std::string bytes,
                                  std::string fileName, std::optional<std::string> replacePhotoId) {
    const std::string bikeId = requireBikeServerId(bike);
    const DeviceSession device = co_await requireDeviceSession(service);
    // The hash is taken from the bytes here, so this must come before the upload below moves them
    // away.
    const std::optional<KeptCreate> create = keptBikePhotoUpload(service, bikeId, bytes, fileName, replacePhotoId);
    // This new key is only a proposal: when one is already kept for the same upload, that one
    // replaces it, and the server can recognise the repeat.
    std::string key = generateUuidV4();
    if (create)
        key = keepCreateIds(*service.database, *create, [&key] {
                  return Json{{"idempotency_key", key}};
              }).ids.value("idempotency_key", key);
    std::exception_ptr failure;
    // The outcome is caught rather than passed on directly, because the kept key has to be settled
    // after a success and after a failure alike.
    try {
        static_cast<void>(co_await uploadBikePhotoRequest(service.api, bikeId, device.deviceId, device.deviceKey,
                                                          std::move(bytes), std::move(fileName), replacePhotoId,
                                                          std::move(key)));
    } catch (...) {
        failure = std::current_exception();
    }
    // The pointer is null after a success, which tells the two outcomes apart. This must run
    // before the rethrow, or a failed upload would leave its key unsettled.
    if (create) settleKeptCreate(*service.database, create->name, failure, kBikePhotoUnconfirmedText);
    if (failure) std::rethrow_exception(failure);
    // Only a replaced photo can have stored images under this id, so a plain addition drops
    // nothing. The id is trimmed as in bikePhotoStoreId, or the entries would not be found.
    if (replacePhotoId)
        co_await invalidateBikePhotoKeys(service.photos, trimText(bikeId) + ":" + trimText(*replacePhotoId));
}

// Stored images stay, since their ids do not depend on the position. The catalog is not rewritten
// here either; it takes the new order when loadBikePhotoList next reads the server.
QCoro::Task<void> saveBikePhotoOrder(BikePhotoService service, InventoryItemRecord bike,
                                     std::vector<std::string> photoIds) {
    const std::string bikeId = requireBikeServerId(bike);
    const DeviceSession device = co_await requireDeviceSession(service);
    co_await saveBikePhotoOrderRequest(service.api, bikeId, device.deviceId, device.deviceKey, std::move(photoIds));
}

}  // namespace nurv
