// The users of the entity cache: the staff list, the server refresh with
// its child rows and tombstones, and the store of the selected point.

#include "session/workspace/users_repository.h"

#include "core/json/lenient_values.h"
#include "session/workspace/selected_point_store.h"

#include <gtest/gtest.h>

#include "../session_store_fixture.h"

namespace nurv::testing {
namespace {

// Runs UsersRepository and the selected point store against the fixture's database. Tests put rows
// into the entity cache, either directly or through upsertServerUserItem and fetchUsersFromServer,
// then read them back as a user list or as raw row operations. The role saved by signInAs matters
// to the outcome, because it decides whether the list reads permission rows. The cache is built
// before the repository that refers to it, and is released after it.
class UsersRepositoryTest : public ServerSessionTest {
protected:
    void SetUp() override {
        ServerSessionTest::SetUp();
        runTask(store->installationIdFuture());
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        users = std::make_unique<UsersRepository>(*registrar, *cache);
    }
    void TearDown() override {
        // Reverse order of SetUp: the repository was built over *cache, so it goes first, and both
        // go before the base fixture is torn down.
        users.reset();
        cache.reset();
        ServerSessionTest::TearDown();
    }
    // The id goes in as the row's entity id, so the payload needs none: "u-b" later comes back as
    // local_ref although its payload has no id.
    void cacheUser(const std::string& id, Json payload) {
        cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
            cache->upsertEntityCacheRow(db, std::string("2026-01-01T00:00:00Z"), id, kUsersEntityType, payload,
                                        std::nullopt);
        });
    }
    // User id and tokens are the same on each call, so a second call within a test changes just
    // the role over an unchanged cache.
    void signInAs(const std::string& role) {
        SessionUser u = user("u-1", "boss");
        u.role = role;
        save("", tokens("a"), u);
    }
    // Operation of each cached row of a type, by entity id.
    std::map<std::string, std::string> operations(std::string_view type) {
        EntityCacheQuery all;
        // Tombstones have to be in the result, since the tests tell a removed child row by its
        // "delete" operation.
        all.includeDeleted = true;
        std::map<std::string, std::string> result;
        for (const CachedEntityRecord& row : cache->queryEntityCacheRows(type, all))
            result[row.entity_id] = row.operation;
        return result;
    }
    // The owner is fixed to "u-7", the user whose server items carry these rows.
    static Json permission(const std::string& id, const std::string& section) {
        return Json{{"id", id}, {"user_id", "u-7"}, {"section", section}, {"can_access", true}};
    }

    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<UsersRepository> users;
};

TEST(ParseEmployeeIdValueTest, ReadsNumbersTextsAndHashes) {
    struct Case {
        Json value;
        std::optional<std::int64_t> expected;
    };
    const std::string uuid = "7b1c2d3e-0000-4000-8000-000000000001";
    // Null and blank text give no id, a fraction is cut (7.9 gives 7), and digits are read after
    // trimming (" 17 " gives 17). Other text, such as a UUID, falls back to its stable hash.
    for (const Case& c : std::vector<Case>{{nullptr, std::nullopt},
                                           {"  ", std::nullopt},
                                           {42, 42},
                                           {7.9, 7},
                                           {"42", 42},
                                           {" 17 ", 17},
                                           {uuid, stablePositiveHash31(uuid)}}) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(parseEmployeeIdValue(c.value), c.expected);
    }
}

TEST_F(UsersRepositoryTest, ListsNamedUsersByDisplayNameWithTheirRoles) {
    signInAs("employee");
    // A blank full name and no login leave nothing to show, so four cached users give three listed
    // ones.
    cacheUser("u-blank", Json{{"full_name", "   "}});
    cacheUser("u-b", Json{{"login", "boris"}, {"role", "employee"}, {"employeeId", "42"}});
    // Sorting uses the full name here: "Anna" comes first, while the username "x" would have put
    // this row last.
    cacheUser("u-a", Json{{"username", "x"}, {"fullname", "Anna"}, {"role", "Employee"}, {"partner_id", "p-1"}});
    cacheUser("u-c", Json{{"login", "carl"}, {"role", "owner"}, {"staff_id", 7.9}});
    // This permission row is in the cache from the start, so the "{}" seen below comes from the
    // signed-in role and not from missing data.
    cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache->upsertEntityCacheRow(db, std::nullopt, "p1", kUserPermissionsEntityType,
                                    Json{{"user_id", "u-b"}, {"section", "cash"}, {"can_access", true}}, std::nullopt);
    });

    std::vector<UserRecord> listed = runTask(users->listCachedUsers());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].fullname, "Anna");
    EXPECT_EQ(listed[0].role, "Employee");
    EXPECT_EQ(listed[0].partner_id, "p-1");
    EXPECT_EQ(listed[1].username, "boris");
    // "employee" is listed as "user", while "Employee" above keeps its spelling, so the mapping
    // depends on case.
    EXPECT_EQ(listed[1].role, "user");
    EXPECT_EQ(listed[1].employee_id, 42);
    EXPECT_EQ(listed[1].permissions, "{}");  // rows are read only for a super-administrator
    EXPECT_EQ(listed[1].local_ref, "u-b");
    EXPECT_EQ(listed[1].id, stablePositiveHash31("u-b"));
    EXPECT_EQ(listed[2].employee_id, 7);
    // An owner's record gets "admin" even when an employee does the listing; it needs no
    // permission rows.
    EXPECT_EQ(listed[2].permissions, "admin");

    signInAs("owner");
    listed = runTask(users->listCachedUsers());
    // Now the rows are read, and the permissions text is a JSON object keyed by section.
    EXPECT_TRUE(Json::parse(listed[1].permissions).contains("cash"));

    EXPECT_EQ(findUserInList(listed, listed[2])->username, "carl");
    UserRecord byRef;
    byRef.id = 1;
    // The match comes from local_ref after trimming, although the id is set to 1 and not taken
    // from the list.
    byRef.local_ref = " u-b ";
    EXPECT_EQ(findUserInList(listed, byRef)->username, "boris");
    EXPECT_EQ(findUserInList(listed, std::nullopt), std::nullopt);
}

TEST_F(UsersRepositoryTest, KeepsAtMostFiveHundred) {
    signInAs("employee");
    cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
        for (int i = 0; i < 501; ++i) {
            char name[16];
            // Names run against the write order: i = 0 writes "user500" and i = 500 writes
            // "user000". Zero padding makes text order equal number order.
            std::snprintf(name, sizeof name, "user%03d", 500 - i);
            cache->upsertEntityCacheRow(db, std::nullopt, "u" + std::to_string(i), kUsersEntityType,
                                        Json{{"login", name}}, std::nullopt);
        }
    });
    const std::vector<UserRecord> listed = runTask(users->listCachedUsers());
    // The one dropped is "user500", the first row written, so the limit applies after sorting by
    // name.
    ASSERT_EQ(listed.size(), 500u);
    EXPECT_EQ(listed.front().username, "user000");
    EXPECT_EQ(listed.back().username, "user499");
}

TEST_F(UsersRepositoryTest, ServerItemsReplaceOnlyTheChildListsTheyCarry) {
    users->upsertServerUserItem(Json{{"user", {{"id", "u-7"}, {"login", "anna"}}},
                                     {"permissions", {permission("p1", "cash"), permission("p2", "rental")}},
                                     {"user_accessible_points", {{{"id", "a1"}, {"user_id", "u-7"}}}}});
    // No "permissions": the permission rows stay; points replaced by none.
    users->upsertServerUserItem(
        Json{{"user", {{"id", "u-7"}, {"login", "anna"}}}, {"user_accessible_points", Json::array()}});
    EXPECT_EQ(operations(kUserPermissionsEntityType),
              (std::map<std::string, std::string>{{"p1", "upsert"}, {"p2", "upsert"}}));
    // An empty list still counts as carried: "a1" is missing from it and is marked deleted,
    // whereas an absent key leaves its rows alone.
    EXPECT_EQ(operations("user_accessible_points"), (std::map<std::string, std::string>{{"a1", "delete"}}));

    // A row without id is skipped; the one it stood for becomes a tombstone.
    users->upsertServerUserItem(
        Json{{"user", {{"id", "u-7"}}}, {"permissions", {permission("p1", "cash"), Json{{"section", "rental"}}, 5}}});
    EXPECT_EQ(operations(kUserPermissionsEntityType),
              (std::map<std::string, std::string>{{"p1", "upsert"}, {"p2", "delete"}}));
    const std::optional<CachedEntityRecord> tombstone = cache->findCachedEntityById(kUserPermissionsEntityType, "p2");
    ASSERT_TRUE(tombstone);
    // The tombstone keeps the payload of the row it replaced.
    EXPECT_EQ(tombstone->payload.value("section", ""), "rental");

    // An item without a user id writes nothing.
    users->upsertServerUserItem(Json{{"user", {{"id", "  "}}}, {"permissions", Json::array()}});
    EXPECT_EQ(operations(kUserPermissionsEntityType).at("p1"), "upsert");
}

TEST_F(UsersRepositoryTest, FetchesUsersWithTheSessionToken) {
    signInAs("owner");
    server.route("GET", "/api/users",
                 FakeResponse::json(200, Json{{"items",
                                               {{{"user", {{"id", "u-7"}, {"login", "anna"}}}},
                                                "not an item",
                                                {{"user", {{"id", "u-8"}, {"login", "boris"}}}}}}}));
    // The route has to be registered before this point, because the task starts here and settle
    // drives it to its end.
    StartedTask<int> task(users->fetchUsersFromServer());
    settle(task);
    // Three items arrive, but the plain string is skipped and not counted.
    EXPECT_EQ(task.result(), 2);
    EXPECT_EQ(server.requests().at(0).header("authorization"), "Bearer access-a");
    EXPECT_EQ(runTask(users->listCachedUsers()).size(), 2u);
}

TEST_F(UsersRepositoryTest, SelectedPointIsStoredAndRead) {
    // Loading needs a points row for the stored id: 3 is found, while 4 below has no row and gives
    // nothing.
    database->open()->execute("INSERT INTO points (id, name, cached_at) VALUES (3, 'Центр', '2026-01-01')");
    saveSelectedPoint(*database, RentalPoint{3, "Центр", std::string(" ext-3 ")});
    EXPECT_EQ(raw(kSelectedPointExternalIdKey), "ext-3");
    saveSelectedPoint(*database, RentalPoint{3, "Центр", std::nullopt});
    // Saving a point without an external id removes the old "ext-3"; otherwise it would stay
    // attached to the new selection.
    EXPECT_EQ(raw(kSelectedPointExternalIdKey), std::nullopt);
    EXPECT_EQ(raw(kSelectedPointNameKey), "Центр");
    const std::optional<RentalPoint> loaded = loadSelectedPoint(*database);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->id, 3);
    EXPECT_EQ(loaded->name, "Центр");

    // An id that is not a number reads as no selection and does not throw.
    putRaw(kSelectedPointIdKey, "three");
    EXPECT_EQ(loadSelectedPoint(*database), std::nullopt);
    putRaw(kSelectedPointIdKey, "4");
    EXPECT_EQ(loadSelectedPoint(*database), std::nullopt);

    clearSelectedPoint(*database);
    EXPECT_EQ(raw(kSelectedPointIdKey), std::nullopt);
    EXPECT_EQ(raw(kSelectedPointNameKey), std::nullopt);
}

}  // namespace
}  // namespace nurv::testing
