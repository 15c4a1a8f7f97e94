// Server and offline login of the next backend against the fake server.

#include "session/signin/sync_device_registrar.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "session_store_fixture.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

// Runs the login through the registrar and checks what the store holds afterwards. An online login
// takes two requests, one for the tokens and one for the user; an offline login takes the tokens
// and the user from the cached session.
class LoginTest : public ServerSessionTest {
protected:
    // Sets up both answers an online login needs. The tag marks the tokens, so "new" shows up
    // later as "access-new".
    void answerLoginFor(const SessionUser& u, const std::string& tag = "new") {
        server.route("POST", "/api/auth/login", FakeResponse::json(200, authTokenSetToJson(tokens(tag))));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(u)));
    }
    StartedTask<ServerLoginResult> login(const std::string& name, const std::string& password) {
        StartedTask<ServerLoginResult> task(registrar->loginWithServer(name, password));
        settle(task);
        return task;
    }
};

TEST_F(LoginTest, OnlineLoginSendsTrimmedCredentialsAndStoresAnOfflineCapableSession) {
    const SessionUser anna = user("7", "Anna");
    answerLoginFor(anna);
    // Blanks around the login and the password are dropped, as the first request shows.
    const auto task = login("  Anna ", " secret  ");
    ASSERT_EQ(failureText(task), "");
    EXPECT_TRUE(task.result().online);
    EXPECT_EQ(task.result().tokens.accessToken, "access-new");

    EXPECT_EQ(server.requests().at(0).json(), (Json{{"login", "Anna"}, {"password", "secret"}}));
    // The second request asks for the user and already carries the access token from the answer to
    // the first.
    EXPECT_EQ(server.requests().at(1).header("authorization"), "Bearer access-new");
    const std::optional<AuthSession> stored = load();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->user.id, "7");
    // The verifier accepts "anna" for a user stored as "Anna", so letter case in the login does
    // not matter offline.
    EXPECT_TRUE(verifyOfflinePassword(stored->passwordVerifier, "anna", "secret"));
    // The same login also fills the offline cache with one entry, which later offline logins
    // search.
    ASSERT_EQ(store->loadOfflineAuthCache().size(), 1u);
}

TEST_F(LoginTest, BlankLoginOrPasswordIsRefusedWithoutARequest) {
    // The first pair has a blank password and the second a blank login; either one alone is enough
    // to stop the login before any request.
    for (const auto& [name, password] : std::vector<std::pair<std::string, std::string>>{{"anna", "   "}, {" ", "x"}}) {
        const auto task = login(name, password);
        EXPECT_EQ(failureText(task), "Введите логин и пароль");
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

// Definite answers of the server never fall back to the offline login, even
// when a session of the same login with the same password is cached.
TEST_F(LoginTest, ServerRefusalsGiveTheirTextsAndNoOfflineLogin) {
    const std::string lockout = "Слишком много неверных паролей подряд: вход под этим логином временно заблокирован. ";
    struct Case {
        int status;
        // Kept as raw text because one of the answers below is not JSON.
        std::string body;
        std::string expected;
        // Set for the texts that go on after the expected part; the other rows must match in full.
        bool prefixOnly = false;
    };
    // Seconds are rounded up to whole minutes: 60 give 1 and 61 give 2. A wait of 0, a huge one
    // like 1e300 or a body that is not JSON gives "Попробуйте позже." instead. The suspension text
    // needs the exact detail value; a longer value that merely begins the same way gets the
    // general 403 text.
    const std::vector<Case> cases = {
        {401, R"({"detail":"bad"})", "Неверный логин или пароль"},
        {429, R"({"detail":{"retry_after_seconds":61}})", lockout + "Попробуйте через 2 мин."},
        {429, R"({"detail":{"retry_after_seconds":60}})", lockout + "Попробуйте через 1 мин."},
        {429, R"({"detail":{"retry_after_seconds":0}})", lockout + "Попробуйте позже."},
        {429, R"({"detail":{"retry_after_seconds":1e300}})", lockout + "Попробуйте позже."},
        {429, "slow down", lockout + "Попробуйте позже."},
        {403, R"({"detail":"organization_suspended"})",
         "Работа организации приостановлена. Обратитесь в поддержку NURV."},
        {403, R"({"detail":"organization_suspended_soon_not"})",
         "Сервер отклонил вход (код 403). Офлайн-вход не использован: API 403: ", true},
        {400, R"({"detail":"x"})", "Сервер отклонил вход (код 400). Офлайн-вход не использован: API 400: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        saveWithPassword(user("7", "anna"), "secret", tokens("old"));
        // Ends the current session but leaves the cached one, so "secret" would still open an
        // offline login. It also makes load() empty, so a session found after the refusal could
        // come only from this login.
        runTask(store->clearAuthSession());
        server.route("POST", "/api/auth/login", FakeResponse::text(c.status, c.body, "application/json"));
        const auto task = login("anna", "secret");
        const std::string text = failureText(task);
        if (c.prefixOnly) {
            EXPECT_TRUE(text.starts_with(c.expected)) << text;
        } else {
            EXPECT_EQ(text, c.expected);
        }
        EXPECT_FALSE(load()) << "no offline login was made";
    }
}

TEST_F(LoginTest, UnreachableServerSignsInOfflineWithTheCachedPassword) {
    saveWithPassword(user("7", "Anna"), "secret", tokens("old"));
    runTask(store->clearAuthSession());
    server.route("POST", "/api/auth/login", FakeResponse::json(503, {{"detail", "down"}}));

    const auto wrong = login("anna", "nope");
    // A wrong offline password gives the same text as a 401 from the server.
    EXPECT_EQ(failureText(wrong), "Неверный логин или пароль");
    EXPECT_FALSE(load());

    // The cached entry is found with blanks around the login and in other letter case.
    const auto right = login(" ANNA ", "secret");
    ASSERT_EQ(failureText(right), "");
    EXPECT_FALSE(right.result().online);
    // The tokens come from the cached session, as the server gave none.
    EXPECT_EQ(right.result().tokens.accessToken, "access-old");
    ASSERT_TRUE(load());
    EXPECT_EQ(load()->user.id, "7");

    useServer(refusedBaseUrl());
    // The offline login above stored a current session again; without clearing it, the next login
    // would not start signed out.
    runTask(store->clearAuthSession());
    const auto refused = login("anna", "secret");
    ASSERT_EQ(failureText(refused), "");
    EXPECT_FALSE(refused.result().online);
}

TEST_F(LoginTest, OfflineLoginNeedsAnEarlierOnlineLoginAndIsClosedToPartners) {
    // Nothing is cached for this login yet, so the failure names the server error that led to the
    // offline attempt.
    server.route("POST", "/api/auth/login", FakeResponse::json(503, {{"detail", "down"}}));
    const auto unknown = login("boris", "secret");
    EXPECT_TRUE(failureText(unknown).starts_with("Next API недоступен, локальный вход не найден: API 503: "))
        << failureText(unknown);

    SessionUser partner = user("9", "boris");
    // The blanks and the capital letter must not hide the partner role.
    partner.role = " Partner ";
    // The password is cached and correct, so the refusal below comes from the role alone.
    saveWithPassword(partner, "secret", tokens("p"));
    const auto refused = login("boris", "secret");
    EXPECT_EQ(failureText(refused), "Для входа в кабинет партнёра требуется подключение к серверу.");
}

TEST_F(LoginTest, AnInactiveUserIsRefusedWithoutOfflineLogin) {
    // The last argument makes the user inactive. The server accepts the password, but the user it
    // then returns is refused, and no session is stored.
    answerLoginFor(user("7", "anna", false));
    const auto task = login("anna", "secret");
    EXPECT_EQ(failureText(task), "Безопасный вход не выполнен. Офлайн-вход не использован: Пользователь отключен");
    EXPECT_FALSE(load());
}

// The start-up check of the database runs beside a login: the exchange with
// the server goes at once, the session is stored only once the hook before
// the writes has ended (an index repair has the file to itself).
TEST_F(LoginTest, TheLoginWritesItsSessionOnlyAfterTheHookBeforeTheWrites) {
    struct Case {
        std::string name;
        bool reachable;
        // Requests finished by the time the hook runs: 2 online, for the tokens and the user, and
        // 1 offline, the login that got a 503.
        std::size_t requestsWhileHeld;
    };
    const std::vector<Case> cases = {{"online", true, 2u}, {"offline", false, 1u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offline case needs this cached password.
        saveWithPassword(user("7", "anna"), "secret", tokens("old"));
        runTask(store->clearAuthSession());
        if (c.reachable) {
            answerLoginFor(user("7", "anna"));
        } else {
            server.route("POST", "/api/auth/login", FakeResponse::json(503, {{"detail", "down"}}));
        }
        // The server counts requests over both rounds, so each round measures from its own start.
        const std::size_t before = server.requestCount();
        Completion<void> held;
        bool holding = false;
        // The hook holds a copy of held, and setValue() on the test's own object must release that
        // copy, so the copies share one state. The flag is captured by reference and tells the
        // test that the hook has been reached.
        StartedTask<ServerLoginResult> task(registrar->loginWithServer("anna", "secret", [held, &holding] {
            holding = true;
            return held.wait();
        }));
        ASSERT_TRUE(spinUntil([&] { return holding; }));
        EXPECT_EQ(server.requestCount(), before + c.requestsWhileHeld) << "the exchange ends before the hold";
        EXPECT_FALSE(task.done());
        EXPECT_FALSE(load()) << "nothing is stored while the hook holds";

        held.setValue();
        settle(task);
        ASSERT_EQ(failureText(task), "");
        EXPECT_EQ(task.result().online, c.reachable);
        ASSERT_TRUE(load());
        EXPECT_EQ(load()->user.id, "7");
        // No request follows the hook: after it the login only writes.
        EXPECT_EQ(server.requestCount(), before + c.requestsWhileHeld);
    }
}

// A failed hook (a refused check) ends the login with its own error, and
// nothing of the login is stored.
TEST_F(LoginTest, AFailedHookBeforeTheWritesEndsTheLoginWithItsErrorAndStoresNothing) {
    answerLoginFor(user("7", "anna"));
    Completion<void> held;
    bool holding = false;
    StartedTask<ServerLoginResult> task(registrar->loginWithServer("anna", "secret", [held, &holding] {
        holding = true;
        return held.wait();
    }));
    ASSERT_TRUE(spinUntil([&] { return holding; }));
    // The exchange with the server was complete, so the missing session below is due to the failed
    // hook and not to the server.
    EXPECT_EQ(server.requestCount(), 2u);
    // The waiting hook throws this error, and the login passes it on unchanged, without adding its
    // own text or trying the offline login.
    held.setError(std::make_exception_ptr(StateError("Локальная база повреждена.")));
    settle(task);
    EXPECT_EQ(failureText(task), "Локальная база повреждена.");
    EXPECT_FALSE(load());
}

// A password refused by the server no longer opens this computer offline.
TEST_F(LoginTest, RefusedPasswordRemovesTheOfflineVerifierOfThatLogin) {
    // Saved first, so that the later save makes anna the current session while boris stays in the
    // cache.
    saveWithPassword(user("8", "boris"), "other", tokens("b"));
    saveWithPassword(user("7", "anna"), "secret", tokens("a"));  // also the current session
    server.route("POST", "/api/auth/login", FakeResponse::json(401, {{"detail", "bad"}}));
    EXPECT_EQ(failureText(login("ANNA", "secret")), "Неверный логин или пароль");

    // From here on the server cannot answer, so both logins below depend on the cached verifiers.
    server.route("POST", "/api/auth/login", FakeResponse::json(503, {{"detail", "down"}}));
    EXPECT_TRUE(failureText(login("anna", "secret")).starts_with("Next API недоступен, локальный вход не найден: "));
    const std::optional<AuthSession> current = load();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->user.id, "7") << "the session itself stays";
    // The verifier is gone from the current session as well as from the cache; otherwise the
    // refused password would still work in one of them.
    EXPECT_TRUE(current->passwordVerifier.empty());
    // Other logins keep their verifier.
    EXPECT_EQ(failureText(login("boris", "other")), "");
}

}  // namespace
}  // namespace nurv::testing
