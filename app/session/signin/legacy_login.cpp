#include "session/signin/legacy_login.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "session/records/session_texts.h"
#include "session/signin/sync_device_registrar.h"
#include "session/store/offline_password_verifier.h"

namespace nurv {

namespace {

constexpr const char* kServerLoginDoneText = "Вход выполнен";
constexpr const char* kLocalLoginDoneText = "Вход выполнен локально";
constexpr const char* kNoUserReturnedText = "API не вернул пользователя";
constexpr const char* kLocalLoginNotFoundText = "API недоступен, локальный вход не найден: ";

std::string textColumn(const Json& row, const char* column, const std::string& fallback = {}) {
    const Json* value = findMember(row, column);
    if (value == nullptr || value->is_null()) return fallback;
    return value->is_string() ? value->get<std::string>() : value->dump();
}

// Usernames compare by Unicode case folding in our own code: SQLite's
// lower() folds ASCII only.
bool sameUsername(const std::string& stored, const std::string& login) {
    return toLowerText(stored) == toLowerText(login);
}

}  // namespace

RememberedLoginStore::RememberedLoginStore(MainDatabase& database, LegacyApiClient& api, Clock& clock,
                                           std::shared_ptr<DataProtector> protector)
    : database_(database), api_(api), clock_(clock), protector_(std::move(protector)) {}

void forgetLegacyCurrentUser(MainDatabase& database) {
    database.open()->execute("DELETE FROM app_meta WHERE key = ?", {kCurrentUserKey});
}

std::optional<std::string> RememberedLoginStore::loadRememberedLogin() {
    try {
        const std::optional<std::string> stored = readAppMetaValue(database_, kRememberedLoginKey);
        if (!stored || isBlank(*stored)) return std::nullopt;
        const bool isProtected = stored->starts_with(DpapiProtector::kPrefix);
        const std::optional<Json> decoded = tryParseJson(isProtected ? protector_.unprotect(*stored) : *stored);
        if (!decoded || !decoded->is_object()) return std::nullopt;
        const std::string username = trimText(memberText(*decoded, "username").value_or(std::string()));
        if (username.empty()) return std::nullopt;
        if (!isProtected) saveRememberedLogin(username);
        return username;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void RememberedLoginStore::saveRememberedLogin(const std::string& login) {
    const std::string trimmed = trimText(login);
    if (trimmed.empty()) {
        forgetRememberedLogin();
        return;
    }
    writeAppMetaValue(database_, kRememberedLoginKey, protector_.protect(Json{{"username", trimmed}}.dump()));
}

void RememberedLoginStore::forgetRememberedLogin() {
    database_.open()->execute("DELETE FROM app_meta WHERE key = ?", {std::string(kRememberedLoginKey)});
}

QCoro::Task<LegacyLoginResult> RememberedLoginStore::loginLegacyBackend(std::string login, std::string password) {
    const std::string trimmedLogin = trimText(login);
    const std::string trimmedPassword = trimText(password);
    if (trimmedLogin.empty() || trimmedPassword.empty()) throw StateError(kEnterLoginAndPasswordText);

    std::exception_ptr failure;
    try {
        const Json answer = co_await api_.requestLegacyLogin(trimmedLogin, trimmedPassword);
        const Json* user = findMember(answer, "user");
        if (user == nullptr || !user->is_object()) throw StateError(kNoUserReturnedText);
        const LoginRecord record = readLoginRecord(*user);
        storeLegacyUserRow(record, trimmedPassword);
        storeCurrentUser(record);
        co_return LegacyLoginResult{record, true, kServerLoginDoneText};
    } catch (...) {
        failure = std::current_exception();
    }

    std::string text;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        // A definite answer of the server about these credentials is final:
        // the local login stands in only for a server that cannot answer.
        if (error.status() == 401) {
            forgetLocalPassword(trimmedLogin);
            throw StateError(kWrongLoginOrPasswordText);
        }
        if (error.status() == 429) throw StateError(loginLockoutMessage(error.body()));
        if (error.status() == 403) {
            // what-for-code: the sign-in's person mapper tells the raw refusal in Russian; the log keeps it
            throw StateError("Сервер отклонил вход (код 403). Локальный вход не использован: " +
                             std::string(error.what()));
        }
        // what-for-code: the sign-in's person mapper tells it in Russian; the log keeps it
        text = error.what();
    } catch (const std::exception& error) {
        // The local store could not keep the login (read-only, full, locked,
        // damaged): no local login stands in, the failure is told by its kind.
        if (localFaultText(error)) throw;
        // what-for-code: the sign-in's person mapper tells it in Russian; the log keeps it
        text = error.what();
    } catch (...) {
        text = personErrorText(std::current_exception());
    }
    co_return loginAgainstLocalUsers(trimmedLogin, trimmedPassword, text);
}

LegacyLoginResult RememberedLoginStore::loginAgainstLocalUsers(const std::string& login, const std::string& password,
                                                               const std::string& errorText) {
    const std::string trimmedLogin = trimText(login);
    const std::string trimmedPassword = trimText(password);
    const std::vector<Json> rows = database_.open()->query(
        "SELECT id, username, password_hash, fullname, role, employee_id, permissions FROM users ORDER BY id");
    for (const Json& row : rows) {
        const std::string username = textColumn(row, "username");
        if (!sameUsername(username, trimmedLogin)) continue;
        if (!verifyOfflinePassword(textColumn(row, "password_hash"), username, trimmedPassword)) continue;
        LoginRecord record;
        record.id = row.value("id", Json(0)).is_number_integer() ? row["id"].get<std::int64_t>() : 0;
        record.login = username;
        record.fullName = textColumn(row, "fullname");
        record.role = textColumn(row, "role", "user");
        const Json* employee = findMember(row, "employee_id");
        if (employee != nullptr && employee->is_number_integer()) record.employeeId = employee->get<std::int64_t>();
        record.permissions = textColumn(row, "permissions");
        storeCurrentUser(record);
        return LegacyLoginResult{record, false, kLocalLoginDoneText};
    }
    throw StateError(kLocalLoginNotFoundText + errorText);
}

void RememberedLoginStore::storeLegacyUserRow(const LoginRecord& record, const std::string& password) {
    database_.open()->execute(
        "INSERT OR REPLACE INTO users (id, username, password_hash, fullname, role, employee_id, permissions, "
        "cached_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {record.id, record.login, offlinePasswordVerifier(record.login, password), record.fullName, record.role,
         record.employeeId ? Json(*record.employeeId) : Json(nullptr), record.permissions,
         clock_.now().toUtc().toIso8601()});
}

void RememberedLoginStore::storeCurrentUser(const LoginRecord& record) {
    writeAppMetaValue(database_, kCurrentUserKey, loginRecordToJson(record).dump());
}

void RememberedLoginStore::forgetLocalPassword(const std::string& login) {
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    for (const Json& row : db->query("SELECT id, username FROM users WHERE password_hash IS NOT NULL")) {
        if (!sameUsername(textColumn(row, "username"), login)) continue;
        db->execute("UPDATE users SET password_hash = NULL WHERE id = ?", {row["id"]});
    }
}

}  // namespace nurv
