/*
 * Checks the password change from the input rules to the stored session. The first tests cover the
 * plain functions: validation, the choice of error text and the reading of tokens from the answer.
 * The fixture then runs whole changes against a fake server: the stored session gives the access
 * token, the device record gives the device headers, and a successful answer replaces the tokens
 * and the offline verifier. A change needs an active session and a device of the same user before
 * anything is sent, and the result is stored only if that user is still signed in.
 */
#include "session/signin/password_change.h"
#include "session/records/login_record.h"
#include "session/signin/password_change_dialog.h"
#include "session/store/offline_password_verifier.h"

#include "core/base/errors.h"
#include "core/errors/errors_http.h"

#include "session_store_fixture.h"
#include "support/fake_http_server.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::FakeResponse;
using testing::runTask;

const char* const kNoConnection = "Пароль не изменён: нет связи с сервером. Попробуйте ещё раз.";

TEST(ValidatePasswordChange, FirstProblemWins) {
    // The rows follow the order of the checks: current password present, length, blanks at the
    // ends, difference from the current one, repeat. Length is counted in characters and not in
    // bytes: "пароль123" is refused with 9 characters although it takes 15 bytes in UTF-8, and
    // "пароль1234" passes with 10. The current password is taken as typed, so " " is not empty and
    // " 1234567890" differs from "1234567890".
    struct Case {
        const char* current;
        const char* next;
        const char* repeat;
        std::optional<std::string> problem;
    } const cases[] = {
        {"", "", "", "Введите текущий пароль."},
        {"old", "123456789", "123456789", "Новый пароль — не короче 10 символов."},
        {"old", "пароль123", "пароль123", "Новый пароль — не короче 10 символов."},
        {"old", "1234567890", "1234567890", std::nullopt},
        {"old", "пароль1234", "пароль1234", std::nullopt},
        {"old", "1234567890 ", "1234567890 ", "Новый пароль не должен начинаться или заканчиваться пробелом."},
        {"old", "\t1234567890", "\t1234567890", "Новый пароль не должен начинаться или заканчиваться пробелом."},
        {"1234567890", "1234567890", "1234567890", "Новый пароль совпадает с текущим."},
        {" 1234567890", "1234567890", "1234567890", std::nullopt},
        {"old", "1234567890", "1234567890 ", "Повтор не совпадает с новым паролем."},
        {" ", "1234567890", "", "Повтор не совпадает с новым паролем."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validatePasswordChange(c.current, c.next, c.repeat), c.problem)
            << "[" << c.current << "] [" << c.next << "] [" << c.repeat << "]";
}

std::exception_ptr httpError(int status, const std::string& body) {
    return std::make_exception_ptr(ApiHttpError(status, body));
}

TEST(PasswordChangeErrorText, ByRefusalCodeThenStatus) {
    // Builds the refusal body {"detail":{"code":...}}; the status is 400 unless a row needs
    // another.
    const auto coded = [](const std::string& code, int status = 400) {
        return httpError(status, Json{{"detail", {{"code", code}}}}.dump());
    };
    // A known code decides whatever the status is: current_password_invalid keeps its text even
    // with a 404. With an unknown code or none, a 404 means that the server lacks the function,
    // and the rest reads as a lost connection. A detail that is a plain string is not taken as a
    // code.
    struct Case {
        std::exception_ptr failure;
        std::string text;
    } const cases[] = {
        {coded("current_password_invalid"), "Текущий пароль указан неверно."},
        {coded("new_password_length", 422), "Новый пароль — не короче 10 символов."},
        {coded("new_password_spaces"), "Новый пароль не должен начинаться или заканчиваться пробелом."},
        {coded("new_password_unchanged"), "Новый пароль совпадает с текущим."},
        {coded("new_password_is_login"), "Пароль не должен совпадать с логином."},
        {coded("login_locked", 429),
         "Слишком много неверных паролей подряд: смена пароля временно заблокирована. Попробуйте позже."},
        {coded("device_of_another_user", 403), "Это устройство закреплено за другим пользователем. Войдите заново."},
        {coded("current_password_invalid", 404), "Текущий пароль указан неверно."},
        {coded("something_else", 404), "Сервер ещё не поддерживает смену пароля."},
        {httpError(404, "Not Found"), "Сервер ещё не поддерживает смену пароля."},
        {httpError(400, R"({"detail":"current_password_invalid"})"), kNoConnection},
        {coded("something_else", 500), kNoConnection},
        {std::make_exception_ptr(StateError("Устройство ещё не зарегистрировано.")), kNoConnection},
        {std::make_exception_ptr(HttpSocketError("connection refused")), kNoConnection},
    };
    for (const Case& c : cases) EXPECT_EQ(describePasswordChangeFailure(c.failure), c.text);
}

TEST(PasswordChangeTokens, BothTokensNeeded) {
    EXPECT_FALSE(passwordChangeTokens(Json::object()).has_value());
    // A token of blanks counts as missing, and one token without the other gives nothing.
    EXPECT_FALSE(passwordChangeTokens(Json{{"access_token", "a"}, {"refresh_token", "  "}}).has_value());
    EXPECT_FALSE(passwordChangeTokens(Json{{"access_token", "a"}}).has_value());
    const auto tokens = passwordChangeTokens(Json{{"access_token", "a2"}, {"refresh_token", "r2"}});
    ASSERT_TRUE(tokens.has_value());
    EXPECT_EQ(tokens->accessToken, "a2");
    EXPECT_EQ(tokens->refreshToken, "r2");
    // The answer names no token type, so "bearer" is filled in.
    EXPECT_EQ(tokens->tokenType, "bearer");
}

// The session call as the token service makes it: the stored token first,
// one refreshed token after a 401.
QCoro::Task<Json> callWithStoredToken(AuthSessionStore* store, std::function<QCoro::Task<Json>(std::string)> op,
                                      int* calls) {
    // Read at the time of the call, so the operation gets the token that is stored now; without a
    // session it gets an empty one.
    const std::optional<AuthSession> session = co_await store->loadAuthSession();
    ++*calls;
    Json answer;
    // C++ does not allow co_await inside a catch handler, so the handler only notes the 401 and
    // the second attempt is made after it.
    bool refused = false;
    try {
        QCoro::Task<Json> first = op(session ? session->tokens.accessToken : std::string());
        answer = co_await std::move(first);
    } catch (const ApiHttpError& error) {
        // Other statuses go straight to the caller without a second attempt.
        if (error.status() != 401) throw;
        refused = true;
    }
    if (refused) {
        // One repeat only: a second 401 is thrown to the caller.
        QCoro::Task<Json> again = op(std::string("access-refreshed"));
        answer = co_await std::move(again);
    }
    co_return answer;
}

// Sends with the stored token, then another user signs in before the answer
// is handed back.
QCoro::Task<Json> switchUserDuring(AuthSessionStore* store, std::function<QCoro::Task<Json>(std::string)> op) {
    // The order matters: the server has accepted the first user's new password before the session
    // changes hands, so the caller gets a good answer for a user who is no longer signed in.
    QCoro::Task<Json> request = op(std::string("access-1"));
    const Json answer = co_await std::move(request);
    SessionUser other;
    other.id = "u2";
    other.login = "Boris";
    other.role = "employee";
    const AuthTokenSet otherTokens{"access-other", "refresh-other", "bearer"};
    QCoro::Task<void> save =
        store->saveAuthSession(offlinePasswordVerifier("Boris", "boris-password"), otherTokens, other);
    co_await std::move(save);
    co_return answer;
}

// Adds a fake server, an API client for it and a count of session calls to the store fixture. Most
// tests call signIn() and registerDevice() first, as a change needs both.
class PasswordChangeTest : public testing::SessionStoreTest {
protected:
    void SetUp() override {
        SessionStoreTest::SetUp();
        BackendConfigSources sources;
        sources.build.baseUrl = server.baseUrl();
        sources.build.updateChannel = "stable";
        sources.workingFolder = "/nonexistent-nurv-config";
        api = std::make_unique<ApiClient>(BackendConfig(sources), installationId, clock);
    }
    static QCoro::Task<std::string> installationId() { co_return std::string("0a1b2c3d-install"); }

    // Counts the calls through sessionCalls, so a test can show that a change failed before it
    // asked for a token.
    SessionTokenCall sessionCall() {
        return [this](std::function<QCoro::Task<Json>(std::string)> op) {
            return callWithStoredToken(store.get(), std::move(op), &sessionCalls);
        };
    }
    void signIn(const std::string& id = "u1") {
        // The tag "1" gives the tokens access-1 and refresh-1, the old values the tests compare
        // with.
        save(offlinePasswordVerifier("Анна", "old-password"), tokens("1"), user(id, "Анна"), "login-session-1");
    }
    // The device belongs to one user: with another owner than the signed-in user it counts as not
    // registered.
    void registerDevice(const std::string& owner = "u1") {
        DeviceSession device;
        device.deviceId = "device-7";
        device.deviceKey = "device-key-7";
        device.pointId = "point-1";
        device.ownerUserId = owner;
        store->writeDeviceSession(device);
    }
    void change(const std::string& current = "old-password", const std::string& next = "new-password-1") {
        runTask(changePasswordOfSession(store.get(), api.get(), sessionCall(), current, next));
    }
    std::string failureOf(const std::string& current = "old-password") {
        try {
            change(current);
        } catch (const std::exception& error) {
            return error.what();
        }
        // Returned when nothing was thrown, so a missing failure shows up as a text that differs
        // from the expected one.
        return "no failure";
    }
    static FakeResponse newTokens() {
        return FakeResponse::json(200, {{"access_token", "access-2"}, {"refresh_token", "refresh-2"}});
    }

    // Declared before api, so the client is destroyed while the server still exists.
    testing::FakeHttpServer server{&clock};
    std::unique_ptr<ApiClient> api;
    int sessionCalls = 0;
};

TEST_F(PasswordChangeTest, RequestCarriesPasswordsTokenAndDeviceCredentials) {
    server.route("POST", kChangePasswordPath, newTokens());
    // Calls the request function directly, without a session, so every value in the request can be
    // traced to an argument.
    const auto tokens = runTask(changePassword(api.get(), "tok", "dev", "key", "old pass", "new pass 10"));
    ASSERT_TRUE(tokens.has_value());
    EXPECT_EQ(tokens->accessToken, "access-2");
    ASSERT_EQ(server.requestCount(), 1u);
    const testing::RecordedRequest& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/auth/change-password");
    // The spaces inside both passwords are sent as they are.
    EXPECT_EQ(request.json(), (Json{{"current_password", "old pass"}, {"new_password", "new pass 10"}}));
    EXPECT_EQ(request.header("authorization"), "Bearer tok");
    EXPECT_EQ(request.header("x-device-id"), "dev");
    EXPECT_EQ(request.header("x-device-key"), "key");
}

TEST_F(PasswordChangeTest, RequestIsSentOnceWithinFifteenSeconds) {
    // The server takes the request and never answers, so only the deadline can end the task.
    server.route("POST", kChangePasswordPath, FakeResponse::hang());
    testing::StartedTask<std::optional<AuthTokenSet>> task(changePassword(api.get(), "tok", "dev", "key", "a", "b"));
    // The clock is moved only when the request has reached the server and no connection is still
    // being made; moving it earlier would test the wait for the connection instead.
    ASSERT_TRUE(
        testing::spinUntil([&] { return server.requestCount() == 1 && api->transport().connectingRequests() == 0; }));
    // 14999 ms leave the task running, and 1 ms more reaches the limit of 15000.
    clock.advance(std::chrono::milliseconds(14999));
    // Lets pending work run, so that a deadline set too early would show before the check.
    testing::spinPending();
    EXPECT_FALSE(task.done());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return task.done(); }));
    EXPECT_THROW(task.result(), DeadlineExceededError);
    // The request is not repeated after the deadline: the server may have changed the password
    // already.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(PasswordChangeTest, SuccessReplacesTokensAndVerifierInTheSameLoginSession) {
    signIn();
    registerDevice();
    server.route("POST", kChangePasswordPath, newTokens());
    change();
    const auto session = load();
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->tokens.accessToken, "access-2");
    EXPECT_EQ(session->tokens.refreshToken, "refresh-2");
    // The login session keeps its id: a password change is not a new login.
    EXPECT_EQ(session->loginSessionId, "login-session-1");
    EXPECT_EQ(session->user.id, "u1");
    // The verifier ignores the leading blank and the letter case of the login, but takes only the
    // new password.
    EXPECT_TRUE(verifyOfflinePassword(session->passwordVerifier, " анна", "new-password-1"));
    EXPECT_FALSE(verifyOfflinePassword(session->passwordVerifier, " анна", "old-password"));
    // The offline login, with the Cyrillic login in other letter case, finds
    // the new verifier and refuses the old password.
    const auto cached = runTask(store->findCachedSessionForLogin("АННА"));
    ASSERT_TRUE(cached.has_value());
    EXPECT_TRUE(verifyOfflinePassword(cached->passwordVerifier, "АННА", "new-password-1"));
    EXPECT_FALSE(verifyOfflinePassword(cached->passwordVerifier, "АННА", "old-password"));
    // The change itself was sent with the old token from the store.
    EXPECT_EQ(server.requests().front().header("authorization"), "Bearer access-1");
}

TEST_F(PasswordChangeTest, AnswerWithoutTokensKeepsTheOldOnesButReplacesTheVerifier) {
    signIn();
    registerDevice();
    // Half a pair is not used: "only-one" is dropped and both old tokens stay, so that tokens of
    // different pairs are never mixed.
    server.route("POST", kChangePasswordPath, FakeResponse::json(200, {{"access_token", "only-one"}}));
    change();
    const auto session = load();
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->tokens.accessToken, "access-1");
    EXPECT_EQ(session->tokens.refreshToken, "refresh-1");
    // The server did accept the new password, so the offline login must follow it even without new
    // tokens.
    EXPECT_TRUE(verifyOfflinePassword(session->passwordVerifier, " анна", "new-password-1"));
}

TEST_F(PasswordChangeTest, RefusedTokenIsRefreshedOnceAndTheRequestSentAgain) {
    signIn();
    registerDevice();
    // The two answers are given in this order: the 401 to the stored token, then the success to
    // the refreshed one.
    server.enqueue(FakeResponse::json(401, {{"detail", "expired"}}));
    server.enqueue(newTokens());
    change();
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests()[1].header("authorization"), "Bearer access-refreshed");
    // The repeat carries the same passwords and device headers; only the token differs.
    EXPECT_EQ(server.requests()[1].json(), server.requests()[0].json());
    EXPECT_EQ(server.requests()[1].header("x-device-key"), "device-key-7");
    // The tokens from the answer are stored, not the refreshed one used for sending.
    EXPECT_EQ(load()->tokens.accessToken, "access-2");
}

TEST_F(PasswordChangeTest, MissingSessionOrDeviceFailsBeforeSending) {
    // No session is stored at this point.
    EXPECT_EQ(failureOf(), "Нет активной сессии");
    // The last argument makes the user inactive, and a session of an inactive user counts as none,
    // even with a registered device.
    save("", tokens("1"), user("u1", "Анна", false));
    registerDevice();
    EXPECT_EQ(failureOf(), "Нет активной сессии");
    signIn();
    // Now the session is good, and the device is the only thing missing.
    store->deleteDeviceSession();
    EXPECT_EQ(failureOf(), "Устройство ещё не зарегистрировано.");
    // A device record exists but belongs to u2, while u1 is signed in; it is treated as no device.
    registerDevice("u2");
    EXPECT_EQ(failureOf(), "Устройство ещё не зарегистрировано.");
    EXPECT_EQ(server.requestCount(), 0u);
    // The checks come before the session call, so no token was asked for either.
    EXPECT_EQ(sessionCalls, 0);
}

TEST_F(PasswordChangeTest, RefusalLeavesSessionAndVerifierUntouched) {
    signIn();
    registerDevice();
    // Compared as JSON at the end, which covers the tokens, the user and the verifier in one
    // check.
    const auto before = load();
    server.route("POST", kChangePasswordPath,
                 FakeResponse::json(400, {{"detail", {{"code", "current_password_invalid"}}}}));
    std::exception_ptr failure;
    try {
        change("wrong-password");
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure);
    // The server's error reaches the caller with its body intact, so the code in it still selects
    // the text.
    EXPECT_EQ(describePasswordChangeFailure(failure), "Текущий пароль указан неверно.");
    const auto after = load();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(authSessionToJson(*after), authSessionToJson(*before));
}

TEST_F(PasswordChangeTest, NothingIsStoredWhenAnotherUserSignedInMeanwhile) {
    signIn();
    registerDevice();
    server.route("POST", kChangePasswordPath, newTokens());
    // The other user signs in while the request is under way.
    SessionTokenCall call = [this](std::function<QCoro::Task<Json>(std::string)> op) {
        // Takes the place of the usual session call and signs u2 in between the answer and the
        // storing.
        return switchUserDuring(store.get(), std::move(op));
    };
    runTask(changePasswordOfSession(store.get(), api.get(), call, "old-password", "new-password-1"));
    const auto session = load();
    ASSERT_TRUE(session.has_value());
    // The answer held good tokens and a new password for u1. Storing them now would give u2 a
    // foreign session and an offline password that is not theirs, so the session of u2 must stay
    // as it was saved.
    EXPECT_EQ(session->user.id, "u2");
    EXPECT_EQ(session->tokens.accessToken, "access-other");
    EXPECT_TRUE(verifyOfflinePassword(session->passwordVerifier, "boris", "boris-password"));
}

}  // namespace
}  // namespace nurv
