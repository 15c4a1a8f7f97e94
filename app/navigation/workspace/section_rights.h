#pragma once
// The section rights the workspace asks before it offers a screen, a button
// or an action: the four rights of a section and the composite checks of
// the screens. Pure functions of the signed-in user (null when nobody is
// signed in) and the backend kind; they never fail.

#include "core/enums/enums_core.h"
#include "session/access/section_permissions.h"
#include "session/records/login_record.h"

#include <optional>
#include <string_view>

namespace nurv {

// The parsed stored entry of the key, without the partner and super-role
// rules; none without a user.
std::optional<SectionPermission> rawSectionPermission(const LoginRecord* login, std::string_view key);

bool canEditParts(const LoginRecord* login);
bool canCreateParts(const LoginRecord* login);
bool canEditPartsSectionOnNext(const LoginRecord* login, BackendKind backend);
bool canEditPartsOnNext(const LoginRecord* login, BackendKind backend);
bool canEditInventoryOnNext(const LoginRecord* login, BackendKind backend);
bool canEditRepairsAsAdmin(const LoginRecord* login);
// An administrator with the rental section's edit right, or a
// super-administrator: who may reopen a closed rental ("Вернуть в
// действующие").
bool canEditRentalsAsAdmin(const LoginRecord* login);
bool canManagePayroll(const LoginRecord* login);
bool canEditSchedule(const LoginRecord* login);
bool canEditRepairs(const LoginRecord* login);
bool canSeeAdministrationSections(const LoginRecord* login);
// Whether the settings screen offers the organisation's working rules: the
// same test as the administration sections.
inline bool canManageSettings(const LoginRecord* login) { return canSeeAdministrationSections(login); }
bool isAdminOnNextBackend(const LoginRecord* login, BackendKind backend);
bool isSuperRoleLogin(const LoginRecord& login);
bool isPartnerLogin(const LoginRecord& login);

}  // namespace nurv
