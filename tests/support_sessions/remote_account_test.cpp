// remoteAccountUnchanged over the real login session store: a token refresh
// of the same user and a device registration of the computer keep the
// controller account, a sign-out or another user does not.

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

    // Every sync run registers the computer again, each time with a new
    // key: the super-administrator waiting for a consent is still the same.
    const std::string installation = runTask(store->installationIdFuture());
    for (const char* key : {"device-key-1", "device-key-2"}) {
        store->storeDeviceSession({"dev-1", key, "12", true}, installation, "u-super");
        EXPECT_TRUE(unchanged()) << key;
    }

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
