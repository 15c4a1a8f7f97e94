// The signed-in user's authority recomputed from newer cache rows, stored
// back and applied to the shell; an inactive account is signed out.

#include "session/authority/account_authority.h"

#include "core/base/errors.h"
#include "session/access/section_permissions.h"

#include <gtest/gtest.h>

#include "session_store_fixture.h"

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

const Instant kSavedAt = *Instant::parseIso8601("2026-01-01T10:00:00Z");

SessionUser cashier(std::string permissions = R"({"cash":{"access":true,"create":true}})") {
    SessionUser u;
    u.id = "u-7";
    u.login = "anna";
    u.role = "employee";
    u.fullName = "Анна";
    u.employeeNumber = 42;
    u.permissions = std::move(permissions);
    return u;
}

Json row(const std::string& changedAt, Json payload, const std::string& operation = "upsert") {
    return Json{{"changed_at", changedAt}, {"operation", operation}, {"payload", std::move(payload)}};
}

Json permissionRow(const std::string& changedAt, const std::string& section, bool access,
                   const std::string& operation = "upsert") {
    return row(changedAt, Json{{"user_id", "u-7"}, {"section", section}, {"can_access", access}}, operation);
}

SectionPermission rightOf(const SessionUser& user, std::string_view key) {
    return parseSectionPermissions(user.permissions).find(key).value();
}

TEST(AccountAuthorityFromRowsTest, NothingNewerKeepsTheSessionUser) {
    UserAuthorityRows rows;
    rows.userRow = row("2026-01-01T09:00:00Z", Json{{"role", "admin"}});
    rows.permissionRows = {permissionRow("2026-01-01T10:00:00Z", "rental", true)};
    rows.snapshotAt = "not a time";
    const SessionUser result = accountAuthorityFromRows(cashier(), kSavedAt, rows);
    EXPECT_EQ(result.permissions, cashier().permissions);
    EXPECT_EQ(result.role, "employee");
}

TEST(AccountAuthorityFromRowsTest, NewerRowsChangeTheirSectionsOnTopOfTheSessionRights) {
    struct Case {
        std::string name;
        std::string sessionPermissions;
    };
    // An empty or "{}" text stands for the fixed rules; one newer row must
    // not strip them.
    for (const Case& c : std::vector<Case>{
             {"object", R"({"cash":{"access":true,"create":true}})"}, {"empty object", "{}"}, {"empty text", ""}}) {
        SCOPED_TRACE(c.name);
        const SessionUser before = cashier(c.sessionPermissions);
        UserAuthorityRows rows;
        rows.permissionRows = {permissionRow("2026-01-01T11:00:00Z", " Rental ", true),
                               permissionRow("2026-01-01T09:00:00Z", "inventory", true)};
        const SessionUser after = accountAuthorityFromRows(before, kSavedAt, rows);
        EXPECT_EQ(rightOf(after, "rental"), (SectionPermission{true, false, false, false}));
        EXPECT_EQ(rightOf(after, "inventory"), rightOf(before, "inventory"));  // an older row is not applied
        EXPECT_EQ(rightOf(after, "cash"), rightOf(before, "cash"));
        EXPECT_TRUE(after.active);
        EXPECT_EQ(after.id, "u-7");
        EXPECT_EQ(after.employeeNumber, 42);
        EXPECT_TRUE(Json::parse(after.permissions).value("__complete", false));
    }
}

TEST(AccountAuthorityFromRowsTest, SnapshotRoleChangeDeletionAndTombstone) {
    UserAuthorityRows snapshot;
    snapshot.snapshotAt = "2026-01-01T12:00:00Z";
    const SessionUser rebuilt = accountAuthorityFromRows(cashier(), kSavedAt, snapshot);
    EXPECT_EQ(rightOf(rebuilt, "cash"), SectionPermission::none());
    EXPECT_EQ(rightOf(rebuilt, "shop"), (SectionPermission{true, true, false, false}));

    // With a snapshot even older rows count.
    snapshot.permissionRows = {permissionRow("2026-01-01T08:00:00Z", "inventory", true)};
    EXPECT_TRUE(rightOf(accountAuthorityFromRows(cashier(), kSavedAt, snapshot), "inventory").access);

    UserAuthorityRows roleChange;
    roleChange.userRow = row("2026-01-01T11:00:00Z", Json{{"login", "anna"}, {"role", "manager"}});
    const SessionUser changed = accountAuthorityFromRows(cashier(), kSavedAt, roleChange);
    EXPECT_EQ(changed.role, "manager");
    EXPECT_EQ(rightOf(changed, "cash"), SectionPermission::none());
    EXPECT_EQ(changed.employeeNumber, 42);  // the users row had no employee id

    UserAuthorityRows removed;
    removed.permissionRows = {permissionRow("2026-01-01T11:00:00Z", "cash", true, "delete")};
    EXPECT_EQ(rightOf(accountAuthorityFromRows(cashier(), kSavedAt, removed), "cash"), SectionPermission::none());

    UserAuthorityRows tombstone;
    tombstone.userRow = row("2026-01-01T11:00:00Z", Json{{"role", "employee"}, {"is_active", true}}, "delete");
    EXPECT_FALSE(accountAuthorityFromRows(cashier(), kSavedAt, tombstone).active);
}

class AccountAuthorityRefreshTest : public SessionStoreTest {
protected:
    void SetUp() override {
        SessionStoreTest::SetUp();
        clock.setNow(kSavedAt);
        save("verifier", tokens("a"), cashier());
        shellState.loginRecord = loginRecordFromSessionUser(cashier());
        clock.advance(1h);
    }
    void cacheRow(const std::string& type, const std::string& id, const Json& payload, const std::string& changedAt,
                  const std::string& operation = "upsert") {
        database->open()->execute(
            "INSERT OR REPLACE INTO next_entity_cache (entity_type, entity_id, payload_json, operation, changed_at, "
            "cached_at) VALUES (?, ?, ?, ?, ?, ?)",
            {type, id, payload.dump(), operation, changedAt, "2026-01-01T00:00:00Z"});
    }
    AccountAuthorityShell shell() {
        AccountAuthorityShell s;
        s.session = &shellState;
        s.store = store.get();
        s.clock = &clock;
        s.signOutForced = [this]() -> QCoro::Task<void> {
            ++signOuts;
            co_return;
        };
        s.loadQuickActions = [](LoginRecord) -> QCoro::Task<std::vector<QuickActionId>> {
            co_return std::vector<QuickActionId>{QuickActionId::newRental};
        };
        s.apply = [this](LoginRecord login, std::string employee, std::vector<QuickActionId> actions) {
            shellState.loginRecord = std::move(login);
            appliedEmployee = std::move(employee);
            appliedActions = std::move(actions);
            ++applies;
        };
        return s;
    }

    SessionShellState shellState;
    int signOuts = 0;
    int applies = 0;
    std::string appliedEmployee;
    std::vector<QuickActionId> appliedActions;
};

TEST_F(AccountAuthorityRefreshTest, NewerRowIsStoredInSessionAndOfflineCacheAndApplied) {
    cacheRow("user_permissions", "p1", Json{{"user_id", "u-7"}, {"section", "rental"}, {"can_access", true}},
             "2026-01-01T10:30:00Z");
    runTask(refreshAccountAuthority(shell()));
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(signOuts, 0);
    EXPECT_EQ(appliedEmployee, "42");
    EXPECT_EQ(appliedActions, std::vector<QuickActionId>{QuickActionId::newRental});
    EXPECT_TRUE(canViewSection(&*shellState.loginRecord, "rental"));
    EXPECT_TRUE(canViewSection(&*shellState.loginRecord, "cash"));

    const std::optional<AuthSession> stored = load();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(rightOf(stored->user, "rental").access);
    EXPECT_EQ(stored->savedAt, clock.now().toUtc());
    EXPECT_EQ(stored->tokens.accessToken, "access-a");
    EXPECT_EQ(stored->passwordVerifier, "verifier");
    const std::vector<AuthSession> offline = store->loadOfflineAuthCache();
    ASSERT_EQ(offline.size(), 1u);
    EXPECT_TRUE(rightOf(offline[0].user, "rental").access);
}

TEST_F(AccountAuthorityRefreshTest, NewerTombstoneSignsOutWithForce) {
    cacheRow("users", "u-7", Json{{"id", "u-7"}, {"login", "anna"}, {"role", "employee"}}, "2026-01-01T10:30:00Z",
             "delete");
    runTask(refreshAccountAuthority(shell()));
    EXPECT_EQ(signOuts, 1);
    EXPECT_EQ(applies, 0);
    EXPECT_FALSE(load()->user.active);
    EXPECT_TRUE(store->loadOfflineAuthCache().empty());  // an inactive user cannot sign in offline
}

TEST_F(AccountAuthorityRefreshTest, GivesWayToALaterSessionAndFailsForAnotherUser) {
    // A session saved after the refresh began is left as it is.
    cacheRow("user_permissions", "p1", Json{{"user_id", "u-7"}, {"section", "rental"}, {"can_access", true}},
             "2026-01-01T10:30:00Z");
    const Instant later = clock.now();
    EXPECT_FALSE(runTask(store->storeRefreshedAuthority(cashier(), later - 2h)));
    EXPECT_EQ(load()->user.permissions, cashier().permissions);

    // A shell signed in as someone else cannot be given this session's user.
    shellState.loginRecord->id += 1;
    AccountAuthorityShell s = shell();
    StartedTask<void> task(refreshAccountAuthority(s));
    spinUntil([&] { return task.done(); });
    ASSERT_TRUE(task.done());
    ASSERT_TRUE(task.error());
    EXPECT_THROW(std::rethrow_exception(task.error()), StateError);
    EXPECT_EQ(applies, 0);

    // A sign-out while the quick actions load applies nothing.
    shellState.loginRecord = loginRecordFromSessionUser(cashier());
    s = shell();
    s.loadQuickActions = [this](LoginRecord) -> QCoro::Task<std::vector<QuickActionId>> {
        ++shellState.loginGeneration;
        co_return std::vector<QuickActionId>{};
    };
    runTask(refreshAccountAuthority(s));
    EXPECT_EQ(applies, 0);
}

}  // namespace
}  // namespace nurv::testing
