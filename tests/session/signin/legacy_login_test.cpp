// Login on the legacy backend: server login, local fallback and its limits.

#include "session/signin/legacy_login.h"

#include "core/base/errors.h"
#include "session/store/offline_password_verifier.h"

#include <gtest/gtest.h>

#include "session_store_fixture.h"

namespace nurv::testing {
namespace {

// The id and the number in "employee_id" differ in type here: the server sends "31" as text, and
// the tests expect the number 31 in the result record, in the users row and in current_user.
const Json kAnnaUser = {{"id", 12},           {"username", "Анна"},  {"fullname", "Анна Петрова"},
                        {"role", "manager"},  {"employee_id", "31"}, {"partner_id", nullptr},
                        {"permissions", "{}"}};

// Runs the legacy login against the fake server and a real store. A login goes through logins to
// the server first, and the tests then look at its result, at the users row and at the
// current_user value.
class LegacyLoginTest : public ServerSessionTest {
protected:
    void SetUp() override {
        ServerSessionTest::SetUp();
        useLegacyServer(server.baseUrl());
    }
    void useLegacyServer(const std::string& baseUrl) {
        // The store is built on *legacy, so it goes before that client is replaced. The database
        // stays the same, which lets a test change the server address and still find the rows of
        // an earlier login.
        logins.reset();
        legacy = std::make_unique<LegacyApiClient>(sessionTestConfig(baseUrl), clock);
        logins = std::make_unique<RememberedLoginStore>(*database, *legacy, clock);
    }
    // Hands back the finished task and not its result, so that a test can read a failure with
    // failureText or a success with result().
    StartedTask<LegacyLoginResult> login(const std::string& name, const std::string& password) {
        StartedTask<LegacyLoginResult> task(logins->loginLegacyBackend(name, password));
        settle(task);
        return task;
    }
    // A user row as an earlier server login leaves it.
    void signInOnceOnline() {
        server.route("POST", "/api/auth/login", FakeResponse::json(200, {{"user", kAnnaUser}}));
        ASSERT_EQ(failureText(login("Анна", "secret")), "");
    }
    // Id 12 is the id of kAnnaUser.
    std::optional<Json> userRow() { return database->open()->queryOne("SELECT * FROM users WHERE id = ?", {12}); }

    std::unique_ptr<LegacyApiClient> legacy;
    // Declared after legacy, so it is destroyed before the client it was built on.
    std::unique_ptr<RememberedLoginStore> logins;
};

TEST_F(LegacyLoginTest, ServerLoginWritesTheUserRowAndTheCurrentUser) {
    server.route("POST", "/api/auth/login", FakeResponse::json(200, {{"user", kAnnaUser}}));
    // Blanks around both values are dropped before sending: the request below carries "Анна" and
    // "secret".
    const auto task = login(" Анна ", " secret ");
    ASSERT_EQ(failureText(task), "");
    EXPECT_TRUE(task.result().online);
    EXPECT_EQ(task.result().message, "Вход выполнен");
    EXPECT_EQ(task.result().record.employeeId, 31);
    EXPECT_EQ(server.requests().at(0).json(), (Json{{"username", "Анна"}, {"password", "secret"}}));

    const std::optional<Json> row = userRow();
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)["username"], "Анна");
    EXPECT_EQ((*row)["employee_id"], 31);
    // The stored hash belongs to the trimmed password, so a later local login with "secret" can
    // match it.
    EXPECT_TRUE(verifyOfflinePassword((*row)["password_hash"].get<std::string>(), "Анна", "secret"));
    // Compared as text, so the order of the keys and the types count: employee_id is a number,
    // partner_id stays null and permissions stays a string.
    EXPECT_EQ(raw("current_user"),
              R"({"id":12,"username":"Анна","fullname":"Анна Петрова","role":"manager","employee_id":31,)"
              R"("partner_id":null,"permissions":"{}"})");
}

TEST_F(LegacyLoginTest, ForgettingTheCurrentUserKeepsTheRememberedLogin) {
    signInOnceOnline();
    logins->saveRememberedLogin("Анна");
    ASSERT_TRUE(raw("current_user"));
    // Removes the stored current_user value; the remembered login is kept apart from it and must
    // survive.
    forgetLegacyCurrentUser(*database);
    EXPECT_FALSE(raw("current_user"));
    EXPECT_EQ(logins->loadRememberedLogin(), "Анна");
    forgetLegacyCurrentUser(*database);  // nothing stored: nothing happens
    EXPECT_FALSE(raw("current_user"));
}

// The local login stands in for a server that cannot answer; the login is
// matched with Unicode case folding (Cyrillic included).
TEST_F(LegacyLoginTest, UnansweredServerFallsBackToTheLocalUsers) {
    signInOnceOnline();
    // Overwrites what the online login stored, so the id 12 found in the first round can come only
    // from the local login.
    writeAppMetaValue(*database, "current_user", "{}");
    struct Case {
        const char* name;
        FakeResponse answer;
    };
    // Three answers that give no usable user: a 503, a 200 whose "user" is a string and not an
    // object, and a 404. Each must lead to the local users.
    std::vector<Case> cases;
    cases.push_back({"server error", FakeResponse::json(503, {{"detail", "down"}})});
    cases.push_back({"no user object", FakeResponse::json(200, {{"user", "Анна"}})});
    cases.push_back({"not found", FakeResponse::json(404, Json::object())});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", "/api/auth/login", c.answer);
        // Upper case finds the row stored as "Анна", and the record shows the stored spelling, not
        // the typed one.
        const auto task = login("АННА", "secret");
        ASSERT_EQ(failureText(task), "");
        EXPECT_FALSE(task.result().online);
        EXPECT_EQ(task.result().message, "Вход выполнен локально");
        EXPECT_EQ(task.result().record.id, 12);
        EXPECT_EQ(task.result().record.login, "Анна");
        EXPECT_FALSE(task.result().record.partnerId);
        EXPECT_EQ(tryParseJson(*raw("current_user"))->at("id"), 12);
    }
    // Now no HTTP answer comes at all; the new store reads the same database and still knows the
    // user.
    useLegacyServer(refusedBaseUrl());
    const auto refused = login("анна", "secret");
    ASSERT_EQ(failureText(refused), "");
    EXPECT_FALSE(refused.result().online);
}

TEST_F(LegacyLoginTest, LocalLoginFailsForAWrongPasswordOrAnUnknownUser) {
    signInOnceOnline();
    // A 200 without a user object counts as no answer, so both logins below reach the local
    // lookup. A wrong password and an unknown name give the same text, which ends with the reason
    // the server login failed.
    server.route("POST", "/api/auth/login", FakeResponse::json(200, {{"ok", true}}));
    EXPECT_EQ(failureText(login("Анна", "wrong")),
              "API недоступен, локальный вход не найден: API не вернул пользователя");
    EXPECT_EQ(failureText(login("Борис", "secret")),
              "API недоступен, локальный вход не найден: API не вернул пользователя");
}

// A definite refusal by the server is final: no local sign-in with a
// password the server has just rejected, locked or forbidden.
TEST_F(LegacyLoginTest, DefiniteRefusalsNeverTurnIntoALocalLogin) {
    const std::string lockout = "Слишком много неверных паролей подряд: вход под этим логином временно заблокирован. ";
    struct Case {
        int status;
        Json body;
        std::string expected;
    };
    // The wait is told in minutes: 120 seconds give 2. The 403 text goes on after "API 403: ", so
    // the loop compares beginnings only.
    const std::vector<Case> cases = {
        {429, {{"detail", {{"retry_after_seconds", 120}}}}, lockout + "Попробуйте через 2 мин."},
        {403, {{"detail", "blocked"}}, "Сервер отклонил вход (код 403). Локальный вход не использован: API 403: "},
        {401, {{"detail", "bad"}}, "Неверный логин или пароль"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Signing in again gives each round a valid local password. The login below uses that same
        // password, so a fallback would succeed and the test would notice it.
        signInOnceOnline();
        // A marker value: if it is still "{}" after the refusal, no login has written the current
        // user.
        writeAppMetaValue(*database, "current_user", "{}");
        server.route("POST", "/api/auth/login", FakeResponse::json(c.status, c.body));
        const std::string text = failureText(login("Анна", "secret"));
        EXPECT_TRUE(text.starts_with(c.expected)) << text;
        EXPECT_EQ(raw("current_user"), "{}");
    }
}

TEST_F(LegacyLoginTest, RefusedPasswordRemovesTheLocalVerifier) {
    signInOnceOnline();
    server.route("POST", "/api/auth/login", FakeResponse::json(401, {{"detail", "bad"}}));
    EXPECT_EQ(failureText(login("анна", "secret")), "Неверный логин или пароль");
    // The 401 clears the hash but leaves the row, and it finds the row although the login was
    // typed in lower case.
    EXPECT_TRUE((*userRow())["password_hash"].is_null());

    server.route("POST", "/api/auth/login", FakeResponse::json(503, {{"detail", "down"}}));
    // With the server down, even the password that worked before is no longer accepted locally.
    EXPECT_TRUE(failureText(login("Анна", "secret")).starts_with("API недоступен, локальный вход не найден: API 503"));
}

}  // namespace
}  // namespace nurv::testing
