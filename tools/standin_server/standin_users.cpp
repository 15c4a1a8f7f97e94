/*
 * Answers requests that create, change, delete and partner-link accounts held in a shared state
 * document. The create, update and delete handlers first judge the caller's role, then work on a
 * copy of the account list, put it back with setPart and call save, so a refusal on the way leaves
 * the stored accounts as they were. Create and update share one routine that applies the body to
 * an account and one that shapes the answer. Relinking a partner follows the same
 * copy-and-put-back path but leaves the role check and the save to its caller.
 */
#include "standin_users.h"

#include "core/crypto/identifiers.h"
#include "server_answers/server_answers.h"
#include "standin_route_table.h"
#include "standin_state.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

// Gives an empty string when the role is absent or not a string. An empty role matches neither
// administrator word, so such a caller is refused by the handlers.
std::string roleOf(const Json& account) {
    const Json user = account.value("user", Json::object());
    const Json* role = findMember(user, "role");
    return role != nullptr && role->is_string() ? role->get<std::string>() : std::string();
}

std::string userIdOf(const Json& account) {
    const Json user = account.value("user", Json::object());
    const Json* id = findMember(user, "id");
    return id != nullptr && id->is_string() ? id->get<std::string>() : std::string();
}

bool isAdministrator(const std::string& role) { return role == "admin" || role == "super_admin"; }

std::string textOf(const Json& body, const char* key) {
    const Json* value = findMember(body, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// The result carries its own random salt and cost settings, so hashing one password twice gives
// two different texts; check a password with libsodium's verify call, not by comparing hashes.
std::string hashedPassword(const std::string& password) {
    // sodium_init returns 1 when the library is already running, so repeated calls are fine and
    // only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hash failed");
    return hash;
}

// The stored rights rows of the account, each tagged with its user.
Json rightsRowsOf(const Json& account) {
    Json rows = Json::array();
    const std::string userId = userIdOf(account);
    int n = 0;
    // Each row is taken by value, so the tags go on the copy and the stored rows stay untagged.
    // The number is the row's position: user u7 with two rows gets perm-u7-1 and perm-u7-2, and an
    // id can name another row once the list is replaced.
    for (Json row : account.value("permission_rows", Json::array())) {
        row["id"] = "perm-" + userId + "-" + std::to_string(++n);
        row["user_id"] = userId;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Builds the answer from chosen parts instead of copying the account, which keeps the account's
// password_hash key out of it. The login is taken from the account's top level and overrides one
// inside the user object.
Json accountAnswer(const Json& account) {
    Json user = account.value("user", Json::object());
    user["login"] = account.value("login", std::string());
    Json points = Json::array();
    const std::string userId = userIdOf(account);
    for (const Json& point : account.value("point_ids", Json::array()))
        if (point.is_string())
            points.push_back(
                {{"id", "uap-" + userId + "-" + point.get<std::string>()}, {"user_id", userId}, {"point_id", point}});
    return Json{{"user", user}, {"permissions", rightsRowsOf(account)}, {"user_accessible_points", points}};
}

ServerResponse refused(int status, const std::string& detail) {
    return ServerResponse::json(status, Json{{"detail", detail}});
}

// The parts of a body an administrator may not send.
bool limitedToSuperAdministrator(const Json& body, bool create) {
    // The mere presence of one of these keys is enough, whatever its value.
    if (findMember(body, "permissions") != nullptr || findMember(body, "employee_id") != nullptr ||
        findMember(body, "point_ids") != nullptr || findMember(body, "confirm_unlink_employee") != nullptr)
        return true;
    const Json* role = findMember(body, "role");
    if (role == nullptr) return false;
    // On an update a role key counts even if it repeats the present role. On a create, employee
    // and manager pass, while partner, admin or a role that is not a string is limited.
    if (!create) return true;
    const std::string word = role->is_string() ? role->get<std::string>() : std::string();
    return word != "employee" && word != "manager";
}

bool grantedIn(const Json& row, const char* key) {
    const Json* value = findMember(row, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

// The user's rights text with the sections of the given rights rows as they
// grant: the sign-in, refresh and account answers carry this text, so it
// follows a change of the rows.
std::string rightsTextWithRows(const Json& user, const Json& rows) {
    // Starts from the sections already in the text, so those without a row survive. With "stock"
    // in the text and one row for "cash" that has only can_access true, the result holds the old
    // "stock" and a "cash" with access true and the other three false. If two rows name one
    // section, the later wins.
    Json rights = Json::object();
    if (const Json* text = findMember(user, "permissions"); text != nullptr && text->is_string())
        rights = Json::parse(text->get<std::string>(), nullptr, false);
    // Parsing runs with exceptions off, so broken text yields a discarded value, which is no
    // object and is replaced here by an empty one.
    if (!rights.is_object()) rights = Json::object();
    for (const Json& row : rows) {
        if (!row.is_object()) continue;
        const std::string section = textOf(row, "section");
        if (section.empty()) continue;
        rights[section] = Json{{"access", grantedIn(row, "can_access")},
                               {"create", grantedIn(row, "can_create")},
                               {"edit", grantedIn(row, "can_edit")},
                               {"delete", grantedIn(row, "can_delete")}};
    }
    return rights.dump();
}

// Applies the body's account fields. The account's own keys first: a new
// key moves the others, so the user object is taken afterwards.
void applyAccountBody(Json& account, const Json& body) {
    // An empty, absent or non-string login or password leaves the stored one in place, so an
    // update can send only the fields it changes.
    const std::string login = textOf(body, "login");
    if (!login.empty()) account["login"] = login;
    if (const std::string password = textOf(body, "password"); !password.empty())
        account["password_hash"] = hashedPassword(password);
    if (const Json* rows = findMember(body, "permissions"); rows != nullptr && rows->is_array())
        account["permission_rows"] = *rows;
    if (const Json* points = findMember(body, "point_ids"); points != nullptr && points->is_array())
        account["point_ids"] = *points;
    Json user = account.value("user", Json::object());
    // The login is kept both on the account and in its user object; the two must change together.
    if (!login.empty()) user["login"] = login;
    if (const Json* rows = findMember(body, "permissions"); rows != nullptr && rows->is_array())
        user["permissions"] = rightsTextWithRows(user, *rows);
    // For these fields presence decides, not content: an empty full_name clears the name, and a
    // null employee_id is stored as null.
    if (findMember(body, "full_name") != nullptr) user["full_name"] = textOf(body, "full_name");
    if (findMember(body, "is_active") != nullptr) user["is_active"] = body.value("is_active", true);
    if (findMember(body, "role") != nullptr) user["role"] = textOf(body, "role");
    if (const Json* employee = findMember(body, "employee_id")) user["employee_id"] = *employee;
    account["user"] = std::move(user);
}

}  // namespace

ServerResponse standinCreateUser(StandinState& state, const Json& caller, const Json& body) {
    const std::string role = roleOf(caller);
    if (!isAdministrator(role)) return refused(403, "Not enough permissions");
    if (role != "super_admin" && limitedToSuperAdministrator(body, true))
        return refused(403, "Only a superadministrator may manage roles and rights");
    const std::string login = textOf(body, "login");
    if (login.empty() || textOf(body, "password").empty()) return refused(422, "Login and password are required");
    // A create repeated under its idempotency key makes nothing: the repeat
    // gets the account made first.
    const std::string key = textOf(body, "idempotency_key");
    Json& keys = state.section("user_create_keys");
    if (!key.empty() && keys.contains(key)) {
        // If the account made under this key has since been deleted, the loop finds nothing and
        // the create goes on, after which the key points to the new account.
        for (const Json& account : state.document().at("accounts"))
            if (userIdOf(account) == keys[key].get<std::string>())
                return ServerResponse::json(201, accountAnswer(account));
    }
    if (state.accountByLogin(login)) return refused(409, "Login already exists");
    // These are defaults the body may override: without a role the account is an employee, and
    // without is_active it is active. The id is always generated here.
    Json account = Json{{"login", login},
                        {"user", {{"id", generateUuidV4()}, {"role", "employee"}, {"is_active", true}}},
                        {"point_ids", Json::array()}};
    applyAccountBody(account, body);
    Json accounts = state.document().at("accounts");
    accounts.push_back(account);
    state.setPart("accounts", accounts);
    // Noted before the save, so a single save follows both the new account and its key.
    if (!key.empty()) keys[key] = userIdOf(account);
    state.save();
    return ServerResponse::json(201, accountAnswer(account));
}

ServerResponse standinUpdateUser(StandinState& state, const Json& caller, const std::string& userId, const Json& body) {
    const std::string role = roleOf(caller);
    if (!isAdministrator(role)) return refused(403, "Not enough permissions");
    if (role != "super_admin" && limitedToSuperAdministrator(body, false))
        return refused(403, "Only a superadministrator may manage roles and rights");
    Json accounts = state.document().at("accounts");
    for (Json& account : accounts) {
        if (userIdOf(account) != userId) continue;
        // An administrator may change their own account but not that of another administrator or a
        // super-administrator.
        if (role != "super_admin" && isAdministrator(roleOf(account)) && userIdOf(caller) != userId)
            return refused(403, "Only a superadministrator may manage an administrator account");
        // Works on an element of the copied list, so an exception here, such as a failed password
        // hash, leaves the state unchanged.
        applyAccountBody(account, body);
        const Json answer = accountAnswer(account);
        state.setPart("accounts", accounts);
        state.save();
        return ServerResponse::json(200, answer);
    }
    return refused(404, "User not found");
}

std::optional<std::string> standinRelinkPartnerAccount(StandinState& state, const std::string& partnerId,
                                                       const std::string& userId) {
    Json accounts = state.document().at("accounts");
    if (!userId.empty()) {
        const auto named = std::find_if(accounts.begin(), accounts.end(),
                                        [&userId](const Json& account) { return userIdOf(account) == userId; });
        if (named == accounts.end() || roleOf(*named) != "partner") return "Аккаунт партнёра не найден.";
        // A link to the same partner passes, so repeating a relink is harmless.
        const std::string linked = textOf(named->value("user", Json::object()), "partner_id");
        if (!linked.empty() && linked != partnerId) return "Аккаунт уже связан с другим партнёром.";
    }
    for (Json& account : accounts) {
        if (!account.contains("user") || !account["user"].is_object()) continue;
        Json& user = account["user"];
        // The test for an empty id matters on an unlink: an account without an id also reads as
        // empty and would otherwise be linked. Moving partner p1 from account a to b sets b to p1
        // and a to null in one pass.
        if (userIdOf(account) == userId && !userId.empty())
            user["partner_id"] = partnerId;
        else if (textOf(user, "partner_id") == partnerId)
            user["partner_id"] = nullptr;
    }
    state.setPart("accounts", accounts);
    return std::nullopt;
}

ServerResponse standinDeleteUser(StandinState& state, const Json& caller, const std::string& userId) {
    const std::string role = roleOf(caller);
    if (!isAdministrator(role)) return refused(403, "Not enough permissions");
    // Holds for a super-administrator too, and comes before the search for the account.
    if (userIdOf(caller) == userId) return refused(400, "Administrator cannot delete own account");
    Json kept = Json::array();
    bool found = false;
    // Collects the accounts that stay; the state is replaced only after the loop, so the refusal
    // inside it deletes nothing.
    for (const Json& account : state.document().at("accounts")) {
        if (userIdOf(account) != userId) {
            kept.push_back(account);
            continue;
        }
        if (role != "super_admin" && isAdministrator(roleOf(account)))
            return refused(403, "Only a superadministrator may manage an administrator account");
        found = true;
    }
    if (!found) return refused(404, "User not found");
    state.setPart("accounts", kept);
    state.save();
    return ServerResponse::json(200,
                                Json{{"deleted_employee", nullptr}, {"deleted_future_schedule_ids", Json::array()}});
}

}  // namespace nurv::standin
