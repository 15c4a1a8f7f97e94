#pragma once
// Server calls with the signed-in user's access token: the call runs with
// the stored token and, after a 401, once more with a token from the one
// shared refresh. Also the shell's single-flight token request.

#include "core/async/in_flight_join.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "session/records/session_texts.h"
#include "session/signin/sync_device_registrar.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

// True for an ApiHttpError with status 401.
bool isUnauthorizedFailure(const std::exception_ptr& failure);

// Runs `call` with the stored access token; after a 401 it joins or starts
// one refresh (unless another caller already replaced the token) and runs
// the call once more with the new token.
template <typename T>
QCoro::Task<T> callWithSessionToken(SyncDeviceRegistrar* registrar, std::function<QCoro::Task<T>(std::string)> call) {
    AuthSessionStore& store = registrar->store();
    const std::optional<AuthSession> first = co_await store.loadAuthSession();
    const std::string token = first ? trimText(first->tokens.accessToken) : std::string();
    if (!first || token.empty() || !first->user.active) throw StateError(kNoActiveSessionText);

    std::exception_ptr failure;
    try {
        co_return co_await call(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isUnauthorizedFailure(failure)) std::rethrow_exception(failure);

    const std::optional<AuthSession> second = co_await store.loadAuthSession();
    if (!isSameLoginSession(*first, second)) throw StateError(kRegistrationSessionChangedRetryText);
    if (trimText(second->tokens.accessToken) == token) co_await registrar->sharedSessionRefresh();

    const std::optional<AuthSession> third = co_await store.loadAuthSession();
    const std::string renewed = third ? trimText(third->tokens.accessToken) : std::string();
    if (isSameLoginSession(*first, third) && !renewed.empty() && third->user.active) co_return co_await call(renewed);
    throw StateError(kSessionExpiredText);
}

// The token request that screens and services use before a server call:
// callers that ask while one is pending share it.
class SharedAccessTokenRequest {
public:
    explicit SharedAccessTokenRequest(SyncDeviceRegistrar& registrar) : registrar_(&registrar) {}

    QCoro::Task<std::string> sharedAccessTokenRequest();
    bool pending() const { return join_.inFlight(); }

private:
    SyncDeviceRegistrar* registrar_;
    InFlightJoin<std::string> join_;
};

}  // namespace nurv
