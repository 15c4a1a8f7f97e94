#pragma once
// Where a client's full-size photo bytes come from in each backend
// generation, and the avatar fallback to the photo address the server gave.

#include "core/enums/enums_core.h"
#include "core/net/backend_config.h"
#include "core/net/http_types.h"
#include "core/records/client_photo_outbox_row.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

class AppHttpClient;
class BackgroundWorkerPool;

// A photo service of one backend generation.
class ClientPhotoSource {
public:
    virtual ~ClientPhotoSource() = default;
    virtual QCoro::Task<std::optional<std::string>> decodeClientPhotoOriginal(ClientPhotoOutboxRow row) = 0;
};

// Decodes the row's data address in the worker pool (interactive, key
// "client-photo-original:" + the photo's identity key); nothing when the
// row has no data address.
QCoro::Task<std::optional<std::string>> decodeClientPhotoOriginalFromDataUrl(ClientPhotoOutboxRow row,
                                                                             BackgroundWorkerPool* pool = nullptr);

struct ClientPhotoServices {
    BackendKind backendKind = BackendKind::next;
    ClientPhotoSource* nextPhotoService = nullptr;
    ClientPhotoSource* legacyPhotoQueue = nullptr;
};

// The photo service of the next generation, or the legacy photo queue.
QCoro::Task<std::optional<std::string>> loadClientPhotoBytes(ClientPhotoServices services, ClientPhotoOutboxRow row);

// The GET of the client's photo address made absolute against the server
// (callers pass a freshly built configuration, so an edited file counts).
// The API key goes along only when one is configured and the address lies on
// the configured server; nothing for an empty address.
std::optional<HttpRequest> clientAvatarFallbackRequest(const BackendConfig& config,
                                                       const std::optional<std::string>& photoUrl);

// The avatar bytes of that request; nothing for an empty address or an
// answer outside 200..299. Transport failures reach the caller.
QCoro::Task<std::optional<std::string>> loadClientAvatarFallback(AppHttpClient* http, BackendConfig config,
                                                                 std::optional<std::string> photoUrl);

}  // namespace nurv
