// The shared token refresh, the stored-token fallback and calls that retry
// once after a 401.

#include "session/signin/session_calls.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "session_store_fixture.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

class SessionCallsTest : public ServerSessionTest {
protected:
    void SetUp() override {
        ServerSessionTest::SetUp();
        // Created once at start-up; creating it is an identity change that a
        // refresh running at that moment would rightly drop.
        runTask(store->installationIdFuture());
        save("", tokens("old"), user("7", "anna"));
    }
    void answerRefresh(const SessionUser& u, Duration delay = Duration::zero()) {
        server.route("POST", "/api/auth/refresh",
                     FakeResponse::json(200, authTokenSetToJson(tokens("new"))).withDelay(delay));
        server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(u)));
    }
    StartedTask<std::string> token() { return StartedTask<std::string>(registrar->getValidAccessToken()); }
};

TEST_F(SessionCallsTest, ConcurrentCallersShareOneRefresh) {
    answerRefresh(user("7", "anna"));
    SharedAccessTokenRequest shared(*registrar);
    StartedTask<std::string> a = token();
    StartedTask<std::string> b = token();
    StartedTask<std::string> c(shared.sharedAccessTokenRequest());
    StartedTask<std::string> d(shared.sharedAccessTokenRequest());
    for (auto* task : {&a, &b, &c, &d}) {
        settle(*task);
        EXPECT_EQ(task->result(), "access-new");
    }
    EXPECT_EQ(server.requestCount("/api/auth/refresh"), 1u);
    EXPECT_EQ(server.requestCount("/api/auth/me"), 1u);
    EXPECT_EQ(server.requests().at(0).json(), (Json{{"refresh_token", "refresh-old"}}));
    EXPECT_EQ(server.requests().at(1).header("authorization"), "Bearer access-new");
    EXPECT_EQ(load()->tokens.refreshToken, "refresh-new");
    EXPECT_FALSE(registrar->refreshInFlight());
    EXPECT_FALSE(shared.pending());
}

TEST_F(SessionCallsTest, FailedRefreshFallsBackToTheStoredTokenUnlessRefused) {
    struct Case {
        int status;  // 0: the server cannot be reached
        std::string expectedToken;
    };
    for (const Case& c :
         std::vector<Case>{{0, "access-old"}, {503, "access-old"}, {500, "access-old"}, {401, ""}, {403, ""}}) {
        SCOPED_TRACE(c.status);
        if (c.status == 0) {
            useServer(refusedBaseUrl());
        } else {
            useServer(server.baseUrl());
            server.route("POST", "/api/auth/refresh", FakeResponse::json(c.status, {{"detail", "x"}}));
        }
        const auto task = token();
        settle(task);
        if (c.expectedToken.empty()) {
            EXPECT_EQ(failureText(task), "Сессия истекла. Войдите в приложение повторно.");
            ASSERT_TRUE(load()) << "the stored session is not deleted here";
        } else {
            ASSERT_EQ(failureText(task), "");
            EXPECT_EQ(task.result(), c.expectedToken);
        }
    }
}

TEST_F(SessionCallsTest, AUserMadeInactiveEndsTheSession) {
    answerRefresh(user("7", "anna", false));
    const auto task = token();
    settle(task);
    EXPECT_EQ(failureText(task), "Сессия истекла. Войдите в приложение повторно.");
    ASSERT_TRUE(load());
    EXPECT_FALSE(load()->user.active);
}

TEST_F(SessionCallsTest, RefreshFinishingAfterAnotherLoginStoresNothing) {
    answerRefresh(user("7", "anna"), 500ms);
    const auto task = token();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount("/api/auth/refresh") == 1; }));
    runTask(store->clearAuthSession());
    save("", tokens("boris"), user("8", "boris"));
    settle(task);
    ASSERT_EQ(failureText(task), "");
    EXPECT_EQ(task.result(), "access-boris");
    EXPECT_EQ(load()->user.id, "8");
    EXPECT_EQ(load()->tokens.accessToken, "access-boris");
}

// The server rotates the tokens when it answers a refresh: a device
// registration stored meanwhile moves the identity generation but leaves the
// session the refreshed one, so the rotated tokens are fetched for and kept.
TEST_F(SessionCallsTest, ADeviceRegistrationDuringARefreshKeepsTheRotatedTokens) {
    answerRefresh(user("7", "anna"), 500ms);
    const auto task = token();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount("/api/auth/refresh") == 1; }));
    const std::int64_t before = store->identityGeneration();
    store->storeDeviceSession({"dev-1", "device-key-1", "12", false}, runTask(store->installationIdFuture()), "7");
    ASSERT_NE(store->identityGeneration(), before);
    settle(task);
    ASSERT_EQ(failureText(task), "");
    EXPECT_EQ(task.result(), "access-new");
    EXPECT_EQ(server.requestCount("/api/auth/me"), 1u);
    EXPECT_EQ(load()->tokens.refreshToken, "refresh-new");
    EXPECT_EQ(load()->tokens.accessToken, "access-new");
}

// The connection drops after the server rotated the tokens and before the
// user was read: the rotated tokens are kept with the stored user (the old
// ones are spent), and the caller goes on with the new access token. A
// refusal of the new token keeps nothing.
TEST_F(SessionCallsTest, ARefreshWhoseUserCannotBeReadKeepsTheRotatedTokens) {
    server.route("POST", "/api/auth/refresh", FakeResponse::json(200, authTokenSetToJson(tokens("new"))));
    server.route("GET", "/api/auth/me", FakeResponse::reset());
    const auto dropped = token();
    settle(dropped);
    ASSERT_EQ(failureText(dropped), "");
    EXPECT_EQ(dropped.result(), "access-new");
    EXPECT_EQ(load()->tokens.refreshToken, "refresh-new");
    EXPECT_EQ(load()->user.id, "7");

    server.route("POST", "/api/auth/refresh", FakeResponse::json(200, authTokenSetToJson(tokens("newer"))));
    server.route("GET", "/api/auth/me", FakeResponse::json(401, {{"detail", "x"}}));
    const auto refused = token();
    settle(refused);
    EXPECT_EQ(failureText(refused), "Сессия истекла. Войдите в приложение повторно.");
    EXPECT_EQ(load()->tokens.refreshToken, "refresh-new");
}

// A call that records the tokens it was given, refused with 401 on its first
// run unless told otherwise.
struct RecordedCall {
    std::vector<std::string> tokens;
    int refusals = 1;
    std::function<void()> onFirstRefusal;
};

QCoro::Task<Json> recordedCall(RecordedCall* state, std::string token) {
    state->tokens.push_back(token);
    if (state->refusals-- > 0) {
        if (state->onFirstRefusal) std::exchange(state->onFirstRefusal, nullptr)();
        throw ApiHttpError(401, "{}");
    }
    co_return Json{{"token", token}};
}

TEST_F(SessionCallsTest, CallAfterARefusalRunsOnceMoreWithTheRefreshedToken) {
    answerRefresh(user("7", "anna"));
    RecordedCall state;
    std::function<QCoro::Task<Json>(std::string)> call = [&state](std::string t) { return recordedCall(&state, t); };
    StartedTask<Json> task(callWithSessionToken<Json>(registrar.get(), call));
    settle(task);
    ASSERT_EQ(failureText(task), "");
    EXPECT_EQ(state.tokens, (std::vector<std::string>{"access-old", "access-new"}));
    EXPECT_EQ(server.requestCount("/api/auth/refresh"), 1u);

    // A second refusal after the refresh is the call's own error.
    state = RecordedCall{{}, 2, nullptr};
    StartedTask<Json> twice(callWithSessionToken<Json>(registrar.get(), call));
    settle(twice);
    EXPECT_TRUE(failureText(twice).starts_with("API 401")) << failureText(twice);
}

TEST_F(SessionCallsTest, CallUsesATokenAnotherCallerRefreshedWithoutRefreshingAgain) {
    RecordedCall state;
    state.onFirstRefusal = [this] {
        const AuthSession current = *load();
        runTask(store->storeRefreshedSession(current, tokens("other"), current.user));
    };
    std::function<QCoro::Task<Json>(std::string)> call = [&state](std::string t) { return recordedCall(&state, t); };
    StartedTask<Json> task(callWithSessionToken<Json>(registrar.get(), call));
    settle(task);
    ASSERT_EQ(failureText(task), "");
    EXPECT_EQ(state.tokens, (std::vector<std::string>{"access-old", "access-other"}));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SessionCallsTest, CallRefusesWithoutASessionAndWhenTheLoginChanged) {
    RecordedCall state;
    state.onFirstRefusal = [this] { save("", tokens("boris"), user("8", "boris")); };
    std::function<QCoro::Task<Json>(std::string)> call = [&state](std::string t) { return recordedCall(&state, t); };
    StartedTask<Json> replaced(callWithSessionToken<Json>(registrar.get(), call));
    settle(replaced);
    EXPECT_EQ(failureText(replaced), "Сессия изменилась во время регистрации устройства. Повторите синхронизацию.");

    runTask(store->clearAuthSession());
    StartedTask<Json> none(callWithSessionToken<Json>(registrar.get(), call));
    settle(none);
    EXPECT_EQ(failureText(none), "Нет активной сессии");
}

// The server freezes with a refresh in hand: it spends the old refresh token
// on reading the request and answers only a minute later. The callers that
// asked meanwhile take the stored token and send no second refresh with the
// spent one; the late answer's tokens are kept and the session goes on.
TEST_F(SessionCallsTest, ARefreshAnsweredAfterAFreezeIsAwaitedOnceAndKept) {
    std::string current = "refresh-old";
    server.route("POST", "/api/auth/refresh", [&](const RecordedRequest& request) -> FakeResponse {
        const std::string sent = request.json().value("refresh_token", "");
        if (sent != current) return FakeResponse::json(401, {{"detail", "Сессия недействительна: войдите снова."}});
        const std::string next = sent == "refresh-old" ? "new" : "newer";
        current = "refresh-" + next;
        return FakeResponse::json(200, authTokenSetToJson(tokens(next)))
            .withDelay(sent == "refresh-old" ? Duration(60s) : Duration::zero());
    });
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(user("7", "anna"))));
    // The held answer does not stop the clock; one on its way does.
    const auto turn = [&](Duration span) { passOnClock(clock, span); };

    const auto first = token();
    settle(first);
    ASSERT_EQ(failureText(first), "");
    EXPECT_EQ(first.result(), "access-old");
    turn(10s);
    const auto during = token();
    settle(during);
    ASSERT_EQ(failureText(during), "");
    EXPECT_EQ(during.result(), "access-old");
    EXPECT_EQ(server.requestCount("/api/auth/refresh"), 1u);

    turn(40s);
    ASSERT_TRUE(spinUntil([&] { return !registrar->refreshInFlight(); }));
    EXPECT_EQ(load()->tokens.refreshToken, "refresh-new");
    const auto after = token();
    settle(after);
    ASSERT_EQ(failureText(after), "");
    EXPECT_EQ(after.result(), "access-newer");
    EXPECT_EQ(server.requestCount("/api/auth/refresh"), 2u);
}

// Two refreshes of this client cross: the second is refused for the token
// the first has just rotated. The session is not ended for it.
TEST_F(SessionCallsTest, ARefusalOfATokenThisClientRotatedIsNoSignOut) {
    server.route("POST", "/api/auth/refresh",
                 FakeResponse::json(401, {{"detail", "Сессия недействительна: войдите снова."}}).withDelay(500ms));
    const auto task = token();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount("/api/auth/refresh") == 1; }));
    const std::optional<AuthSession> before = load();
    ASSERT_TRUE(before);
    ASSERT_TRUE(runTask(store->storeRefreshedSession(*before, tokens("rotated"), before->user)));
    settle(task);
    ASSERT_EQ(failureText(task), "");
    EXPECT_EQ(task.result(), "access-rotated");
}

}  // namespace
}  // namespace nurv::testing
