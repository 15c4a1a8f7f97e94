#include "session/signin/password_change.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "session/records/device_session.h"
#include "session/store/offline_password_verifier.h"

#include <chrono>
#include <map>

namespace nurv {

namespace {

const char* const kNoConnectionText = "Пароль не изменён: нет связи с сервером. Попробуйте ещё раз.";

std::optional<std::string> refusalCode(const std::string& body) {
    const std::optional<Json> decoded = tryParseJson(body);
    if (!decoded) return std::nullopt;
    const Json* detail = findMember(*decoded, "detail");
    if (detail == nullptr || !detail->is_object()) return std::nullopt;
    return memberText(*detail, "code");
}

}  // namespace

std::optional<std::string> validatePasswordChange(std::string_view current, std::string_view next,
                                                  std::string_view repeat) {
    if (current.empty()) return "Введите текущий пароль.";
    if (codePointCount(next) < kMinimumPasswordLength) return "Новый пароль — не короче 10 символов.";
    if (trimText(next) != next) return "Новый пароль не должен начинаться или заканчиваться пробелом.";
    if (next == current) return "Новый пароль совпадает с текущим.";
    if (next != repeat) return "Повтор не совпадает с новым паролем.";
    return std::nullopt;
}

std::string describePasswordChangeFailure(const std::exception_ptr& failure) {
    static const std::map<std::string, std::string> texts = {
        {"current_password_invalid", "Текущий пароль указан неверно."},
        {"new_password_length", "Новый пароль — не короче 10 символов."},
        {"new_password_spaces", "Новый пароль не должен начинаться или заканчиваться пробелом."},
        {"new_password_unchanged", "Новый пароль совпадает с текущим."},
        {"new_password_is_login", "Пароль не должен совпадать с логином."},
        {"login_locked",
         "Слишком много неверных паролей подряд: смена пароля временно заблокирована. Попробуйте позже."},
        {"device_of_another_user", "Это устройство закреплено за другим пользователем. Войдите заново."},
    };
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        if (const auto code = refusalCode(error.body())) {
            if (const auto found = texts.find(*code); found != texts.end()) return found->second;
        }
        if (error.status() == 404) return "Сервер ещё не поддерживает смену пароля.";
        return kNoConnectionText;
    } catch (...) {
    }
    return kNoConnectionText;
}

QCoro::Task<Json> requestPasswordChange(ApiClient* api, std::string accessToken, std::string deviceId,
                                        std::string deviceKey, std::string current, std::string next) {
    ApiRequestOptions options;
    options.body = Json{{"current_password", std::move(current)}, {"new_password", std::move(next)}};
    options.accessToken = std::move(accessToken);
    options.deviceId = std::move(deviceId);
    options.deviceKey = std::move(deviceKey);
    options.timeout = std::chrono::seconds(15);
    options.attempts = 1;
    QCoro::Task<Json> request = api->requestApiJson("POST", kChangePasswordPath, std::move(options));
    co_return co_await std::move(request);
}

std::optional<AuthTokenSet> passwordChangeTokens(const Json& answer) {
    const auto access = memberText(answer, "access_token");
    const auto refresh = memberText(answer, "refresh_token");
    if (!access || !refresh || isBlank(*access) || isBlank(*refresh)) return std::nullopt;
    return readAuthTokenSet(answer);
}

QCoro::Task<std::optional<AuthTokenSet>> changePassword(ApiClient* api, std::string accessToken, std::string deviceId,
                                                        std::string deviceKey, std::string current, std::string next) {
    QCoro::Task<Json> request = requestPasswordChange(api, std::move(accessToken), std::move(deviceId),
                                                      std::move(deviceKey), std::move(current), std::move(next));
    const Json answer = co_await std::move(request);
    co_return passwordChangeTokens(answer);
}

QCoro::Task<void> changePasswordOfSession(AuthSessionStore* store, ApiClient* api,
                                          SessionTokenCall callWithSessionToken, std::string current,
                                          std::string next) {
    const std::optional<AuthSession> session = co_await store->loadAuthSession();
    const std::optional<DeviceSession> device = store->loadDeviceSession();
    if (!session || !session->user.active) throw StateError("Нет активной сессии");
    if (!device || !deviceSessionOwnedBy(*device, session->user))
        throw StateError("Устройство ещё не зарегистрировано.");

    const std::string deviceId = device->deviceId;
    const std::string deviceKey = device->deviceKey;
    // Built anew for each token, so the retry after a refresh sends again.
    std::function<QCoro::Task<Json>(std::string)> request = [api, deviceId, deviceKey, current,
                                                             next](std::string token) {
        return requestPasswordChange(api, std::move(token), deviceId, deviceKey, current, next);
    };
    QCoro::Task<Json> call = callWithSessionToken(std::move(request));
    const Json answer = co_await std::move(call);
    const std::optional<AuthTokenSet> tokens = passwordChangeTokens(answer);

    const std::optional<AuthSession> latest = co_await store->loadAuthSession();
    if (!latest || latest->user.id != session->user.id) co_return;
    std::string verifier = offlinePasswordVerifier(latest->user.login, next);
    QCoro::Task<void> save = store->saveAuthSession(std::move(verifier), tokens.value_or(latest->tokens), latest->user,
                                                    effectiveLoginSessionId(*latest));
    co_await std::move(save);
}

}  // namespace nurv
