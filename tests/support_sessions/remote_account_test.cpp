// remoteAccountUnchanged over the real login session store: a token refresh
// of the same user keeps the controller account, a sign-out or another user
// does not.

#include "support/remote_support_admin_calls.h"

#include "session/records/login_record.h"
#include "session/session_store_fixture.h"

namespace nurv::testing {
namespace {

using RemoteAccountTest = SessionStoreTest;

TEST_F(RemoteAccountTest, ASameUserRefreshKeepsTheAccountASignOutDoesNot) {
    SessionUser super = user("u-super", "super");
    super.role = "super_admin";
    save("verifier", tokens("1"), super);
    LoginRecord login;
    login.id = 7;
    login.role = "super_admin";
    const RemoteAccountSnapshot captured = remoteAccountSnapshotOf(true, 3, &login, *store);
    const auto unchanged = [&] {
        return remoteAccountUnchanged(3, "7", captured.sessionStoreCounter,
                                      remoteAccountSnapshotOf(true, 3, &login, *store));
    };
    EXPECT_TRUE(unchanged());

    const std::optional<AuthSession> current = load();
    ASSERT_TRUE(current.has_value());
    EXPECT_TRUE(runTask(store->storeRefreshedSession(*current, tokens("2"), super)));
    EXPECT_TRUE(unchanged());

    SessionUser other = user("u-other", "other");
    other.role = "super_admin";
    save("verifier", tokens("3"), other);
    EXPECT_FALSE(unchanged());

    const RemoteAccountSnapshot again = remoteAccountSnapshotOf(true, 3, &login, *store);
    runTask(store->clearAuthSession());
    EXPECT_FALSE(
        remoteAccountUnchanged(3, "7", again.sessionStoreCounter, remoteAccountSnapshotOf(true, 3, &login, *store)));
    EXPECT_FALSE(
        remoteAccountUnchanged(3, "7", again.sessionStoreCounter, remoteAccountSnapshotOf(true, 3, nullptr, *store)));
}

}  // namespace
}  // namespace nurv::testing
