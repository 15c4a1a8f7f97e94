#pragma once
// A signed-in user of the next backend changes their own password: the
// checks made before anything is sent, the server request, the texts of a
// failure, and the session operation that stores the new tokens and remakes
// the offline password verifier.

#include "core/base/json.h"
#include "core/net/api_client.h"
#include "session/records/auth_session.h"
#include "session/store/auth_session_store.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr const char* kChangePasswordPath = "/api/auth/change-password";
inline constexpr std::size_t kMinimumPasswordLength = 10;

// The first problem of the three texts as typed, or none.
std::optional<std::string> validatePasswordChange(std::string_view current, std::string_view next,
                                                  std::string_view repeat);

// The text a person sees for a failed change: the server's refusal code
// when it is an HTTP answer, else the no-connection text.
std::string describePasswordChangeFailure(const std::exception_ptr& failure);

// The request: POST with the bearer token and the device's headers, 15 s, one
// attempt. Gives the server's answer as it is.
QCoro::Task<Json> requestPasswordChange(ApiClient* api, std::string accessToken, std::string deviceId,
                                        std::string deviceKey, std::string current, std::string next);
// The new token pair of an answer, when both tokens are non-empty after
// trimming.
std::optional<AuthTokenSet> passwordChangeTokens(const Json& answer);
QCoro::Task<std::optional<AuthTokenSet>> changePassword(ApiClient* api, std::string accessToken, std::string deviceId,
                                                        std::string deviceKey, std::string current, std::string next);

// A server call with the stored access token: runs the call with the token,
// and after a 401 refreshes the token once and runs it again.
using SessionTokenCall = std::function<QCoro::Task<Json>(std::function<QCoro::Task<Json>(std::string accessToken)>)>;

// Changes the password of the stored session's user with this device's
// credentials; on success stores the new tokens (the old ones when the
// server sent none) and a verifier of the new password, keeping the login
// session id. Nothing is stored when the session changed to another user
// meanwhile; a failure leaves session and verifier untouched.
QCoro::Task<void> changePasswordOfSession(AuthSessionStore* store, ApiClient* api,
                                          SessionTokenCall callWithSessionToken, std::string current, std::string next);

}  // namespace nurv
