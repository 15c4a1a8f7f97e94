#include "session/authority/account_authority.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "session/access/section_permissions.h"

#include <memory>

namespace nurv {
namespace {

std::optional<Instant> instantOf(const Json& row, std::string_view key) {
    const std::optional<std::string> text = memberString(row, key);
    if (!text) return std::nullopt;
    return Instant::parseIso8601(trimText(*text));
}

bool isLaterThan(const std::optional<Instant>& moment, const Instant& than) { return moment && *moment > than; }

Json employeeValue(const SessionUser& user) {
    if (user.employeeText) return *user.employeeText;
    if (user.employeeNumber) return *user.employeeNumber;
    return nullptr;
}

// The session's own rights as a section map: what its permissions text grants.
Json sessionRights(const SessionUser& user) { return parseSectionPermissions(user.permissions).toJson(); }

bool identityBusy(const AuthSessionStore& store) { return store.identityWritesInFlight() > 0; }

}  // namespace

SessionUser accountAuthorityFromRows(const SessionUser& user, const Instant& savedAt, const UserAuthorityRows& rows) {
    const Instant& t = savedAt;
    const bool snapshotNewer = rows.snapshotAt && isLaterThan(Instant::parseIso8601(trimText(*rows.snapshotAt)), t);
    const bool rowNewer = rows.userRow && isLaterThan(instantOf(*rows.userRow, "changed_at"), t);
    bool permissionNewer = false;
    for (const Json& row : rows.permissionRows)
        permissionNewer = permissionNewer || isLaterThan(instantOf(row, "changed_at"), t);
    if (!snapshotNewer && !rowNewer && !permissionNewer) return user;

    Json base;
    if (rowNewer) {
        const Json* payload = findMember(*rows.userRow, "payload");
        base = payload != nullptr && payload->is_object() ? *payload : Json::object();
    } else {
        base = Json{{"login", user.login},
                    {"full_name", user.fullName},
                    {"role", user.role},
                    {"employee_id", employeeValue(user)},
                    {"is_active", user.active}};
        // The session's partner is kept: only the users row may change it.
        if (user.partnerId) base["partner_id"] = *user.partnerId;
    }
    const std::string baseRole = memberText(base, "role").value_or(std::string());
    const bool roleChanged = normalizedKey(baseRole) != normalizedKey(user.role);

    Json rights = Json::object();
    if (!snapshotNewer && !roleChanged) rights = sessionRights(user);
    for (const Json& row : rows.permissionRows) {
        if (!snapshotNewer && !isLaterThan(instantOf(row, "changed_at"), t)) continue;
        const Json* payload = findMember(row, "payload");
        if (payload == nullptr || !payload->is_object()) continue;
        const std::string section = normalizedKey(memberText(*payload, "section").value_or(std::string()));
        if (section.empty()) continue;
        if (memberString(row, "operation").value_or("upsert") == "delete") {
            rights.erase(section);
            continue;
        }
        const auto granted = [&](std::string_view key) { return memberBool(*payload, key).value_or(false); };
        rights[section] = Json{{"access", granted("can_access")},
                               {"create", granted("can_create")},
                               {"edit", granted("can_edit")},
                               {"delete", granted("can_delete")}};
    }

    Json result = base;
    if (findMember(base, "employee_id") == nullptr) result["employee_id"] = employeeValue(user);
    result["id"] = trimText(user.id);
    const bool tombstone = rowNewer && memberString(*rows.userRow, "operation").value_or("upsert") == "delete";
    const std::optional<bool> active = memberBool(base, "is_active");
    result["is_active"] = !tombstone && active.value_or(true);
    Json permissions{{"__complete", true}};
    const Json normalized = normalizePermissionMapForRole(rights, baseRole);
    for (const auto& [key, value] : normalized.items()) permissions[key] = value;
    result["permissions"] = std::move(permissions);
    return readSessionUser(result);
}

QCoro::Task<std::optional<SessionUser>> readCurrentAccountAuthority(AuthSessionStore& store) {
    if (identityBusy(store)) co_return std::nullopt;
    const std::optional<AuthSession> first = co_await store.loadAuthSession();
    if (!first || identityBusy(store)) co_return std::nullopt;
    const std::int64_t a = store.identityGeneration();
    const std::string u = trimText(first->user.id);

    const UserAuthorityRows rows = readUserAuthorityRows(*store.database().open(), u);

    if (identityBusy(store)) co_return std::nullopt;
    const std::int64_t d = store.identityGeneration();
    const std::optional<AuthSession> second = co_await store.loadAuthSession();
    if (identityBusy(store) || d != store.identityGeneration() || !second) co_return std::nullopt;
    if (trimText(second->user.id) != u) co_return std::nullopt;
    if (a != d || second->savedAt != first->savedAt) co_return second->user;
    co_return accountAuthorityFromRows(first->user, first->savedAt, rows);
}

std::string sessionEmployeeTextOf(const SessionUser& user) {
    if (user.employeeText) return trimText(*user.employeeText);
    if (user.employeeNumber) return std::to_string(*user.employeeNumber);
    return {};
}

QCoro::Task<void> refreshAccountAuthority(AccountAuthorityShell shell) {
    SessionShellState& session = *shell.session;
    AuthSessionStore& store = *shell.store;
    if (!session.loginRecord) co_return;
    const std::int64_t loginId = session.loginRecord->id;
    const std::int64_t generation = session.loginGeneration;
    const Instant start = shell.clock->now().toUtc();
    const auto stillCurrent = [&] {
        return session.mounted && session.loginGeneration == generation && session.loginRecord &&
               session.loginRecord->id == loginId;
    };

    const std::optional<SessionUser> authority = co_await readCurrentAccountAuthority(store);
    if (!stillCurrent()) co_return;
    if (!authority || positiveStringHash(authority->id) != loginId) throw StateError(kAccountAuthorityUnavailableText);

    const bool stored = co_await store.storeRefreshedAuthority(*authority, start);
    if (!stillCurrent() || !stored) co_return;
    if (identityBusy(store)) co_return;
    const std::int64_t identity = store.identityGeneration();

    if (!authority->active) {
        if (shell.signOutForced) co_await shell.signOutForced();
        co_return;
    }
    LoginRecord next = loginRecordFromSessionUser(*authority);
    std::vector<QuickActionId> quickActions;
    if (shell.loadQuickActions) quickActions = co_await shell.loadQuickActions(next);
    if (!stillCurrent()) co_return;
    if (store.identityGeneration() != identity || identityBusy(store)) throw StateError(kAccountAuthorityChangedText);
    if (shell.apply) shell.apply(std::move(next), sessionEmployeeTextOf(*authority), std::move(quickActions));
}

}  // namespace nurv
