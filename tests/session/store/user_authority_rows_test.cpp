/*
 * Checks which cached rows decide a user's rights and which offline sessions belong to somebody
 * else. The first test fills the entity cache table directly and reads it back through
 * readUserAuthorityRows; the second needs no database and compares one cached session with an id
 * and two logins.
 */
#include "session/store/user_authority_rows.h"

#include "session_store_fixture.h"

namespace nurv {
namespace {

class UserAuthorityRowsTest : public testing::SessionStoreTest {
protected:
    // Writes straight into the table, so the payload stays exactly as given, stray spaces
    // included.
    void cacheRow(const std::string& type, const std::string& id, const std::string& payload,
                  const std::string& changedAt) {
        database->open()->execute(
            "INSERT OR REPLACE INTO next_entity_cache (entity_type, entity_id, payload_json, changed_at, cached_at) "
            "VALUES (?, ?, ?, ?, ?)",
            {type, id, payload, changedAt, "2026-01-01T00:00:00Z"});
    }
};

TEST_F(UserAuthorityRowsTest, ReadsTheUsersRowsAndTheSnapshotTime) {
    cacheRow("users", "u-7", R"({"id":"u-7","role":"admin"})", "2026-01-02T00:00:00Z");
    cacheRow("users", "u-8", R"({"id":"u-8"})", "2026-01-03T00:00:00Z");
    // The spaces around the user id must not stop the match. Of the next two rows, p2 belongs to
    // another user and p3 has no can_access flag; neither is returned.
    cacheRow("user_permissions", "p1", R"({"user_id":" u-7 ","section":"cash","can_access":true})", "2026-01-02");
    cacheRow("user_permissions", "p2", R"({"user_id":"u-8","section":"cash"})", "2026-01-02");
    cacheRow("user_permissions", "p3", R"({"user_id":"u-7","section":"shop"})", "2026-01-03");
    writeAppMetaValue(*database, kUserPermissionsSnapshotKey, "2026-01-04T10:00:00Z");

    const UserAuthorityRows rows = readUserAuthorityRows(*database->open(), "u-7");
    ASSERT_TRUE(rows.userRow.has_value());
    EXPECT_EQ((*rows.userRow)["payload"]["role"], "admin");
    ASSERT_EQ(rows.permissionRows.size(), 2u);
    EXPECT_EQ(rows.permissionRows[0]["entity_id"], "p1");
    EXPECT_EQ(rows.snapshotAt, "2026-01-04T10:00:00Z");
    // A user without rows is not an error: the result is simply empty.
    const UserAuthorityRows none = readUserAuthorityRows(*database->open(), "u-9");
    EXPECT_FALSE(none.userRow.has_value());
    EXPECT_TRUE(none.permissionRows.empty());
}

TEST(OfflineSessionFilterTest, KeepsOnlyOtherUsers) {
    AuthSession cached;
    cached.user.id = " u-7 ";
    cached.user.login = " Ivan ";
    // The id alone decides here, although neither login matches.
    EXPECT_FALSE(isOtherUsersOfflineSession(cached, "u-7", "", "other"));
    cached.user.id = "u-1";
    // The id differs now, so a match with either login, ignoring case and spaces, still makes it
    // the same user's session.
    EXPECT_FALSE(isOtherUsersOfflineSession(cached, "u-7", "ivan", "ivan.new"));
    EXPECT_FALSE(isOtherUsersOfflineSession(cached, "u-7", "old", "IVAN"));
    EXPECT_TRUE(isOtherUsersOfflineSession(cached, "u-7", "old", "new"));
}

}  // namespace
}  // namespace nurv
