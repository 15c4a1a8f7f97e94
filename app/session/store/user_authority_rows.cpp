/*
 * Gathers the cached data about one user's authority and tells that user's remembered sessions
 * from those of others. Ids and logins are normalised before comparison, since cached values may
 * differ in spacing, letter case or JSON type.
 */
#include "session/store/user_authority_rows.h"

#include "core/base/text.h"

namespace nurv {
namespace {

// A missing, non-text or malformed payload_json becomes an empty object. Valid JSON of another
// kind, such as [1], passes through, so callers must check the type before looking up members.
Json withDecodedPayload(Json row) {
    Json payload = Json::object();
    if (row.contains("payload_json") && row["payload_json"].is_string()) {
        payload = Json::parse(row["payload_json"].get<std::string>(), nullptr, false);
        if (payload.is_discarded()) payload = Json::object();
    }
    row["payload"] = std::move(payload);
    return row;
}

// Integer 42 and text " 42 " both give "42"; other kinds of value give empty text.
std::string idText(const Json& value) {
    if (value.is_string()) return trimText(value.get<std::string>());
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return {};
}

}  // namespace

UserAuthorityRows readUserAuthorityRows(SqliteDatabase& db, const std::string& userId) {
    UserAuthorityRows result;
    const std::string wanted = trimText(userId);
    // One transaction makes the three reads see the same state of the database.
    db.transaction([&] {
        auto user = db.queryOne(
            "SELECT * FROM next_entity_cache WHERE entity_type = 'users' AND entity_id = ? "
            "ORDER BY changed_at DESC, revision DESC, cached_at DESC LIMIT 1",
            {wanted});
        if (user) result.userRow = withDecodedPayload(std::move(*user));
        // The user id is inside the payload, so the rows of all users are read and filtered after
        // decoding. They stay in ascending order, unlike the user query above.
        for (Json& row : db.query("SELECT * FROM next_entity_cache WHERE entity_type = 'user_permissions' "
                                  "ORDER BY changed_at, revision, cached_at")) {
            Json decoded = withDecodedPayload(std::move(row));
            const Json& payload = decoded["payload"];
            if (payload.is_object() && payload.contains("user_id") && idText(payload["user_id"]) == wanted) {
                result.permissionRows.push_back(std::move(decoded));
            }
        }
        auto snapshot = db.queryOne("SELECT value FROM app_meta WHERE key = ?", {kUserPermissionsSnapshotKey});
        if (snapshot && (*snapshot)["value"].is_string()) result.snapshotAt = (*snapshot)["value"].get<std::string>();
    });
    return result;
}

bool isOtherUsersOfflineSession(const AuthSession& cached, const std::string& refreshedUserId,
                                const std::string& previousLogin, const std::string& refreshedLogin) {
    if (trimText(cached.user.id) == trimText(refreshedUserId)) return false;
    const std::string login = toLowerText(trimText(cached.user.login));
    // A login match is enough even under a different id, and checking both logins also catches
    // entries remembered before a login was renamed.
    if (login == toLowerText(trimText(previousLogin)) || login == toLowerText(trimText(refreshedLogin))) return false;
    return true;
}

}  // namespace nurv
