#include "staff/accounts/user_account_save.h"

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cash/shifts/rows/local_pending_id.h"
#include "cash/shifts/writes/legacy_cash_rows.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/errors/person_error_text.h"
#include "core/json/lenient_values.h"
#include "inventory/fleet/legacy_bike_writes.h"
#include "session/records/role_words.h"
#include "session/records/session_texts.h"
#include "session/store/auth_session_store.h"
#include "sync/legacy/legacy_operation_queue.h"
#include "sync/legacy/legacy_operation_secrets.h"
#include "sync/legacy/queued_table_operations.h"

namespace nurv {

namespace {

constexpr const char* kUsersTable = "users";

Json objectMember(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    return member != nullptr && member->is_object() ? *member : Json::object();
}

std::vector<Json> accountListElements(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    if (member == nullptr || !member->is_array()) return {};
    return std::vector<Json>(member->begin(), member->end());
}

std::vector<Json> listMember(const Json& object, std::string_view key) {
    std::vector<Json> rows;
    for (Json& row : accountListElements(object, key))
        if (row.is_object()) rows.push_back(std::move(row));
    return rows;
}

std::string accountText(const Json& object, std::string_view key) {
    return trimText(memberText(object, key).value_or(std::string()));
}

std::string accountElementText(const Json& value) {
    if (value.is_null()) return {};
    return trimText(value.is_string() ? value.get<std::string>() : value.dump());
}

std::string trimmedRoleOrUser(const std::string& role) {
    const std::string trimmed = trimText(role);
    return trimmed.empty() ? std::string("user") : trimmed;
}

// The linked employee's cached entity: the one whose entity id hashes to
// the numeric id the lists know it by.
std::optional<CachedEntityRecord> cachedEmployeeByNumericId(EntityCacheStore& cache, std::int64_t id) {
    for (const CachedEntityRecord& row : cache.queryEntityCacheRows("employees"))
        if (row.operation != "delete" && stablePositiveHash31(row.entity_id) == id) return row;
    return std::nullopt;
}

std::vector<std::string> employeePointIdsOf(const Json& payload) {
    std::vector<std::string> ids;
    for (const Json& value : accountListElements(payload, "point_ids")) {
        const std::string id = accountElementText(value);
        if (!id.empty()) ids.push_back(id);
    }
    if (ids.empty()) {
        const std::string point = accountText(payload, "point_id");
        if (!point.empty()) ids.push_back(point);
    }
    return ids;
}

std::int64_t localUserId(const Clock& clock) { return -(clock.now().microsSinceEpoch() / 1000); }

// The id of the undelivered operation that now carries the account's
// change: its newest pending patch, or its pending create.
std::optional<std::string> pendingUserOperationId(SqliteDatabase& db, const UserRecord& user,
                                                  const std::string& localRef) {
    if (user.id > 0) {
        const std::optional<Json> row =
            db.queryOne(std::string("SELECT id FROM outbox_operations WHERE ") + kUnsentLegacyOperationSql +
                            " AND operation_type = 'table.patch' AND table_name = ? AND row_id = ? "
                            "ORDER BY created_at DESC, rowid DESC LIMIT 1",
                        {kUsersTable, std::to_string(user.id)});
        if (row) return row->value("id", std::string());
        return std::nullopt;
    }
    const std::vector<Json> creates = pendingTableCreatesByLocalRef(db, localRef, kUsersTable);
    if (creates.empty()) return std::nullopt;
    return creates.front().value("id", std::string());
}

void dropOrphanSecrets(SqliteDatabase& db) {
    // Secrets of operations that were dropped with their account.
    db.execute(
        "CREATE TABLE IF NOT EXISTS outbox_operation_secrets (operation_id TEXT NOT NULL, field TEXT NOT NULL, "
        "sealed TEXT NOT NULL, PRIMARY KEY (operation_id, field))",
        {});
    db.execute("DELETE FROM outbox_operation_secrets WHERE operation_id NOT IN (SELECT id FROM outbox_operations)", {});
}

}  // namespace

LegacyCacheRow userCacheRow(const UserRecord& user) { return legacyUserCacheRow(user); }

std::string userServerId(const UserRecord& user) {
    const std::string id = trimText(user.local_ref.value_or(std::string()));
    if (id.empty()) throw StateError("User does not have a new API entity id");
    return id;
}

QCoro::Task<AuthSession> requireNextSession(AuthSessionStore* sessions) {
    const std::optional<AuthSession> session = co_await sessions->loadAuthSession();
    if (!session || trimText(session->tokens.accessToken).empty()) throw StateError("Sign in to the new API first");
    co_return *session;
}

UserRecord userRecordFromResponse(const Json& answer) {
    const Json user = objectMember(answer, "user");
    CachedEntityRecord row;
    row.entity_id = accountText(user, "id");
    row.entity_type = "users";
    row.payload = user;
    return userRecordFromCacheRow(row, listMember(answer, "permissions"));
}

bool userRequestSendsEmployee(bool create, const std::string& serverRole, const std::string& actingRole,
                              bool employeeLinkChanged) {
    if (create || serverRole == "partner") return true;
    return isSuperAdminRoleWord(actingRole) && employeeLinkChanged;
}

Json buildUserRequestBody(const UserRequestInputs& in) {
    const std::string serverRole = normaliseServerRole(in.accountRole);
    const bool superAdmin = isSuperAdminRoleWord(in.actingRole);
    if (serverRole == "partner" && (!isSuperAdminRole(in.actingRole) || in.employeeUuid))
        throw StateError(kPartnerAccountRefusal);
    const bool sendEmployee = userRequestSendsEmployee(in.create, serverRole, in.actingRole, in.employeeLinkChanged);
    Json body = Json::object();
    body["login"] = trimText(in.login);
    if (!trimText(in.password).empty()) body["password"] = in.password;
    body["full_name"] = trimText(in.fullName);
    body["is_active"] = true;
    if (in.create || superAdmin) body["role"] = serverRole;
    if (superAdmin)
        body["permissions"] =
            serverRole == "super_admin" || serverRole == "partner" ? Json::array() : permissionRowsForServer(in.rights);
    if (sendEmployee) {
        body["employee_id"] = in.employeeUuid ? Json(*in.employeeUuid) : Json();
        if (!in.create && !in.employeeUuid) body["confirm_unlink_employee"] = true;
        if (superAdmin) {
            Json points = Json::array();
            if (in.employeeUuid)
                for (const std::string& id : in.employeePointIds) points.push_back(id);
            body["point_ids"] = points;
        }
    }
    return body;
}

std::optional<std::string> userFormRefusal(const StaffEditorForm& form) {
    const bool create = !form.editedAccount.has_value();
    if (trimText(form.accountLogin).empty() || trimText(form.accountFullName).empty() ||
        (create && trimText(form.accountPassword).empty()))
        return std::string(create ? "Для пользователя нужны логин, пароль и имя"
                                  : "Для пользователя нужны логин и имя");
    if (roleNeedsEmployee(form.accountRole) && !form.linkedEmployeeId)
        return std::string("Для аккаунта сотрудника обязательно выберите сотрудника");
    return std::nullopt;
}

QCoro::Task<UserRecord> saveUserOnServer(NextUserServices services, StaffEditorForm form) {
    // Compared as sent: the server keeps the shop open and the control
    // sections at access only whatever the matrix held.
    const SectionRightsMatrix requested = rightsMatrixAsSent(form.rightsMatrix);
    const AuthSession session = co_await requireNextSession(services.sessions);
    UserRequestInputs inputs;
    inputs.create = !form.editedAccount.has_value();
    inputs.login = form.accountLogin;
    inputs.password = form.accountPassword;
    inputs.fullName = form.accountFullName;
    inputs.accountRole = form.accountRole;
    inputs.rights = form.rightsMatrix;
    inputs.employeeLinkChanged = form.employeeLinkChanged;
    inputs.actingRole = session.user.role;
    const std::string serverRole = normaliseServerRole(form.accountRole);
    if (userRequestSendsEmployee(inputs.create, serverRole, inputs.actingRole, inputs.employeeLinkChanged) &&
        form.linkedEmployeeId) {
        const std::optional<CachedEntityRecord> employee =
            cachedEmployeeByNumericId(*services.cache, *form.linkedEmployeeId);
        if (!employee) throw StateError("Selected employee is not available in the new API");
        inputs.employeeUuid = employee->entity_id;
        inputs.employeePointIds = employeePointIdsOf(employee->payload);
    }
    Json body = buildUserRequestBody(inputs);
    // Only rights the request carried are checked in the answer: a partner's
    // or a super-administrator's account carries none, an administrator
    // sends none.
    const Json* sentRights = findMember(body, "permissions");
    const bool rightsSent = sentRights != nullptr && sentRights->is_array() && !sentRights->empty();
    Json answer;
    if (inputs.create) {
        answer = co_await services.users->createUserOnServer(std::move(body));
    } else {
        const std::string id = userServerId(*form.editedAccount);
        answer = co_await services.users->updateUserOnServer(id, std::move(body));
    }
    services.users->upsertServerUserItem(answer);
    const UserRecord saved = userRecordFromResponse(answer);
    if (rightsSent && !isSuperAdminRoleWord(form.accountRole) &&
        !sameSectionRights(requested, rightsMatrixFromPermissions(saved.permissions)))
        throw StateError(kRightsNotConfirmedText);
    co_return saved;
}

UserRecord createUserLegacy(const LegacyUserWrites& writes, const StaffEditorForm& form) {
    UserRecord user;
    user.id = localUserId(*writes.clock);
    user.username = trimText(form.accountLogin);
    user.fullname = trimText(form.accountFullName);
    user.role = trimmedRoleOrUser(form.accountRole);
    user.employee_id = form.linkedEmployeeId;
    user.permissions = "{}";
    user.local_ref = makeLocalPendingId("user", writes.clock->now());
    user.local_state = "pending_create";
    Json payload = Json::object();
    payload["username"] = user.username;
    payload["fullname"] = user.fullname;
    payload["role"] = user.role;
    payload["employee_id"] = user.employee_id ? Json(*user.employee_id) : Json();
    payload["permissions"] = user.permissions;
    payload["local_ref"] = *user.local_ref;
    const std::string cachedAt = writes.clock->now().toUtc().toIso8601();
    SqliteDatabase& db = *writes.database->open();
    // The queued create and its cache row together: a row without its
    // operation would never reach the server, an operation without its row
    // would not be shown.
    db.transaction([&] {
        const std::string operationId = insertLegacyOutboxOperation(db, *writes.clock, writes.deviceId, "table.create",
                                                                    payload, std::nullopt, kUsersTable);
        storeLegacyOperationSecret(db, *writes.protector, operationId, "password", form.accountPassword);
        insertLegacyCacheRow(db, LegacyCacheTable::users, userCacheRow(user), cachedAt);
    });
    return user;
}

void saveUserLegacy(const LegacyUserWrites& writes, const StaffEditorForm& form) {
    const UserRecord& user = *form.editedAccount;
    std::string localRef = trimText(user.local_ref.value_or(std::string()));
    if (localRef.empty()) localRef = makeLocalPendingId("user", writes.clock->now());
    const std::string permissions = trimText(user.permissions).empty() ? std::string("{}") : user.permissions;
    Json fields = Json::object();
    fields["username"] = trimText(form.accountLogin);
    fields["fullname"] = trimText(form.accountFullName);
    fields["role"] = trimmedRoleOrUser(form.accountRole);
    fields["employee_id"] = form.linkedEmployeeId ? Json(*form.linkedEmployeeId) : Json();
    fields["permissions"] = permissions;
    fields["local_ref"] = localRef;
    const bool sent = user.id > 0;
    const bool newPassword = !trimText(form.accountPassword).empty();
    const std::string cachedAt = writes.clock->now().toUtc().toIso8601();
    SqliteDatabase& db = *writes.database->open();
    db.transaction([&] {
        // An account made here whose create has gone out queues nothing: a
        // second create would make a second account on the server.
        if (sent) {
            queueTablePatch(db, *writes.clock, writes.deviceId, fields, user.id, kUsersTable);
        } else {
            mergeIntoPendingTableCreate(db, *writes.clock, kUsersTable, localRef, fields);
        }
        if (newPassword) {
            const std::optional<std::string> operationId = pendingUserOperationId(db, user, localRef);
            if (operationId)
                storeLegacyOperationSecret(db, *writes.protector, *operationId, "password", form.accountPassword);
        }
        db.execute(
            "UPDATE users_cache SET username = ?, fullname = ?, role = ?, employee_id = ?, permissions = ?, "
            "local_ref = ?, local_state = ?, cached_at = ? WHERE id = ?",
            {fields["username"], fields["fullname"], fields["role"], fields["employee_id"], permissions, localRef,
             std::string(sent ? "pending_patch" : "pending_create"), cachedAt, user.id});
    });
}

QCoro::Task<UserDeleteResult> deleteUserOnNextBackend(NextUserServices services, UserRecord user) {
    const std::string id = userServerId(user);
    const Json answer = co_await services.users->deleteUserOnServer(id);
    UserDeleteResult result;
    const Json employee = objectMember(answer, "deleted_employee");
    const std::string employeeId = accountText(employee, "id");
    if (!employeeId.empty()) result.deletedEmployeeId = employeeId;
    std::vector<std::string> shifts;
    for (const Json& value : accountListElements(answer, "deleted_future_schedule_ids")) {
        const std::string shift = accountElementText(value);
        if (!shift.empty()) shifts.push_back(shift);
    }
    result.removedShifts = static_cast<int>(shifts.size());
    EntityCacheStore& cache = *services.cache;
    UsersRepository& users = *services.users;
    const std::vector<CachedEntityRecord> permissionRows = cache.queryEntityCacheRows(kUserPermissionsEntityType);
    const std::vector<CachedEntityRecord> pointRows = cache.queryEntityCacheRows("user_accessible_points");
    cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
        users.writeEntityTombstone(db, id, kUsersEntityType, Json{{"id", id}});
        for (const auto* rows : {&permissionRows, &pointRows})
            for (const CachedEntityRecord& row : *rows)
                if (row.operation != "delete" && accountText(row.payload, "user_id") == id)
                    users.writeEntityTombstone(db, row.entity_id, row.entity_type, row.payload);
        if (result.deletedEmployeeId) users.writeEntityTombstone(db, *result.deletedEmployeeId, "employees", employee);
        for (const std::string& shift : shifts)
            users.writeEntityTombstone(db, shift, "cash_shifts",
                                       Json{{"id", shift}, {"schedule_source", "work_schedule"}});
    });
    co_return result;
}

void deleteUserLegacy(const LegacyUserWrites& writes, const UserRecord& user) {
    SqliteDatabase& db = *writes.database->open();
    db.transaction([&] {
        if (user.id > 0) {
            dropPendingRowPatches(db, kUsersTable, user.id);
            insertLegacyOutboxOperation(db, *writes.clock, writes.deviceId, "table.delete", Json{{"id", user.id}},
                                        std::to_string(user.id), kUsersTable);
        } else {
            deletePendingTableCreateByLocalRef(db, trimText(user.local_ref.value_or(std::string())), kUsersTable);
        }
        dropOrphanSecrets(db);
        db.execute("DELETE FROM users_cache WHERE id = ?", {user.id});
    });
}

std::string userDeletedStatusText(const UserDeleteResult& result) {
    std::string text = "Пользователь удалён";
    if (result.deletedEmployeeId) text += " · связанный сотрудник удалён";
    if (result.removedShifts > 0) text += " · будущие смены убраны из графика";
    return text;
}

std::string userDeleteErrorText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        // Only a text detail is shown; a list or an object is never printed.
        const std::optional<Json> body = tryParseJson(error.body());
        const std::optional<std::string> given =
            body && body->is_object() ? memberString(*body, "detail") : std::nullopt;
        const std::string detail = trimText(given.value_or(std::string()));
        if (!detail.empty()) {
            if (detail == "Administrator cannot delete own account")
                return "Нельзя удалить собственный аккаунт из текущей сессии.";
            if (detail == "Only a superadministrator may manage an administrator account")
                return "Удалять администраторов и других суперадминистраторов может только суперадминистратор.";
            if (detail == "Inactive user" || detail == "Invalid token") return kSessionExpiredText;
            return detail;
        }
        switch (error.status()) {
            case 401:
                return kSessionExpiredText;
            case 403:
                return "Недостаточно прав для изменения пользователя.";
            case 404:
                return "Пользователь уже удалён или не найден.";
            default:
                return "Сервер отклонил изменение пользователя (код " + std::to_string(error.status()) + ").";
        }
    } catch (...) {
        // A time-out or a lost connection in Russian, never the transport's text.
        return personErrorText(failure);
    }
}

}  // namespace nurv
