#pragma once
// Saving the account part of the staff editor form and deleting an account:
// on the next backend through the users service, the answer cached once the
// server has taken it; on the legacy backend into users_cache with its
// queued table operation in one transaction, the typed password sealed
// apart from the queued payload.

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cache/records/user_record.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "session/records/auth_session.h"
#include "session/workspace/staff_editor_form.h"
#include "session/workspace/users_repository.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class AuthSessionStore;
class DataProtector;
class MainDatabase;

inline constexpr const char* kUserNotSavedTitle = "Пользователь не сохранен";
inline constexpr const char* kUserNotDeletedTitle = "Пользователь не удалён";
inline constexpr const char* kPartnerAccountRefusal =
    "Кабинет партнёра создаёт супер администратор без привязки к сотруднику.";
inline constexpr const char* kRightsNotConfirmedText = "Сервер не подтвердил выбранные права. Изменения не применены.";

// The columns of a users_cache row (no password column).
LegacyCacheRow userCacheRow(const UserRecord& user);
// The account's server UUID: its trimmed local_ref; StateError "User does
// not have a new API entity id" when empty.
std::string userServerId(const UserRecord& user);
// The stored session with a non-blank access token; else StateError "Sign in
// to the new API first".
QCoro::Task<AuthSession> requireNextSession(AuthSessionStore* sessions);
// The saved account of a create or update answer, the cache untouched.
UserRecord userRecordFromResponse(const Json& answer);

// What the body of an account request is built from.
struct UserRequestInputs {
    bool create = true;
    std::string login;
    std::string password;
    std::string fullName;
    std::string accountRole;
    SectionRightsMatrix rights;
    bool employeeLinkChanged = false;
    // The linked employee's UUID (none: no employee linked) and its points.
    std::optional<std::string> employeeUuid;
    std::vector<std::string> employeePointIds;
    std::string actingRole;
};
// Whether the request carries the employee link at all.
bool userRequestSendsEmployee(bool create, const std::string& serverRole, const std::string& actingRole,
                              bool employeeLinkChanged);
// The body with the keys in their order; StateError with the partner text
// for a partner account that breaks its rules.
Json buildUserRequestBody(const UserRequestInputs& inputs);

// The validation of the form before any save: the status text, or none.
std::optional<std::string> userFormRefusal(const StaffEditorForm& form);

struct NextUserServices {
    UsersRepository* users = nullptr;
    EntityCacheStore* cache = nullptr;
    AuthSessionStore* sessions = nullptr;
};
// The account saved on the server and cached; the saved record.
QCoro::Task<UserRecord> saveUserOnServer(NextUserServices services, StaffEditorForm form);

struct LegacyUserWrites {
    MainDatabase* database = nullptr;
    Clock* clock = nullptr;
    std::string deviceId;
    DataProtector* protector = nullptr;
};
// A new account: its queued "table.create" (password sealed apart) and its
// pending users_cache row, in one transaction; the cached record.
UserRecord createUserLegacy(const LegacyUserWrites& writes, const StaffEditorForm& form);
// An edited account: a patch of a delivered row or a change of its pending
// create, and its cache row marked pending, in one transaction.
void saveUserLegacy(const LegacyUserWrites& writes, const StaffEditorForm& form);

struct UserDeleteResult {
    std::optional<std::string> deletedEmployeeId;
    int removedShifts = 0;
};
QCoro::Task<UserDeleteResult> deleteUserOnNextBackend(NextUserServices services, UserRecord user);
void deleteUserLegacy(const LegacyUserWrites& writes, const UserRecord& user);
// "Пользователь удалён" with what the server removed along with it.
std::string userDeletedStatusText(const UserDeleteResult& result);
// The text a failed delete shows.
std::string userDeleteErrorText(const std::exception_ptr& failure);

}  // namespace nurv
