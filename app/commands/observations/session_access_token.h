#pragma once
// Server calls of the cash observation uploads with the signed-in session's
// access token: the call runs with the current token and, after an HTTP
// 401, once more with a token from one refresh.

#include "core/base/errors.h"
#include "session/records/session_texts.h"
#include "session/signin/session_calls.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

// The session behind the uploads: its current access token and one refresh
// of it; none when there is no active session or the refresh was refused.
class SessionAccessTokenSource {
public:
    virtual ~SessionAccessTokenSource() = default;
    virtual QCoro::Task<std::optional<std::string>> currentAccessToken() = 0;
    virtual QCoro::Task<std::optional<std::string>> refreshAccessToken() = 0;
};

// Runs `action` with the current token; after a 401 refreshes once and runs
// it once more. Without an active session StateError "Нет активной сессии";
// a refused refresh StateError "Сессия истекла. Войдите в приложение
// повторно.". The second answer, a 401 too, reaches the caller.
template <typename T>
QCoro::Task<T> withSessionAccessToken(std::shared_ptr<SessionAccessTokenSource> session,
                                      std::function<QCoro::Task<T>(std::string)> action) {
    if (!session) throw StateError(kNoActiveSessionText);
    const std::optional<std::string> token = co_await session->currentAccessToken();
    if (!token || token->empty()) throw StateError(kNoActiveSessionText);
    std::exception_ptr failure;
    try {
        co_return co_await action(*token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isUnauthorizedFailure(failure)) std::rethrow_exception(failure);
    const std::optional<std::string> renewed = co_await session->refreshAccessToken();
    if (!renewed || renewed->empty()) throw StateError(kSessionExpiredText);
    co_return co_await action(*renewed);
}

}  // namespace nurv
