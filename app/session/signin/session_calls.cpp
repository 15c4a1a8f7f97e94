// The token refresh of the registrar and the shell's shared token request.

#include "session/signin/session_calls.h"

#include "core/async/async_time.h"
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
    // The server spends the refresh token on the first request it reads: the
    // request is sent once and its answer awaited however slow the server
    // is, since a second request with the same token, or an answer given up
    // on, would leave the session with a spent token.
    options.attempts = 1;
    options.timeout = kRefreshAnswerWait;
    const Json answer = co_await api->requestApiJson("POST", "/api/auth/refresh", std::move(options));
    co_return readAuthTokenSet(answer);
}

namespace {

// A 401 or 403: the server refuses the user, not the connection.
bool isRefusalOfTheUser(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        return error.status() == 401 || error.status() == 403;
    } catch (...) {
    }
    return false;
}

// The stored session is still the one whose refresh token was sent.
bool stillTheRefreshedSession(const AuthSession& refreshed, const std::optional<AuthSession>& stored) {
    return isSameLoginSession(refreshed, stored) && stored->tokens.refreshToken == refreshed.tokens.refreshToken;
}

}  // namespace

QCoro::Task<std::optional<ServerLoginResult>> SyncDeviceRegistrar::refreshServerSession() {
    const std::int64_t generation = store_->identityGeneration();
    if (store_->identityWritesInFlight() != 0) co_return std::nullopt;
    const std::optional<AuthSession> session = co_await store_->loadAuthSession();
    if (store_->identityGeneration() != generation || store_->identityWritesInFlight() != 0 || !session ||
        isBlank(session->tokens.refreshToken))
        co_return std::nullopt;
    AuthTokenSet tokens;
    std::exception_ptr refreshFailure;
    try {
        tokens = co_await refreshAccessTokens(api_, session->tokens.refreshToken);
    } catch (...) {
        refreshFailure = std::current_exception();
    }
    if (refreshFailure) {
        // A refusal of a token this client has rotated meanwhile is no
        // refusal of the session: the stored tokens are the newer ones.
        if (isRefusalOfTheUser(refreshFailure)) {
            const std::optional<AuthSession> now = co_await store_->loadAuthSession();
            if (isSameLoginSession(*session, now) && now->tokens.refreshToken != session->tokens.refreshToken)
                co_return std::nullopt;
        }
        std::rethrow_exception(refreshFailure);
    }
    // The server has spent the old refresh token: the rotated tokens are
    // dropped only when the stored session is no longer the one refreshed
    // (a sign-out or another sign-in), not for any other identity write
    // such as a device registration.
    if (!stillTheRefreshedSession(*session, co_await store_->loadAuthSession())) co_return std::nullopt;
    std::optional<SessionUser> fetched;
    std::exception_ptr userFailure;
    try {
        fetched = co_await fetchCurrentUser(api_, tokens.accessToken);
    } catch (...) {
        userFailure = std::current_exception();
    }
    if (userFailure) {
        // The user could not be read (the connection dropped, a time-out):
        // the rotated tokens are all the session has now, so they are kept
        // with the stored user. A refusal of the new token keeps nothing.
        if (!isRefusalOfTheUser(userFailure) && stillTheRefreshedSession(*session, co_await store_->loadAuthSession()))
            co_await store_->storeRefreshedSession(*session, tokens, session->user);
        std::rethrow_exception(userFailure);
    }
    const SessionUser user = *fetched;
    if (!stillTheRefreshedSession(*session, co_await store_->loadAuthSession())) co_return std::nullopt;

    // The store checks once more, inside its write chain, that the session
    // and its refresh token are unchanged.
    if (!co_await store_->storeRefreshedSession(*session, tokens, user))
        throw StateError(kRegistrationSessionChangedRetryText);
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
        // A slow refresh goes on for the callers that come later; this one
        // waits the usual request time and then takes the stored token.
        refreshed = co_await withDeadline(clock_, kRefreshCallerWait, sharedSessionRefresh(),
                                          "The token refresh is still waiting for the server.");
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
