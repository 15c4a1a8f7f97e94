/*
 * Checks how change rows update a user's stored permissions: first the rows later than a snapshot
 * are picked, then rows are merged into the stored JSON section by section.
 */
#include "navigation/workspace/user_authority_permissions.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// The rights must form an object, because section and user_id are added to them by key.
Json row(const char* changedAt, const char* section, Json rights, const char* operation = "upsert") {
    Json payload = std::move(rights);
    payload["section"] = section;
    payload["user_id"] = "u1";
    return Json{{"changed_at", changedAt}, {"operation", operation}, {"payload", payload}};
}

TEST(UserAuthorityPermissionsTest, OnlyRowsAfterTheSnapshotCount) {
    const std::vector<Json> rows = {row("2026-12-01T10:00:00Z", "parts", {{"can_access", true}}),
                                    row("2026-12-03T10:00:00Z", "cash", {{"can_access", true}})};
    // Without a snapshot time both rows count. With 2 December, the row of 1 December drops out.
    EXPECT_EQ(permissionRowsNewerThan(rows, std::nullopt).size(), 2u);
    const auto newer = permissionRowsNewerThan(rows, std::string("2026-12-02T00:00:00Z"));
    ASSERT_EQ(newer.size(), 1u);
    EXPECT_EQ(newer[0]["payload"]["section"], "cash");
}

TEST(UserAuthorityPermissionsTest, RowsReplaceOrRemoveStoredSections) {
    const std::string stored =
        R"({"__complete":true,"parts":{"access":true,"edit":true},"cash":{"access":true},"users":{"access":true}})";
    // " Parts " finds the stored "parts" and turns edit from true to false. The delete row removes
    // cash, users has no row and stays, and the "__complete" mark is not carried over.
    const Json raw = rawPermissionsForRefresh(
        stored, {row("t", " Parts ", {{"can_access", true}, {"can_edit", false}, {"can_create", "true"}}),
                 row("t", "cash", Json::object(), "delete")});
    EXPECT_FALSE(raw.contains("__complete"));
    EXPECT_FALSE(raw.contains("cash"));
    EXPECT_EQ(raw["parts"]["access"], true);
    EXPECT_EQ(raw["parts"]["edit"], false);
    EXPECT_EQ(raw["users"]["access"], true);
    // Unreadable stored text: the rows alone.
    EXPECT_EQ(rawPermissionsForRefresh("admin", {}), Json::object());
}

}  // namespace
}  // namespace nurv
