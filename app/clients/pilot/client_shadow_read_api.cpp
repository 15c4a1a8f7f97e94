/*
 * Each fetch function hands its path to runWithToken, which wraps it in a request and passes that
 * to the token runner. The runner supplies the access token and so starts the GET; the answer
 * comes back through the same chain and is judged by the document's reader. Session and device
 * values travel by value, so each coroutine holds its own copies while suspended. The ApiClient is
 * a plain pointer and must outlive the call.
 */
#include "clients/pilot/client_shadow_read_api.h"

#include "clients/pilot/client_shadow_documents.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "core/json/value_coercion.h"

namespace nurv {

namespace {

// The API client hands a non-object answer back as {"value": v}; the
// documents' readers judge the answer's own shape.
Json answerValue(Json answer) {
    // {"value": 5} becomes 5, but an object under "value" stays wrapped: that layer belongs to the
    // server's own answer, and the reader then refuses its keys.
    if (answer.is_object() && answer.size() == 1 && answer.contains("value") && !answer.at("value").is_object())
        return answer.at("value");
    return answer;
}

QCoro::Task<Json> requestWithToken(ApiClient* api, std::string path, std::string deviceId, std::string deviceKey,
                                   std::string accessToken) {
    co_return co_await requestClientShadowDocument(api, std::move(path), std::move(accessToken), std::move(deviceId),
                                                   std::move(deviceKey));
}

QCoro::Task<Json> runWithToken(ClientShadowReadApi api, std::string path) {
    if (!api.api || !api.tokenRunner) throw StateError("Shadow-read session is no longer current.");
    ApiClient* client = api.api;
    const std::string deviceId = api.deviceId;
    const std::string deviceKey = api.deviceKey;
    // The lambda is no coroutine itself: it copies its captures into requestWithToken's
    // parameters, so a suspended request does not need the lambda alive.
    std::function<QCoro::Task<Json>(std::string)> request = [client, path, deviceId,
                                                             deviceKey](std::string accessToken) {
        return requestWithToken(client, path, deviceId, deviceKey, std::move(accessToken));
    };
    co_return co_await api.tokenRunner(std::move(request));
}

}  // namespace

QCoro::Task<Json> requestClientShadowDocument(ApiClient* api, std::string path, std::string accessToken,
                                              std::string deviceId, std::string deviceKey) {
    ApiRequestOptions options;
    options.accessToken = requireNonEmptyText(accessToken, "accessToken");
    options.deviceId = requireNonEmptyText(deviceId, "deviceId");
    options.deviceKey = requireNonEmptyText(deviceKey, "deviceKey");
    options.attempts = 1;
    options.timeout = kClientShadowRequestTimeout;
    options.expectedStatus = 200;
    Json answer = co_await api->requestApiJson("GET", std::move(path), std::move(options));
    co_return answerValue(std::move(answer));
}

QCoro::Task<ClientShadowReadBootstrap> fetchClientShadowBootstrap(ClientShadowReadApi api) {
    const Json answer = co_await runWithToken(std::move(api), kClientShadowBootstrapPath);
    co_return readClientShadowBootstrap(answer);
}

QCoro::Task<ClientShadowReadModel> fetchClientShadowReadModel(ClientShadowReadApi api, std::string clientId) {
    // The id becomes part of the path, so it is checked first and a bad one sends no request.
    const std::string id = toLowerText(trimText(clientId));
    if (!isLowercaseUuidText(id)) throw ArgumentError("clientId: invalid UUID");
    const Json answer = co_await runWithToken(std::move(api), kClientShadowReadModelPath + id);
    co_return parseShadowReadModel(answer, readClientShadowReadModel);
}

}  // namespace nurv
