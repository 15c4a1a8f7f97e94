#pragma once
// The user accounts of the organization as the next backend's entity cache
// holds them ("users" rows with their "user_permissions" and
// "user_accessible_points" child rows): the staff list, the refresh from
// GET "/api/users", and the signed-in user's current authority.

#include "cache/records/user_record.h"
#include "cache/store/cached_entity_record.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "session/signin/sync_device_registrar.h"
#include "session/store/auth_session_store.h"

#include <QCoroTask>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr std::size_t kCachedUsersLimit = 500;
inline constexpr std::string_view kUsersEntityType = "users";
inline constexpr std::string_view kUserPermissionsEntityType = "user_permissions";
inline constexpr const char* kUsersPath = "/api/users";
inline constexpr const char* kUserUnconfirmedText =
    "Пользователь отправлен, но сервер не подтвердил его создание. Обновите список пользователей и проверьте, есть ли "
    "в нём этот логин: если его нет, сохраните пользователя снова с теми же данными, дважды он не создастся.";

// Null for null or blank text; an integer as it is; another number
// truncated; else the trimmed text as a decimal integer, or its stable hash.
std::optional<std::int64_t> parseEmployeeIdValue(const Json& value);

// A cached "users" row with that user's permission row payloads.
UserRecord userRecordFromCacheRow(const CachedEntityRecord& row, const std::vector<Json>& permissionRows);

// The first user of `users` with the same id or, when the given one has a
// server id, the same trimmed server id; none for none.
std::optional<UserRecord> findUserInList(const std::vector<UserRecord>& users, const std::optional<UserRecord>& user);

class UsersRepository {
public:
    UsersRepository(SyncDeviceRegistrar& registrar, EntityCacheStore& cache) : registrar_(registrar), cache_(cache) {}

    // Users with a login or a full name, by display name, at most 500.
    // Permission texts are computed only for a signed-in super-administrator;
    // everyone else sees "{}" (or the role's own fixed text).
    QCoro::Task<std::vector<UserRecord>> listCachedUsers();
    // Cached permission row payloads by their trimmed "user_id".
    std::map<std::string, std::vector<Json>> userPermissionRowsByUser();

    // GET "/api/users" with the session token: every object of "items" is
    // written to the cache; the number written.
    QCoro::Task<int> fetchUsersFromServer();
    // One item {"user": {...}, "permissions": [...], "user_accessible_points":
    // [...]}, written in one transaction. A child list that is absent leaves
    // its rows alone; a present one replaces them.
    void upsertServerUserItem(const Json& item);
    void replaceUserChildRows(SqliteDatabase& db, std::string_view entityType, const std::vector<Json>& rows,
                              const std::string& userId);
    // The account requests of the users service, each with the session token
    // (a 401 refreshes the session once and repeats): POST "/api/users",
    // PATCH and DELETE "/api/users/<uuid>". The answer as it came. A create
    // goes with an idempotency key kept until the server answers (see
    // kept_create.h): a lost answer raises UnconfirmedCreateError
    // kUserUnconfirmedText.
    QCoro::Task<Json> createUserOnServer(Json body);
    QCoro::Task<Json> updateUserOnServer(std::string userId, Json body);
    QCoro::Task<Json> deleteUserOnServer(std::string userId);
    // Marks an entity deleted, keeping its last payload.
    void writeEntityTombstone(SqliteDatabase& db, const std::string& entityId, std::string_view entityType,
                              const Json& payload);

private:
    SyncDeviceRegistrar& registrar_;
    EntityCacheStore& cache_;
};

}  // namespace nurv
