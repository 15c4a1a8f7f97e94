#pragma once
// The signed-in user's authority as the entity cache tells it now: the
// stored session's user with newer "users" and "user_permissions" rows
// applied, stored back into the session and the offline auth cache, and then
// handed to the shell. A user made inactive elsewhere is signed out.

#include "core/base/instant.h"
#include "core/enums/enums_core.h"
#include "core/enums/enums_navigation.h"
#include "session/records/auth_session.h"
#include "session/records/login_record.h"
#include "session/scope/session_shell_state.h"
#include "session/store/auth_session_store.h"
#include "session/store/user_authority_rows.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kAccountAuthorityUnavailableText = "Current account authority is unavailable";
inline constexpr const char* kAccountAuthorityChangedText = "Current account authority changed during UI refresh";

// The session user `user` (stored at `savedAt`) with the cached rows that are
// newer than the session applied. Unchanged when nothing is newer. Without a
// newer snapshot or role change the session's own rights are the starting
// point, so one newer row changes one section and keeps the others.
SessionUser accountAuthorityFromRows(const SessionUser& user, const Instant& savedAt, const UserAuthorityRows& rows);

// The user the signed-in session has now, or none when it cannot be told
// (identity writes in flight, no session, or the session changed while the
// rows were read). A session stored meanwhile gives its user unchanged.
QCoro::Task<std::optional<SessionUser>> readCurrentAccountAuthority(AuthSessionStore& store);

// The employee server id of a session user as text: the employee text, else
// the employee number; empty when it has none.
std::string sessionEmployeeTextOf(const SessionUser& user);

// What the refresh needs of the shell.
struct AccountAuthorityShell {
    SessionShellState* session = nullptr;
    AuthSessionStore* store = nullptr;
    Clock* clock = nullptr;
    BackendKind backend = BackendKind::next;
    // Forced sign-out of a user made inactive.
    std::function<QCoro::Task<void>()> signOutForced;
    std::function<QCoro::Task<std::vector<QuickActionId>>(LoginRecord)> loadQuickActions;
    // Installs the new login record, the session employee text and the quick
    // actions, and moves the shell off a section the user may no longer open.
    std::function<void(LoginRecord, std::string employeeText, std::vector<QuickActionId>)> apply;
};

// Recomputes and stores the signed-in user's authority and applies it to the
// shell; gives way (applies nothing) when a login, sign-out or session write
// happens meanwhile. Fails with kAccountAuthorityUnavailableText when no
// authority of the signed-in user can be read.
QCoro::Task<void> refreshAccountAuthority(AccountAuthorityShell shell);

}  // namespace nurv
