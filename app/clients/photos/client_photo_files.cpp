/*
 * Finds or builds the image files of client photos, asking the photo store first and falling back
 * to loaders that deliver the bytes. The face preview tries the most sources: the server's avatar,
 * then each ranked row, where a passport is tried as a cut-out face before its plain thumbnail. A
 * standard exception in one of those attempts counts as no file, so the next one gets its turn.
 * Downloads form a separate path that adds the device headers and bounds both time and size. The
 * store reference can turn null during a suspension, which is why it is asked again after awaits
 * instead of keeping the old pointer.
 */
#include "clients/photos/client_photo_files.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/api_client.h"
#include "core/net/app_http_client.h"
#include "core/photos/bounded_photo_download.h"
#include "core/photos/client_photo_ranking.h"
#include "core/photos/passport_face_preview.h"
#include "session/records/device_session.h"
#include "sync/transport/client_document_upload.h"

#include <QByteArray>
#include <QUrl>

#include <exception>

namespace nurv {

namespace {

// Only slashes at the end of the base are removed, so the path must bring its own leading one:
// "base//" and "/api/x" give "base/api/x".
std::string serverAddress(const std::string& baseUrl, const std::string& path) {
    std::string base = trimText(baseUrl);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

QCoro::Task<std::optional<std::string>> rowBytesOf(ClientPhotoBytesLoader fullImage, ClientPhotoOutboxRow row) {
    // Calling an empty std::function would throw; a missing loader counts as a photo without bytes
    // instead.
    if (!fullImage) co_return std::nullopt;
    co_return co_await fullImage(std::move(row));
}

// A failure of one way to a preview only means trying the next.
QCoro::Task<PhotoFile> quietly(QCoro::Task<PhotoFile> task) {
    try {
        // The await has to stay inside the try block, because a task hands over its exception when
        // it is awaited; returning the task itself would let the exception pass by.
        co_return co_await std::move(task);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<PhotoFile> passportFacePreviewFile(ClientFacePreviewInputs inputs, ClientPhotoOutboxRow row,
                                               std::string scope, std::string version) {
    const std::optional<std::string> bytes = co_await rowBytesOf(inputs.fullImage, row);
    // No file here is not an error: the caller goes on to the row's own thumbnail.
    if (!bytes || bytes->empty()) co_return std::nullopt;
    std::string key = scope + ":" + version;
    const std::optional<std::string> face = co_await requestPassportFacePreview(*bytes, std::move(key));
    // The store is fetched only now, after two awaits, since a pointer taken at the start might no
    // longer be valid.
    PhotoStore* store = inputs.store.get();
    if (!face || face->empty() || store == nullptr) co_return std::nullopt;
    // The face goes under the same scope, id and version that the server's avatar uses in
    // resolveClientFacePreviewFile.
    co_return co_await store->thumbnailFromBytes(*face, kClientFacePreviewScope, scope, version, kClientFacePreviewSize,
                                                 BackgroundComputePriority::interactive);
}

}  // namespace

// Two rows share a variant only if all four parts agree, so a changed kind or owner no longer
// finds the old thumbnail. A row without an owner starts with "|", as in "|image/jpeg|face|" and
// the time. Converting to UTC gives one instant the same text in every time zone. Changing the
// order or format of the parts leaves thumbnails stored earlier unfound.
std::string imageIdentityKey(const ClientPhotoOutboxRow& row) {
    return trimText(row.server_owner_client_id.value_or(std::string())) + "|" + row.mime_type + "|" + row.photo_kind +
           "|" + row.created_at.toUtc().toIso8601();
}

QCoro::Task<std::optional<std::string>> downloadWithDeviceHeaders(ApiClient* api, std::string url, HttpHeaders headers,
                                                                  Duration timeout) {
    if (timeout <= Duration::zero()) throw StateError("Download timeout must be positive");
    // One deadline for the whole download: the headers, then the answer.
    const Clock& clock = api->clock();
    // A monotonic clock keeps the deadline correct when the system time is changed during the
    // download.
    const Duration started = clock.monotonic();
    HttpRequest request;
    request.method = "GET";
    request.url = std::move(url);
    request.headers = co_await api->baseApiHeaders();
    // The caller's headers are applied after the API's own ones, and Connection after both.
    for (auto& [name, value] : headers) setHttpHeader(request.headers, name, std::move(value));
    setHttpHeader(request.headers, "Connection", "close");
    // Time spent on the headers is taken off the timeout: with 15 seconds allowed and 2 used, 13
    // remain for the answer.
    const Duration remaining = remainingPhotoTime(clock.monotonic() - started, timeout);
    RawHttpResponse response =
        co_await readBoundedPhotoBody(api->transport(), std::move(request), kPhotoBodyByteLimit, remaining);
    // Tested before the general status check, which would otherwise turn a photo that does not
    // exist into an exception.
    if (response.status == 404) co_return std::nullopt;
    // Any status outside 200 to 299 is an error here, a 304 included.
    if (response.status < 200 || response.status > 299) {
        // An error body past the limit is replaced before it goes into the exception; the status
        // is kept.
        if (static_cast<std::int64_t>(response.body.size()) > kPhotoErrorBodyByteLimit)
            response = oversizedErrorResponse(response.status, std::move(response.headers));
        throw ApiHttpError(response.status, std::move(response.body));
    }
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // image would be copied.
    co_return std::move(response.body);
}

QCoro::Task<std::optional<std::string>> fetchServerClientAvatar(ApiClient* api, std::string clientServerId,
                                                                DeviceSession device) {
    const std::string id = trimText(clientServerId);
    // The id becomes a path segment: only a server id, encoded as one segment.
    if (!isSafeServerClientId(id)) throw FormatError("Next API client id is not a valid server id");
    const std::string segment = QUrl::toPercentEncoding(QString::fromStdString(id)).toStdString();
    std::string url = serverAddress(api->config().baseUrl(), "/api/clients/" + segment + "/avatar");
    HttpHeaders headers = {{"Accept", "image/webp,image/*"},
                           {"X-Device-Id", trimText(device.deviceId)},
                           {"X-Device-Key", trimText(device.deviceKey)}};
    co_return co_await downloadWithDeviceHeaders(api, std::move(url), std::move(headers), std::chrono::seconds(15));
}

QCoro::Task<PhotoFile> findStoredClientPhotoFile(PhotoStore& store, std::string clientPhotoKey,
                                                 std::string imageIdentity) {
    if (clientPhotoKey.empty()) co_return std::nullopt;
    const std::string key = photoStoreKey(kClientPhotoStoreScope, clientPhotoKey);
    // The counter is read before the file is looked up. Read afterwards, it would already include
    // a change made in between, and an outdated file could pass as current.
    const std::uint64_t counter = store.photoChangeCounter(key);
    std::filesystem::path file =
        store.photoThumbnailFile(kDefaultPhotoThumbnailSize, kClientPhotoStoreScope, clientPhotoKey, imageIdentity);
    co_return co_await store.findCachedPhotoFile(std::move(file), key, counter);
}

QCoro::Task<PhotoFile> resolveImageFile(PhotoStoreRef store, ClientPhotoBytesLoader fullImage,
                                        ClientPhotoOutboxRow row) {
    PhotoStore* photos = store.get();
    if (photos == nullptr) co_return std::nullopt;
    const std::string id = clientPhotoIdentityKey(row);
    const std::string variant = imageIdentityKey(row);
    const PhotoFile stored = co_await findStoredClientPhotoFile(*photos, id, variant);
    // The store may have ended meanwhile.
    photos = store.get();
    // One line covers two cases: a hit is returned even if the store has ended, and without a
    // store the empty result goes back.
    if (stored || photos == nullptr) co_return stored;
    // The lambda owns copies of the loader and the row, so it does not depend on this frame. It is
    // no coroutine itself: rowBytesOf takes its arguments by value, so the task it returns does
    // not need the lambda to stay alive.
    PhotoBytesLoader loader = [fullImage, row] { return rowBytesOf(fullImage, row); };
    co_return co_await photos->getOrBuildThumbnailFromLoader(std::move(loader), kClientPhotoStoreScope, id, variant,
                                                             BackgroundComputePriority::interactive);
}

// The order of attempts decides the result, since the first file found is returned and later rows
// are not loaded. An empty list of rows still leaves the avatar to try.
QCoro::Task<PhotoFile> resolveClientFacePreviewFile(ClientFacePreviewInputs inputs, ClientPhotoOwner client,
                                                    std::vector<ClientPhotoOutboxRow> rows) {
    // The store may end while a way is tried: each step asks for it again.
    if (inputs.store.get() == nullptr) co_return std::nullopt;
    const std::vector<ClientPhotoOutboxRow> candidates = rankedClientPhotoRows(client, rows);
    const std::string scope = clientAvatarCacheScope(client);
    // The version is computed from the ranked candidates, not from the rows as they were passed
    // in.
    const std::string version = clientAvatarCacheVersion(candidates);
    if (inputs.serverAvatar) {
        // No suspension lies between the null check at the top and this call, so the store needs
        // no second check here.
        QCoro::Task<PhotoFile> avatar =
            inputs.store.get()->getOrCreateStoredImage(inputs.serverAvatar, kClientFacePreviewScope, scope, version);
        const PhotoFile file = co_await quietly(std::move(avatar));
        if (file) co_return file;
    }
    for (const ClientPhotoOutboxRow& row : candidates) {
        // Without a store no later row could give a file either, so the whole search ends instead
        // of moving to the next row.
        if (inputs.store.get() == nullptr) co_return std::nullopt;
        if (clientPhotoKindRank(row.photo_kind) == 1) {
            QCoro::Task<PhotoFile> face = passportFacePreviewFile(inputs, row, scope, version);
            const PhotoFile file = co_await quietly(std::move(face));
            if (file) co_return file;
        }
        // The passport attempt may have suspended, so the check is repeated before the row's own
        // thumbnail.
        if (inputs.store.get() == nullptr) co_return std::nullopt;
        QCoro::Task<PhotoFile> own = resolveImageFile(inputs.store, inputs.fullImage, row);
        const PhotoFile file = co_await quietly(std::move(own));
        if (file) co_return file;
    }
    co_return std::nullopt;
}

QCoro::Task<PhotoFile> fetchRemoteClientThumbnail(PhotoStoreRef store, PhotoBytesLoader download,
                                                  std::int64_t clientLocalId, std::string url) {
    PhotoStore* photos = store.get();
    if (photos == nullptr) co_return std::nullopt;
    // The address serves as the variant, so client 7 keeps the id "client:7" when its photo
    // address changes, but the thumbnail of the old address is not taken for the new one.
    std::string id = "client:" + std::to_string(clientLocalId);
    co_return co_await photos->getOrBuildThumbnailFromLoader(std::move(download), kClientRemotePhotoScope,
                                                             std::move(id), std::move(url));
}

}  // namespace nurv
