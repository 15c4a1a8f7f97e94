/*
 * Sends one request to a partner route on behalf of the signed-in user. requestPartnerRouteJson
 * checks route, login and device before sending, packs the request into a PreparedCall and hands
 * withSessionToken a callback that runs sendWithToken. The user's id is compared before and after,
 * so an answer does not reach a different account.
 */
#include "rentals/operations/contracts/partner_route_request.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/contracts/rental_contract_client.h"

#include <QUrlQuery>

#include <chrono>
#include <utility>

namespace nurv {

namespace {

// Shared by pointer, so the request outlives the lambda and can be sent again with another token.
struct PreparedCall {
    ApiClient* api;
    std::string method;
    std::string path;
    std::optional<QueryParameters> query;
    std::optional<Json> body;
    std::optional<PartnerRouteDevice> device;
};

QCoro::Task<Json> sendWithToken(std::shared_ptr<PreparedCall> call, std::string token) {
    ApiRequestOptions options;
    // Copied and not moved, because a second run after token renewal needs the body and query
    // again.
    options.body = call->body;
    options.query = call->query;
    options.accessToken = std::move(token);
    if (call->device) {
        options.deviceId = call->device->deviceId;
        options.deviceKey = call->device->deviceKey;
    }
    // One attempt per run keeps a request that may change data from being repeated here.
    options.attempts = 1;
    options.timeout = std::chrono::seconds(6);
    Json answer = co_await call->api->requestApiJson(call->method, call->path, std::move(options));
    co_return answer;
}

}  // namespace

QCoro::Task<Json> requestPartnerRouteJson(const PartnerRouteContext* context, std::string method, std::string path,
                                          std::optional<Json> body) {
    const std::string route = requirePartnerRoute(path);
    const std::string actor = context->currentActorId ? trimText(context->currentActorId()) : std::string();
    const std::optional<LoginRecord> login = context->loginRecord ? context->loginRecord() : std::nullopt;
    if (actor.empty() || !login) throw StateError("Для работы с партнёрами нужен вход.");

    auto call = std::make_shared<PreparedCall>();
    call->api = context->api;
    call->method = std::move(method);
    call->body = std::move(body);
    const std::size_t mark = route.find('?');
    // "/a?x=1" becomes path "/a" with query x=1; without a question mark, substr takes the whole
    // route and query stays empty.
    call->path = route.substr(0, mark);
    if (mark != std::string::npos) {
        QueryParameters query;
        const QUrlQuery parsed(toQString(route.substr(mark + 1)));
        for (const auto& [key, value] : parsed.queryItems(QUrl::FullyDecoded)) {
            query.emplace_back(toStdString(key), toStdString(value));
        }
        call->query = std::move(query);
    }
    // A partner's login goes without device credentials; other roles need both id and key to be
    // non-blank.
    if (toLowerText(trimText(login->role)) != "partner") {
        call->device = context->deviceSession ? context->deviceSession() : std::nullopt;
        if (!call->device || trimText(call->device->deviceId).empty() || trimText(call->device->deviceKey).empty()) {
            throw StateError("Устройство ещё не зарегистрировано.");
        }
    }
    const std::function<QCoro::Task<Json>(std::string)> send = [call](std::string token) {
        return sendWithToken(call, std::move(token));
    };
    Json answer = co_await context->withSessionToken(send);
    // The account may have changed during the wait. The request has been sent by then, so just the
    // answer is withheld.
    const std::string after = context->currentActorId ? trimText(context->currentActorId()) : std::string();
    if (after != actor) throw StateError("Учётная запись изменилась.");
    co_return answer;
}

}  // namespace nurv
