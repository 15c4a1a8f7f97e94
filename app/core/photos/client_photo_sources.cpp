/*
 * Gets a client's photo bytes by one of two routes. The full-size photo comes from the service of
 * the configured backend generation, and the shared decoder here turns a row's data address into
 * bytes on the worker pool. The avatar fallback builds a GET for the server's photo address and
 * sends it, treating an unsuccessful status as no photo. Services, pool and client are plain
 * pointers that the coroutines do not own, so they must outlive the call.
 */
#include "core/photos/client_photo_sources.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/app_http_client.h"
#include "core/photos/client_photo_selection.h"
#include "core/photos/photo_jobs.h"
#include "core/photos/photo_worker_jobs.h"

#include <QUrl>

namespace nurv {

namespace {

// Photos are small; a larger answer is no photo.
constexpr std::int64_t kAvatarByteLimit = kDataUrlDecodeLimitBytes;
// Set as the time-out of the avatar request.
constexpr auto kAvatarTimeout = std::chrono::seconds(30);

}  // namespace

QCoro::Task<std::optional<std::string>> decodeClientPhotoOriginalFromDataUrl(ClientPhotoOutboxRow row,
                                                                             BackgroundWorkerPool* pool) {
    std::string address = trimText(row.data_url);
    if (address.empty()) co_return std::nullopt;
    // Done after the trimmed copy is taken; the identity key below reads only the ids, so it is
    // unaffected.
    row.data_url.clear();  // the trimmed copy is the one decoded
    const std::string key = "client-photo-original:" + clientPhotoIdentityKey(row);
    co_return co_await decodeDataUrlOnWorker(std::move(address), BackgroundComputePriority::interactive, key, pool);
}

QCoro::Task<std::optional<std::string>> loadClientPhotoBytes(ClientPhotoServices services, ClientPhotoOutboxRow row) {
    // Any kind other than next selects the legacy queue.
    ClientPhotoSource* source =
        services.backendKind == BackendKind::next ? services.nextPhotoService : services.legacyPhotoQueue;
    // A missing service raises an error and does not fall back to the other generation, so "not
    // available" stays distinct from an empty result, which means no photo.
    if (!source) throw StateError("Фотографии клиентов сейчас недоступны");
    co_return co_await source->decodeClientPhotoOriginal(std::move(row));
}

std::optional<HttpRequest> clientAvatarFallbackRequest(const BackendConfig& config,
                                                       const std::optional<std::string>& photoUrl) {
    const std::optional<std::string> address = resolveServerUrlAgainst(config.baseUrl(), photoUrl);
    if (!address) return std::nullopt;
    HttpRequest request;
    request.method = "GET";
    request.url = *address;
    request.timeout = kAvatarTimeout;
    request.responseByteLimit = kAvatarByteLimit;
    // Compares origins, not text prefixes, so a host whose name merely begins like the server's
    // does not match. An address elsewhere is still requested, but without the key header.
    const bool onConfiguredServer = isSameOrigin(QUrl(toQString(*address)), QUrl(toQString(config.baseUrl())));
    if (!config.apiKey().empty() && onConfiguredServer) request.headers.emplace_back("X-API-Key", config.apiKey());
    return request;
}

QCoro::Task<std::optional<std::string>> loadClientAvatarFallback(AppHttpClient* http, BackendConfig config,
                                                                 std::optional<std::string> photoUrl) {
    // The configuration and address are the coroutine's own copies, so the caller's may go away
    // while the request runs.
    std::optional<HttpRequest> request = clientAvatarFallbackRequest(config, photoUrl);
    if (!request) co_return std::nullopt;
    const RawHttpResponse response = co_await http->send(std::move(*request));
    // 200 and 299 still count as success; 304 or 404 gives no photo, and the body of such an
    // answer is dropped.
    if (response.status < 200 || response.status > 299) co_return std::nullopt;
    co_return response.body;
}

}  // namespace nurv
