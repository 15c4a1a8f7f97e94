// Sign-out over recording fakes of the shell's steps and a real session
// store: the guards, the busy check, the stored session cleared first, and
// what a failure to clear it leaves.

#include "session/authority/sign_out.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "session_store_fixture.h"

namespace nurv::testing {
namespace {

class SignOutTest : public SessionStoreTest {
protected:
    void SetUp() override {
        SessionStoreTest::SetUp();
        save("verifier", tokens("a"), user("u-7", "anna"));
        session.loginRecord = loginRecordFromSessionUser(user("u-7", "anna"));
        session.loginGeneration = 4;
        session.deviceRegistered = true;
        session.statusNotice = "Вход выполнен";
    }
    SignOutShell shell() {
        SignOutShell s;
        s.session = &session;
        s.clearStoredSession = [this]() -> QCoro::Task<void> {
            steps.push_back("clear");
            co_await store->clearAuthSession();
        };
        s.confirmLeaveGuards = [this]() -> QCoro::Task<bool> {
            steps.push_back("guards");
            co_return guardsAgree;
        };
        s.busy = [this] { return busy; };
        s.runExclusiveBusyAction = [this](std::function<QCoro::Task<void>()> action) -> QCoro::Task<void> {
            steps.push_back("busy-action");
            try {
                co_await action();
            } catch (const std::exception& error) {
                session.showStatusNotice(error.what());
            }
        };
        s.depositWarning = [this] { return deposit; };
        s.releaseLoginState = [this] { steps.push_back("release"); };
        s.signOutRemoteCleanup = [this]() -> QCoro::Task<void> {
            steps.push_back("remote");
            co_return;
        };
        s.resetStateAfterSignOut = [this] { steps.push_back("reset"); };
        return s;
    }
    void failDeletesOfSession() {
        database->open()->executeScript(
            "CREATE TRIGGER keep_session BEFORE DELETE ON app_meta WHEN OLD.key = 'next_auth_session' "
            "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    }

    SessionShellState session;
    std::vector<std::string> steps;
    bool guardsAgree = true;
    bool busy = false;
    bool deposit = false;
};

TEST_F(SignOutTest, ClearsTheStoredSessionFirstAndKeepsTheOfflineCache) {
    runTask(signOut(shell()));
    EXPECT_EQ(steps, (std::vector<std::string>{"guards", "busy-action", "clear", "release", "remote", "reset"}));
    EXPECT_FALSE(session.loginRecord);
    EXPECT_EQ(session.loginGeneration, 5);
    EXPECT_FALSE(session.deviceRegistered);
    EXPECT_EQ(session.statusNotice, kSignedOutText);
    EXPECT_EQ(raw(kAuthSessionKey), std::nullopt);
    EXPECT_EQ(store->loadOfflineAuthCache().size(), 1u);

    deposit = true;
    session.loginRecord = LoginRecord{};
    runTask(signOut(shell()));
    EXPECT_EQ(session.statusNotice, kSignedOutDepositWarningText);
}

TEST_F(SignOutTest, RefusingGuardOrBusyShellChangesNothing) {
    for (const bool refusing : {true, false}) {
        SCOPED_TRACE(refusing ? "guard refuses" : "busy");
        guardsAgree = !refusing;
        busy = !refusing;
        steps.clear();
        runTask(signOut(shell()));
        EXPECT_EQ(steps, std::vector<std::string>{"guards"});
        EXPECT_TRUE(session.loginRecord);
        EXPECT_EQ(session.loginGeneration, 4);
        EXPECT_EQ(session.statusNotice, "Вход выполнен");
        EXPECT_TRUE(raw(kAuthSessionKey));
    }
}

TEST_F(SignOutTest, SessionThatCannotBeClearedKeepsAVoluntarySignOutSignedIn) {
    failDeletesOfSession();
    runTask(signOut(shell()));
    EXPECT_EQ(steps, (std::vector<std::string>{"guards", "busy-action", "clear"}));
    EXPECT_TRUE(session.loginRecord);
    EXPECT_EQ(session.loginGeneration, 4);
    EXPECT_NE(session.statusNotice.find("disk I/O error"), std::string::npos);
    EXPECT_TRUE(raw(kAuthSessionKey));
}

TEST_F(SignOutTest, ForcedSignOutSkipsGuardsAndBusyAndStillResetsOnFailure) {
    failDeletesOfSession();
    guardsAgree = false;
    busy = true;
    StartedTask<void> task(signOut(shell(), true));
    ASSERT_TRUE(task.done());
    EXPECT_TRUE(task.error());
    EXPECT_EQ(steps, (std::vector<std::string>{"clear", "release", "remote", "reset"}));
    EXPECT_FALSE(session.loginRecord);
    EXPECT_EQ(session.loginGeneration, 5);
    EXPECT_EQ(session.statusNotice, kSignedOutText);
}

}  // namespace
}  // namespace nurv::testing
