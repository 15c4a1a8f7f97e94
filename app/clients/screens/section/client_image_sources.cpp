/*
 * Builds the picture sources that the client screens show and turns a chosen source into an image.
 * Control starts at clientPhotoContextOf, which gathers borrowed pointers and loaders from the
 * shell. The source functions then make a cache key and a loader from a client, its queue rows and
 * that context, and no photo is read or fetched while they run. The work happens when a loader is
 * called or when loadClientImage waits for the source. Loaders capture values and raw pointers, so
 * the store, API client, clock, database and session store behind a context must outlive the
 * sources built from it.
 */
#include "clients/screens/section/client_image_sources.h"

#include "clients/screens/section/client_gallery_photos.h"
#include "clients/screens/section/shell_client_cards.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"
#include "core/net/app_http_client.h"
#include "core/photos/client_photo_ranking.h"
#include "core/photos/client_photo_sources.h"
#include "core/sqlite/sqlite_database.h"
#include "session/records/device_session.h"
#include "session/store/auth_session_store.h"
#include "shell/state/app_shell_runtime.h"
#include "sync/transport/client_photo_original_cache.h"
#include "ui/callbacks/remote_photo_fetcher.h"

#include <exception>

namespace nurv {

namespace {

// The queue in memory holds no data addresses: the stored one is read first.
QCoro::Task<std::optional<std::string>> storedRowBytes(MainDatabase* database, ClientPhotoOutboxRow row) {
    // The row is a by-value parameter, so it lives in the coroutine frame however late the
    // decoding ends; the database is a bare pointer and must still exist then.
    co_return co_await decodeClientPhotoFullImage(database, std::move(row));
}

QCoro::Task<std::optional<QByteArray>> rowBytesAsArray(ClientPhotoBytesLoader fullImage, ClientPhotoOutboxRow row) {
    // An unset loader counts as a missing photo; calling an empty std::function would throw
    // instead.
    if (!fullImage) co_return std::nullopt;
    const std::optional<std::string> bytes = co_await fullImage(std::move(row));
    // Zero bytes are reported like no photo, so the caller has one kind of miss to handle.
    if (!bytes || bytes->empty()) co_return std::nullopt;
    co_return QByteArray::fromStdString(*bytes);
}

// Both the fetcher and the parameters stay in the coroutine frame until the download ends. The API
// client is read for its base address before the wait, while the clock is used whenever the
// factory makes an HTTP client.
QCoro::Task<std::optional<QByteArray>> networkPhotoBytes(ApiClient* api, Clock* clock, std::string url,
                                                         HttpHeaders headers) {
    RemotePhotoFetcher fetcher;
    fetcher.clientFactory = [clock] { return std::make_unique<AppHttpClient>(*clock); };
    fetcher.serverBaseUrl = api->config().baseUrl();
    co_return co_await fetcher.download(std::move(url), std::move(headers));
}

// The same download with the bytes in a std::string, the form that remoteThumbnailFile hands on as
// its PhotoBytesLoader.
QCoro::Task<std::optional<std::string>> networkPhotoText(ApiClient* api, Clock* clock, std::string url,
                                                         HttpHeaders headers) {
    const std::optional<QByteArray> bytes = co_await networkPhotoBytes(api, clock, std::move(url), std::move(headers));
    if (!bytes) co_return std::nullopt;
    co_return bytes->toStdString();
}

QCoro::Task<PhotoFile> remoteThumbnailFile(PhotoStoreRef store, ApiClient* api, Clock* clock, std::int64_t clientId,
                                           std::string url, HttpHeaders headers) {
    // The loader keeps its own copy of the address because the original is moved away in the next
    // statement. The lambda is no coroutine itself: it passes copies to networkPhotoText, so a
    // started download does not depend on the closure.
    PhotoBytesLoader download = [api, clock, url, headers] { return networkPhotoText(api, clock, url, headers); };
    co_return co_await fetchRemoteClientThumbnail(store, std::move(download), clientId, std::move(url));
}

QCoro::Task<PhotoFile> facePreviewOf(PhotoStoreRef store, ApiClient* api, AuthSessionStore* sessions,
                                     ClientPhotoBytesLoader fullImage, ClientRecord client,
                                     std::vector<ClientPhotoOutboxRow> rows) {
    const ClientPhotoOwner owner = clientPhotoOwnerOf(client);
    ClientFacePreviewInputs inputs;
    inputs.store = store;
    inputs.fullImage = std::move(fullImage);
    // A missing server id and one made of spaces both become an empty string, which rules out the
    // server's avatar below.
    const std::string serverId = trimText(owner.server_id.value_or(std::string()));
    std::optional<DeviceSession> device;
    if (!serverId.empty() && sessions != nullptr) device = sessions->loadDeviceSession();
    // The server avatar loader is set only with a server id, a session store and a device session
    // whose id and key are both filled. Otherwise serverAvatar stays unset and the preview is
    // resolved from the other inputs.
    if (device && !isBlank(device->deviceId) && !isBlank(device->deviceKey)) {
        // Copied by value, since the loader may run after this block's variables are gone.
        DeviceSession session = *device;
        inputs.serverAvatar = [api, serverId, session] { return fetchServerClientAvatar(api, serverId, session); };
    }
    co_return co_await resolveClientFacePreviewFile(std::move(inputs), owner, std::move(rows));
}

}  // namespace

// The pointers are borrowed from the cards and their runtime; the context owns none of them.
ClientPhotoContext clientPhotoContextOf(ShellClientCards& cards) {
    ClientPhotoContext context;
    context.store = &cards.photoStore();
    context.api = &cards.runtime().services.mainApi.get();
    context.clock = &cards.runtime().state.clock();
    MainDatabase* database = &cards.mainDatabase();
    // Captures the database pointer and not the cards, so the loader needs only the database to
    // stay alive.
    context.fullImage = [database](ClientPhotoOutboxRow row) { return storedRowBytes(database, std::move(row)); };
    // On another backend facePreview stays empty, and the source functions below test exactly that
    // to choose the small photo or nothing.
    if (cards.backendKind() == BackendKind::next) {
        // Local copies for the lambda to capture; a reference to the local context would dangle
        // once it is returned.
        PhotoStoreRef store = context.store;
        ApiClient* api = context.api;
        AuthSessionStore* sessions = &cards.runtime().services.authSessions.get();
        ClientPhotoBytesLoader fullImage = context.fullImage;
        context.facePreview = [store, api, sessions, fullImage](ClientRecord client,
                                                                std::vector<ClientPhotoOutboxRow> rows) {
            return facePreviewOf(store, api, sessions, fullImage, std::move(client), std::move(rows));
        };
    }
    return context;
}

std::optional<ClientImageSource> clientFullPhotoSource(const ClientRecord& client,
                                                       const std::vector<ClientPhotoOutboxRow>& rows,
                                                       const ClientPhotoContext& context) {
    const std::vector<ClientPhotoOutboxRow> photos = listClientPhotos(clientPhotoOwnerOf(client), rows);
    if (photos.empty()) {
        if (context.api == nullptr) return std::nullopt;
        // The fallback may yield no request for this address; the client then has no full photo at
        // all.
        const std::optional<HttpRequest> request = clientAvatarFallbackRequest(context.api->config(), client.photo_url);
        if (!request) return std::nullopt;
        return ClientImageSource{NetworkPhotoImage{request->url, request->headers}};
    }
    // Copied out of the local list, because the loader runs after this function has returned.
    const ClientPhotoOutboxRow first = photos.front();
    ClientPhotoBytesLoader fullImage = context.fullImage;
    // The "original" suffix keeps this key apart from the "thumbnail" key of the same row, so the
    // two sizes are not taken for one picture.
    return ClientImageSource{DeferredMemoryImage{clientPhotoCacheKey(first, "original"),
                                                 [fullImage, first] { return rowBytesAsArray(fullImage, first); }}};
}

DeferredFileImage clientRowThumbnailSource(const ClientPhotoOutboxRow& row, const ClientPhotoContext& context) {
    PhotoStoreRef store = context.store;
    ClientPhotoBytesLoader fullImage = context.fullImage;
    return DeferredFileImage{clientPhotoCacheKey(row, "thumbnail"),
                             [store, fullImage, row] { return resolveImageFile(store, fullImage, row); }};
}

std::optional<DeferredFileImage> remoteClientThumbnailSource(const ClientRecord& client,
                                                             const std::vector<ClientPhotoOutboxRow>& rows,
                                                             const ClientPhotoContext& context) {
    const std::vector<ClientPhotoOutboxRow> photos = listClientPhotos(clientPhotoOwnerOf(client), rows);
    // A live row wins over the photo address, even when the client has both.
    if (!photos.empty()) return clientRowThumbnailSource(photos.front(), context);
    if (context.api == nullptr) return std::nullopt;
    const std::optional<HttpRequest> request = clientAvatarFallbackRequest(context.api->config(), client.photo_url);
    if (!request) return std::nullopt;
    PhotoStoreRef store = context.store;
    ApiClient* api = context.api;
    Clock* clock = context.clock;
    const std::int64_t clientId = client.id;
    // The request ends with this function, so its address and headers are copied for the later
    // download.
    const std::string url = request->url;
    const HttpHeaders headers = request->headers;
    // For client 42 the key is "client-remote-thumbnail:42:" and the first 16 characters of the
    // address digest. A new address thus gets a new key, and the address itself is not spelled out
    // in it.
    return DeferredFileImage{
        "client-remote-thumbnail:" + std::to_string(clientId) + ":" + sha256HexOfText(url).substr(0, 16),
        [store, api, clock, clientId, url, headers] {
            return remoteThumbnailFile(store, api, clock, clientId, url, headers);
        }};
}

namespace {

// The face preview of the current backend, offered when the client has live
// rows or a photo address, or (for the list) a server id.
std::optional<DeferredFileImage> buildClientFacePreview(const ClientRecord& client,
                                                        const std::vector<ClientPhotoOutboxRow>& rows,
                                                        const ClientPhotoContext& context, bool withoutRows) {
    const ClientPhotoOwner owner = clientPhotoOwnerOf(client);
    // withoutRows lets a server id alone suffice. A client with no live rows, a blank photo
    // address and server id "77" gets a preview with true, and none with false.
    const bool offered = !listClientPhotos(owner, rows).empty() || !isBlank(client.photo_url.value_or(std::string())) ||
                         (withoutRows && !isBlank(owner.server_id.value_or(std::string())));
    if (!offered) return std::nullopt;
    // The key is worked out now from the same rows that the loader captures, so key and picture
    // describe one state of the queue.
    const std::string key = "client-face-preview:" + clientAvatarCacheScope(owner) + ":" +
                            clientAvatarCacheVersion(rankedClientPhotoRows(owner, rows));
    // Must not be empty here, as calling it later would throw; the three callers test it first.
    auto facePreview = context.facePreview;
    return DeferredFileImage{key, [facePreview, client, rows] { return facePreview(client, rows); }};
}

}  // namespace

std::optional<DeferredFileImage> clientHoverPhotoSource(const ClientRecord& client,
                                                        const std::vector<ClientPhotoOutboxRow>& rows,
                                                        const ClientPhotoContext& context) {
    if (!context.facePreview) return remoteClientThumbnailSource(client, rows, context);
    return buildClientFacePreview(client, rows, context, true);
}

std::optional<DeferredFileImage> clientRowAvatarSource(const ClientRecord& client,
                                                       const std::vector<ClientPhotoOutboxRow>& rows,
                                                       const ClientPhotoContext& context) {
    if (!context.facePreview) return std::nullopt;
    return buildClientFacePreview(client, rows, context, true);
}

std::optional<DeferredFileImage> clientCardPhotoSource(const ClientRecord& client,
                                                       const std::vector<ClientPhotoOutboxRow>& rows,
                                                       const ClientPhotoContext& context) {
    if (!context.facePreview) return remoteClientThumbnailSource(client, rows, context);
    // False: a server id alone does not offer a photo panel on the card.
    return buildClientFacePreview(client, rows, context, false);
}

// Parameters are taken by value because the coroutine outlives the caller's statement; the get_if
// pointers below point into its own copy of the source. The cache must not be null for the two
// deferred kinds, while a path or network source does not touch it.
QCoro::Task<QImage> loadClientImage(ClientImageSource source, std::shared_ptr<DeferredImageCache> cache,
                                    ClientPhotoContext context) {
    // Anything derived from std::exception becomes a null image, so callers test isNull() and need
    // no handler for those errors.
    try {
        if (const auto* file = std::get_if<std::filesystem::path>(&source)) {
            co_return QImage(QString::fromStdString(file->string()));
        }
        if (const auto* network = std::get_if<NetworkPhotoImage>(&source)) {
            if (context.api == nullptr || context.clock == nullptr) co_return QImage();
            const std::optional<QByteArray> bytes =
                co_await networkPhotoBytes(context.api, context.clock, network->url, network->headers);
            // Bytes that Qt cannot decode also give a null image, the same result as a failed
            // download.
            co_return bytes ? QImage::fromData(*bytes) : QImage();
        }
        if (const auto* memory = std::get_if<DeferredMemoryImage>(&source)) {
            DeferredMemoryImage image = *memory;
            co_return co_await cache->resolve(std::move(image));
        }
        // The one alternative left after the three tests above.
        DeferredFileImage image = std::get<DeferredFileImage>(source);
        co_return co_await cache->resolve(std::move(image));
    } catch (const std::exception&) {
        co_return QImage();
    }
}

}  // namespace nurv
