// Server and offline login of the next backend.

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/net/api_error_mapping.h"
#include "session/records/session_texts.h"
#include "session/signin/sync_device_registrar.h"
#include "session/store/offline_password_verifier.h"

#include <cmath>
#include <optional>
#include <utility>

namespace nurv {

namespace {

using namespace std::chrono_literals;

constexpr const char* kUserDisabledText = "Пользователь отключен";
constexpr const char* kOrganizationSuspendedText = "Работа организации приостановлена. Обратитесь в поддержку NURV.";
constexpr const char* kOfflineLoginNotFoundText = "Next API недоступен, локальный вход не найден: ";
constexpr const char* kPartnerNeedsServerText = "Для входа в кабинет партнёра требуется подключение к серверу.";

// What the login needs to know of a failure.
struct LoginFailure {
    bool http = false;
    int status = 0;
    std::string body;
    // A refusal's text form, which the sign-in's person mapper reads (the
    // log keeps it whole).
    std::string refusal;
    // Any other failure's own text: the cause an offline login that found
    // no local login carries for the log (the person reads a fixed sentence).
    std::string cause;
};

LoginFailure describe(const std::exception_ptr& failure) {
    LoginFailure described;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        described.http = true;
        described.status = error.status();
        described.body = error.body();
        // what-for-code: the sign-in's person mapper tells it in Russian; the log keeps it
        described.refusal = error.what();
    } catch (const std::exception& error) {
        // what-for-log: the sign-in logs the cause and shows a fixed sentence
        described.cause = error.what();
    } catch (...) {
        described.cause = personErrorText(std::current_exception());
    }
    return described;
}

// Coroutine: takes everything by value.
QCoro::Task<void> awaitBeforeWrites(SyncDeviceRegistrar::BeforeLoginWrites beforeWrites) {
    if (beforeWrites) co_await beforeWrites();
}

}  // namespace

QCoro::Task<AuthTokenSet> requestLoginTokens(ApiClient* api, std::string login, std::string password) {
    ApiRequestOptions options;
    options.body = Json{{"login", login}, {"password", password}};
    options.timeout = 5s;
    options.attempts = 1;
    const Json answer = co_await api->requestApiJson("POST", "/api/auth/login", std::move(options));
    co_return readAuthTokenSet(answer);
}

QCoro::Task<SessionUser> fetchCurrentUser(ApiClient* api, std::string accessToken) {
    ApiRequestOptions options;
    options.accessToken = accessToken;
    options.timeout = 5s;
    options.attempts = 1;
    const Json answer = co_await api->requestApiJson("GET", "/api/auth/me", std::move(options));
    co_return readSessionUser(answer);
}

std::string loginLockoutMessage(const std::string& body) {
    long long minutes = 0;
    if (std::optional<Json> decoded = tryParseJson(body)) {
        const Json* detail = decoded->is_object() ? findMember(*decoded, "detail") : nullptr;
        const Json* seconds =
            detail != nullptr && detail->is_object() ? findMember(*detail, "retry_after_seconds") : nullptr;
        if (seconds != nullptr && seconds->is_number()) {
            const double value = seconds->get<double>();
            // A wait beyond the integer range is no wait a person can read (and its cast is undefined).
            const double rounded = std::ceil(value / 60.0);
            if (value > 0 && rounded < 9223372036854775808.0) minutes = static_cast<long long>(rounded);
        }
    }
    std::string text = "Слишком много неверных паролей подряд: вход под этим логином временно заблокирован. ";
    if (minutes < 1) return text + "Попробуйте позже.";
    return text + "Попробуйте через " + std::to_string(minutes) + " мин.";
}

QCoro::Task<ServerLoginResult> SyncDeviceRegistrar::loginWithServer(std::string login, std::string password,
                                                                    BeforeLoginWrites beforeWrites) {
    const std::string trimmedLogin = trimText(login);
    const std::string trimmedPassword = trimText(password);
    if (trimmedLogin.empty() || trimmedPassword.empty()) throw StateError(kEnterLoginAndPasswordText);

    bool credentialsAccepted = false;
    std::optional<ServerLoginResult> signedIn;
    std::exception_ptr failure;
    try {
        const AuthTokenSet tokens = co_await requestLoginTokens(api_, trimmedLogin, trimmedPassword);
        credentialsAccepted = true;
        const SessionUser user = co_await fetchCurrentUser(api_, tokens.accessToken);
        if (!user.active) throw StateError(kUserDisabledText);
        signedIn = ServerLoginResult{user, tokens, true};
    } catch (...) {
        failure = std::current_exception();
    }
    if (signedIn) {
        co_await awaitBeforeWrites(beforeWrites);
        try {
            const std::string verifier = offlinePasswordVerifier(trimmedLogin, trimmedPassword);
            co_await store_->saveAuthSession(verifier, signedIn->tokens, signedIn->user);
            co_return std::move(*signedIn);
        } catch (...) {
            failure = std::current_exception();
        }
    }

    const LoginFailure described = describe(failure);
    if (described.http && described.status == 401) {
        // The server refused this password: an offline verifier kept for the
        // login would still open this computer with it.
        if (!credentialsAccepted) {
            co_await awaitBeforeWrites(beforeWrites);
            co_await store_->forgetOfflinePasswordForLogin(trimmedLogin);
        }
        throw StateError(kWrongLoginOrPasswordText);
    }
    if (described.http && described.status == 429) throw StateError(loginLockoutMessage(described.body));
    if (described.http && described.status == 403 &&
        described.body.find("\"organization_suspended\"") != std::string::npos) {
        throw StateError(kOrganizationSuspendedText);
    }
    if (isTransientNetworkError(failure)) {
        // A transient refusal (a 503) carries its text as a refusal.
        std::string cause = described.http ? described.refusal : described.cause;
        co_return co_await loginOffline(trimmedLogin, trimmedPassword, std::move(cause), std::move(beforeWrites));
    }
    if (described.http) {
        throw StateError("Сервер отклонил вход (код " + std::to_string(described.status) +
                         "). Офлайн-вход не использован: " + described.refusal);
    }
    // The local store could not keep the session (read-only, full, locked,
    // damaged): that failure goes on as it is and is told by its kind.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            if (localFaultText(error)) throw;
        } catch (...) {
        }
    }
    throw StateError("Безопасный вход не выполнен. Офлайн-вход не использован: " + personErrorText(failure));
}

QCoro::Task<ServerLoginResult> SyncDeviceRegistrar::loginOffline(std::string login, std::string password,
                                                                 std::string errorText,
                                                                 BeforeLoginWrites beforeWrites) {
    const std::optional<AuthSession> cached = co_await store_->findCachedSessionForLogin(login);
    if (!cached) throw StateError(kOfflineLoginNotFoundText + errorText);
    if (normalizedKey(cached->user.role) == "partner") throw StateError(kPartnerNeedsServerText);
    const std::string verifier = trimText(cached->passwordVerifier);
    if (!verifyOfflinePassword(verifier, login, password)) throw StateError(kWrongLoginOrPasswordText);
    co_await awaitBeforeWrites(beforeWrites);
    co_await store_->saveAuthSession(verifier, cached->tokens, cached->user);
    co_return ServerLoginResult{cached->user, cached->tokens, false};
}

}  // namespace nurv
