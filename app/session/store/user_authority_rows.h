#pragma once
// What the authority refresh of the signed-in user reads from the entity
// cache, and which remembered offline sessions it keeps when it rewrites the
// offline auth cache.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "session/records/auth_session.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct UserAuthorityRows {
    std::optional<Json> userRow;            // newest cached "users" row of the user
    std::vector<Json> permissionRows;       // cached "user_permissions" rows of the user
    std::optional<std::string> snapshotAt;  // "next_user_permissions_snapshot_at_v1"
};

inline constexpr const char* kUserPermissionsSnapshotKey = "next_user_permissions_snapshot_at_v1";

// In one transaction: the user's newest "users" row (changed_at, then
// revision, then cached_at, newest first), the "user_permissions" rows whose
// payload user_id as trimmed text equals the id, and the snapshot time.
// Rows are the table's columns with "payload_json" decoded into "payload".
UserAuthorityRows readUserAuthorityRows(SqliteDatabase& db, const std::string& userId);

// False for a cached session of the refreshed user: same trimmed user id, or
// a login (trimmed, lower-cased) equal to the login stored before the
// refresh or to the refreshed login; true otherwise.
bool isOtherUsersOfflineSession(const AuthSession& cached, const std::string& refreshedUserId,
                                const std::string& previousLogin, const std::string& refreshedLogin);

}  // namespace nurv
