/*
 * Sends the rental documents requests behind two checks: mode and role before a session token is
 * asked for, account and device once the token has arrived. Control runs from
 * requestRentalDocuments through callWithSessionToken to sendWithToken and then
 * sendRentalDocumentsRequest. The registrar is a plain pointer, so it must outlive the awaited
 * request.
 */
#include "rentals/tariffs/documents/rental_documents_request.h"

#include "core/base/errors.h"
#include "core/net/api_client.h"
#include "session/records/role_words.h"
#include "session/signin/session_calls.h"
#include "session/signin/sync_device_registrar.h"

#include <chrono>
#include <utility>

namespace nurv {

namespace {

QCoro::Task<Json> sendWithToken(RentalDocumentsRequestInputs inputs, std::string method, std::optional<Json> body,
                                std::string actor, std::string token) {
    // Account and device are read after the token wait, not before it; a sign-in change during the
    // wait could otherwise send one user's request under another's session.
    const std::optional<std::string> actorNow = inputs.actorUserId ? inputs.actorUserId() : std::nullopt;
    const std::optional<DeviceSession> device = inputs.registrar->store().loadDeviceSession();
    if (!actorNow || *actorNow != actor || !device || device->deviceId.empty() || device->deviceKey.empty())
        throw StateError(kRentalDocumentsAccountChangedText);
    co_return co_await sendRentalDocumentsRequest(inputs.registrar->api(), std::move(method), std::move(token),
                                                  std::move(body), device->deviceId, device->deviceKey);
}

}  // namespace

QCoro::Task<Json> sendRentalDocumentsRequest(ApiClient& api, std::string method, std::string token,
                                             std::optional<Json> body, std::string deviceId, std::string deviceKey) {
    if (method != "GET" && method != "PUT") throw ArgumentError(kUnsupportedRentalDocumentRouteText);
    ApiRequestOptions options;
    // A body passed with GET is dropped.
    if (method == "PUT") options.body = std::move(body);
    options.accessToken = std::move(token);
    options.deviceId = std::move(deviceId);
    options.deviceKey = std::move(deviceKey);
    // A PUT gets a single attempt, so a publish whose answer was lost is not repeated from here.
    // The method is compared before the call below moves it away.
    options.attempts = method == "GET" ? 2 : 1;
    options.timeout = std::chrono::seconds(30);
    co_return co_await api.requestApiJson(std::move(method), kRentalDocumentsPath, std::move(options));
}

QCoro::Task<Json> requestRentalDocuments(RentalDocumentsRequestInputs inputs, std::string method,
                                         std::optional<Json> body) {
    const std::optional<std::string> actor = inputs.actorUserId ? inputs.actorUserId() : std::nullopt;
    const std::optional<std::string> role = inputs.signedInRole ? inputs.signedInRole() : std::nullopt;
    const bool next = inputs.nextMode && inputs.nextMode();
    const std::string code = role ? lowerTrimmedRole(*role) : std::string();
    if (!next || !actor || actor->empty() || isPartnerRole(code) || !isSuperAdminRole(code) ||
        inputs.registrar == nullptr)
        throw StateError(kRentalDocumentsNeedSuperAdminText);
    const std::string remembered = *actor;
    // The callable may run again with a refreshed token, so it copies the body instead of moving
    // it out. It is not a coroutine itself: it returns sendWithToken's task, whose by-value
    // parameters do not depend on these captures.
    std::function<QCoro::Task<Json>(std::string)> call = [inputs, method, body,
                                                          remembered](std::string token) -> QCoro::Task<Json> {
        return sendWithToken(inputs, method, body, remembered, std::move(token));
    };
    co_return co_await callWithSessionToken<Json>(inputs.registrar, std::move(call));
}

}  // namespace nurv
