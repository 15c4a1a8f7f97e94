#pragma once
// The connection of the client shadow read: the two GET requests with the
// session's access token and the sync device's credentials, sent once to
// the configured server with a 12 s budget, accepted only with status 200,
// and read strictly.

#include "commands/shadow/client_shadow_read_loading.h"
#include "core/base/json.h"
#include "core/net/api_client.h"
#include "core/records/client_shadow_read_model.h"

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

inline constexpr const char* kClientShadowBootstrapPath = "/api/v3/shadow/client-read/bootstrap";
inline constexpr const char* kClientShadowReadModelPath = "/api/v3/shadow/client-read-models/";
inline constexpr Duration kClientShadowRequestTimeout = std::chrono::seconds(12);

// Runs a request with a valid access token of the login the controller was
// made for (shadowReadTokenRunner); fails when that login is no longer the
// shell's.
using ShadowReadTokenRunner = std::function<QCoro::Task<Json>(std::function<QCoro::Task<Json>(std::string)>)>;

struct ClientShadowReadApi {
    ApiClient* api = nullptr;
    ShadowReadTokenRunner tokenRunner;
    std::string deviceId;
    std::string deviceKey;
};

// One GET of `path` (relative to the configured server): the token, the
// device id and key must each be non-empty after trimming (ArgumentError
// "<name> must not be empty"); one attempt, only 200 accepted. An answer
// that is not a JSON object comes back as that value.
QCoro::Task<Json> requestClientShadowDocument(ApiClient* api, std::string path, std::string accessToken,
                                              std::string deviceId, std::string deviceKey);

QCoro::Task<ClientShadowReadBootstrap> fetchClientShadowBootstrap(ClientShadowReadApi api);
// The client id must be a UUID (ArgumentError "clientId: invalid UUID"); it
// is sent lower-cased as the path's last segment.
QCoro::Task<ClientShadowReadModel> fetchClientShadowReadModel(ClientShadowReadApi api, std::string clientId);

}  // namespace nurv
