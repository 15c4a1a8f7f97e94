#include "session/workspace/users_repository.h"

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/database/kept_create.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "core/json/value_coercion.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "session/signin/session_calls.h"

#include <QUrl>

#include <algorithm>
#include <exception>
#include <set>

namespace nurv {
namespace {

std::string textOf(const Json* value) {
    if (value == nullptr || value->is_null()) return {};
    return jsonTextForm(*value);
}

// The first member of `names` that the object has (null included).
const Json* firstMember(const Json& object, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
        if (const Json* member = findMember(object, name)) return member;
    return nullptr;
}

std::optional<std::string> textOrNull(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    if (member == nullptr || member->is_null()) return std::nullopt;
    return jsonTextForm(*member);
}

std::string displayName(const UserRecord& user) { return isBlank(user.fullname) ? user.username : user.fullname; }

std::vector<Json> objectElements(const Json* list) {
    std::vector<Json> rows;
    if (list == nullptr || !list->is_array()) return rows;
    for (const Json& element : *list)
        if (element.is_object()) rows.push_back(element);
    return rows;
}

}  // namespace

std::optional<std::int64_t> parseEmployeeIdValue(const Json& value) {
    if (value.is_null()) return std::nullopt;
    const std::string text = trimText(jsonTextForm(value));
    if (text.empty()) return std::nullopt;
    if (value.is_number()) return tryCoerceToInteger(value);
    if (std::optional<std::int64_t> number = parseDecimalInteger(text)) return number;
    return stablePositiveHash31(text);
}

UserRecord userRecordFromCacheRow(const CachedEntityRecord& row, const std::vector<Json>& permissionRows) {
    const Json& payload = row.payload;
    const std::string role = textOrNull(payload, "role").value_or("employee");
    UserRecord user;
    user.id = stablePositiveHash31(row.entity_id);
    user.username = textOf(firstMember(payload, {"login", "username"}));
    user.fullname = textOf(firstMember(payload, {"full_name", "fullname"}));
    user.role = role == "employee" ? std::string("user") : role;
    user.partner_id = textOrNull(payload, "partner_id");
    const Json* employee = firstMember(payload, {"employee_id", "employeeId", "staff_id"});
    user.employee_id = employee != nullptr ? parseEmployeeIdValue(*employee) : std::nullopt;
    user.permissions = permissionsTextFromRows(role, permissionRows);
    user.local_ref = row.entity_id;
    user.local_state.clear();
    return user;
}

std::optional<UserRecord> findUserInList(const std::vector<UserRecord>& users, const std::optional<UserRecord>& user) {
    if (!user) return std::nullopt;
    const std::string ref = trimText(user->local_ref.value_or(std::string()));
    for (const UserRecord& candidate : users) {
        if (candidate.id == user->id) return candidate;
        if (!ref.empty() && trimText(candidate.local_ref.value_or(std::string())) == ref) return candidate;
    }
    return std::nullopt;
}

QCoro::Task<std::vector<UserRecord>> UsersRepository::listCachedUsers() {
    const std::optional<AuthSession> session = co_await registrar_.store().loadAuthSession();
    std::map<std::string, std::vector<Json>> permissions;
    if (session && isSuperAdminRoleWord(session->user.role)) permissions = userPermissionRowsByUser();

    static const std::vector<Json> kNoRows;
    std::vector<UserRecord> users;
    for (const CachedEntityRecord& row : cache_.queryEntityCacheRows(kUsersEntityType)) {
        const auto found = permissions.find(trimText(row.entity_id));
        UserRecord user = userRecordFromCacheRow(row, found != permissions.end() ? found->second : kNoRows);
        if (isBlank(user.username) && isBlank(user.fullname)) continue;
        users.push_back(std::move(user));
    }
    std::stable_sort(users.begin(), users.end(), [](const UserRecord& a, const UserRecord& b) {
        return compareUtf16(displayName(a), displayName(b)) < 0;
    });
    if (users.size() > kCachedUsersLimit) users.resize(kCachedUsersLimit);
    co_return users;
}

std::map<std::string, std::vector<Json>> UsersRepository::userPermissionRowsByUser() {
    std::map<std::string, std::vector<Json>> byUser;
    for (const CachedEntityRecord& row : cache_.queryEntityCacheRows(kUserPermissionsEntityType)) {
        const std::string userId = trimText(textOf(findMember(row.payload, "user_id")));
        if (!userId.empty()) byUser[userId].push_back(row.payload);
    }
    return byUser;
}

QCoro::Task<int> UsersRepository::fetchUsersFromServer() {
    SyncDeviceRegistrar* registrar = &registrar_;
    std::function<QCoro::Task<Json>(std::string)> call = [registrar](std::string token) -> QCoro::Task<Json> {
        ApiRequestOptions options;
        options.accessToken = std::move(token);
        co_return co_await registrar->api().requestApiJson("GET", kUsersPath, std::move(options));
    };
    const Json answer = co_await callWithSessionToken<Json>(registrar, std::move(call));
    int count = 0;
    const Json* items = findMember(answer, "items");
    for (const Json& item : objectElements(items)) {
        upsertServerUserItem(item);
        ++count;
    }
    co_return count;
}

namespace {

QCoro::Task<Json> sendUserRequest(SyncDeviceRegistrar* registrar, std::string method, std::string path,
                                  std::optional<Json> body) {
    std::function<QCoro::Task<Json>(std::string)> call = [registrar, method, path,
                                                          body](std::string token) -> QCoro::Task<Json> {
        ApiRequestOptions options;
        options.accessToken = std::move(token);
        options.body = body;
        // A create or delete goes out once: the server may have done it
        // before a connection broke.
        if (method != "PATCH") options.attempts = 1;
        co_return co_await registrar->api().requestApiJson(method, path, std::move(options));
    };
    co_return co_await callWithSessionToken<Json>(registrar, std::move(call));
}

// The account's id as one path segment: a stored id never reaches another path.
std::string userPath(const std::string& userId) {
    return std::string(kUsersPath) + "/" + QUrl::toPercentEncoding(QString::fromStdString(userId)).toStdString();
}

}  // namespace

QCoro::Task<Json> UsersRepository::createUserOnServer(Json body) {
    // The same account asked again after a lost answer goes under the same
    // key, so the server makes it once.
    MainDatabase& database = cache_.database();
    const KeptCreate create{"unconfirmed_create:user:" + trimText(textOf(findMember(body, "login"))), body,
                            cache_.clock().now()};
    const KeptCreateIds kept = keepCreateIds(database, create, [] {
        return Json{{"idempotency_key", generateUuidV4()}};
    });
    body["idempotency_key"] = kept.ids.at("idempotency_key");
    Json answer;
    std::exception_ptr failure;
    try {
        answer = co_await sendUserRequest(&registrar_, "POST", kUsersPath, std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    settleKeptCreate(database, create.name, failure, kUserUnconfirmedText);
    co_return answer;
}

QCoro::Task<Json> UsersRepository::updateUserOnServer(std::string userId, Json body) {
    co_return co_await sendUserRequest(&registrar_, "PATCH", userPath(userId), std::move(body));
}

QCoro::Task<Json> UsersRepository::deleteUserOnServer(std::string userId) {
    co_return co_await sendUserRequest(&registrar_, "DELETE", userPath(userId), std::nullopt);
}

void UsersRepository::upsertServerUserItem(const Json& item) {
    const Json* userMember = findMember(item, "user");
    const Json user = userMember != nullptr && userMember->is_object() ? *userMember : Json::object();
    const std::string userId = trimText(textOf(findMember(user, "id")));
    if (userId.empty()) return;
    cache_.runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache_.upsertEntityCacheRow(db, textOrNull(user, "updated_at"), userId, kUsersEntityType, user, std::nullopt);
        if (const Json* rows = findMember(item, "permissions"))
            replaceUserChildRows(db, kUserPermissionsEntityType, objectElements(rows), userId);
        if (const Json* rows = findMember(item, "user_accessible_points"))
            replaceUserChildRows(db, "user_accessible_points", objectElements(rows), userId);
    });
}

void UsersRepository::replaceUserChildRows(SqliteDatabase& db, std::string_view entityType,
                                           const std::vector<Json>& rows, const std::string& userId) {
    cache_.ensureEntityCacheSchemaOnce(db);
    std::set<std::string> kept;
    for (const Json& row : rows) {
        const std::string id = trimText(textOf(findMember(row, "id")));
        if (id.empty()) continue;
        kept.insert(id);
        std::optional<std::string> changedAt = textOrNull(row, "updated_at");
        if (!changedAt) changedAt = textOrNull(row, "created_at");
        cache_.upsertEntityCacheRow(db, changedAt, id, entityType, row, std::nullopt);
    }
    for (const CachedEntityRecord& cached : cache_.queryEntityCacheRows(entityType)) {
        if (trimText(textOf(findMember(cached.payload, "user_id"))) != userId) continue;
        if (kept.contains(cached.entity_id)) continue;
        writeEntityTombstone(db, cached.entity_id, entityType, cached.payload);
    }
}

void UsersRepository::writeEntityTombstone(SqliteDatabase& db, const std::string& entityId, std::string_view entityType,
                                           const Json& payload) {
    Json tombstone{{"id", entityId}};
    if (payload.is_object())
        for (const auto& [key, value] : payload.items()) tombstone[key] = value;
    cache_.ensureEntityCacheSchemaOnce(db);
    cache_.upsertEntityCacheRow(db, cache_.clock().now().toUtc().toIso8601(), entityId, entityType, tombstone,
                                std::nullopt, "delete");
}

}  // namespace nurv
