// The token refresh of the registrar and the shell's shared token request.

#include "session/signin/session_calls.h"

#include "core/base/errors.h"
#include "core/base/text.h"

namespace nurv {

bool isUnauthorizedFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        return error.status() == 401;
    } catch (...) {
    }
    return false;
}

QCoro::Task<AuthTokenSet> refreshAccessTokens(ApiClient* api, std::string refreshToken) {
    ApiRequestOptions options;
    options.body = Json{{"refresh_token", refreshToken}};
    const Json answer = co_await api->requestApiJson("POST", "/api/auth/refresh", std::move(options));
    co_return readAuthTokenSet(answer);
}

QCoro::Task<std::optional<ServerLoginResult>> SyncDeviceRegistrar::refreshServerSession() {
    const std::int64_t generation = store_->identityGeneration();
    if (store_->identityWritesInFlight() != 0) co_return std::nullopt;
    auto unchanged = [this, generation] {
        return store_->identityGeneration() == generation && store_->identityWritesInFlight() == 0;
    };

    const std::optional<AuthSession> session = co_await store_->loadAuthSession();
    if (!unchanged() || !session || isBlank(session->tokens.refreshToken)) co_return std::nullopt;
    const AuthTokenSet tokens = co_await refreshAccessTokens(api_, session->tokens.refreshToken);
    if (!unchanged()) co_return std::nullopt;
    const SessionUser user = co_await fetchCurrentUser(api_, tokens.accessToken);
    if (!unchanged()) co_return std::nullopt;

    // Storing a user of another identity moves the generation at once; that
    // move is the store's own and must not cancel this refresh.
    QCoro::Task<bool> storing = store_->storeRefreshedSession(*session, tokens, user);
    const std::int64_t afterStart = store_->identityGeneration();
    const bool stored = co_await std::move(storing);
    if (store_->identityGeneration() != afterStart || store_->identityWritesInFlight() != 0) co_return std::nullopt;
    if (!stored) throw StateError(kRegistrationSessionChangedRetryText);
    co_return ServerLoginResult{user, tokens, true};
}

QCoro::Task<std::optional<ServerLoginResult>> SyncDeviceRegistrar::sharedSessionRefresh() {
    auto start = [this]() { return refreshServerSession(); };
    co_return co_await refresh_.run(start);
}

QCoro::Task<std::string> SyncDeviceRegistrar::getValidAccessToken() {
    std::optional<ServerLoginResult> refreshed;
    std::exception_ptr failure;
    try {
        refreshed = co_await sharedSessionRefresh();
    } catch (...) {
        failure = std::current_exception();
    }
    if (refreshed && refreshed->user.active && !isBlank(refreshed->tokens.accessToken)) {
        co_return trimText(refreshed->tokens.accessToken);
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ApiHttpError& error) {
            if (error.status() == 401 || error.status() == 403) throw StateError(kSessionExpiredText);
        } catch (...) {
            // Unreachable server, time-outs, other answers: the stored token.
        }
    }
    const std::optional<AuthSession> stored = co_await store_->loadAuthSession();
    if (stored && stored->user.active && !isBlank(stored->tokens.accessToken)) {
        co_return trimText(stored->tokens.accessToken);
    }
    throw StateError(kSessionExpiredText);
}

QCoro::Task<std::string> SharedAccessTokenRequest::sharedAccessTokenRequest() {
    SyncDeviceRegistrar* registrar = registrar_;
    auto start = [registrar]() { return registrar->getValidAccessToken(); };
    co_return co_await join_.run(start);
}

}  // namespace nurv
