/*
 * Answers yes-or-no questions about a user by combining the stored section entry, the role word
 * and the backend kind. Some checks read the stored entry directly through rawHas, others ask
 * canEditInSection, and the two are not interchangeable.
 */
#include "navigation/workspace/section_rights.h"

#include "session/records/role_words.h"

namespace nurv {
namespace {

// A right counts only together with access: an entry with edit set but access unset gives false,
// as does a missing entry or user.
bool rawHas(const LoginRecord* login, std::string_view key, bool SectionPermission::*right) {
    auto raw = rawSectionPermission(login, key);
    return raw && raw->access && (*raw).*right;
}

bool roleName(const LoginRecord* login) { return login && isAdministratorRoleName(login->role); }
bool superWord(const LoginRecord* login) { return login && isSuperRoleLogin(*login); }

}  // namespace

std::optional<SectionPermission> rawSectionPermission(const LoginRecord* login, std::string_view key) {
    if (!login) return std::nullopt;
    // The stored permissions are parsed anew on each call.
    return parseSectionPermissions(login->permissions).find(key);
}

bool canEditParts(const LoginRecord* login) { return rawHas(login, "parts", &SectionPermission::edit); }
bool canCreateParts(const LoginRecord* login) { return rawHas(login, "parts", &SectionPermission::create); }

bool canEditPartsSectionOnNext(const LoginRecord* login, BackendKind backend) {
    return canEditInSection(login, "parts") && backend == BackendKind::next;
}

bool canEditPartsOnNext(const LoginRecord* login, BackendKind backend) {
    // Unlike the repair and rental checks below, this one has no super-role shortcut: the stored
    // edit right is required.
    return isAdministratorLogin(login) && canEditParts(login) && backend == BackendKind::next;
}

bool canEditInventoryOnNext(const LoginRecord* login, BackendKind backend) {
    return isAdministratorLogin(login) && canEditInSection(login, "inventory") && backend == BackendKind::next;
}

bool canEditRepairsAsAdmin(const LoginRecord* login) {
    // The super role word replaces only the stored right; the administrator test must pass in
    // either case.
    return isAdministratorLogin(login) && (superWord(login) || rawHas(login, "repair", &SectionPermission::edit));
}

bool canEditRentalsAsAdmin(const LoginRecord* login) {
    return isAdministratorLogin(login) && (superWord(login) || rawHas(login, "rental", &SectionPermission::edit));
}

bool canManagePayroll(const LoginRecord* login) {
    // Payroll asks for the create right, not edit.
    return isAdministratorLogin(login) && (superWord(login) || rawHas(login, "payroll", &SectionPermission::create));
}

bool canEditSchedule(const LoginRecord* login) { return canEditInSection(login, "schedule"); }
bool canEditRepairs(const LoginRecord* login) { return canEditInSection(login, "repair"); }

bool canSeeAdministrationSections(const LoginRecord* login) {
    // The role name is enough by itself; otherwise access to one of the four sections will do, so
    // a user with only "export" passes.
    if (roleName(login)) return true;
    for (std::string_view key : {"users", "points", "export", "diagnostics"}) {
        auto raw = rawSectionPermission(login, key);
        if (raw && raw->access) return true;
    }
    return false;
}

bool isAdminOnNextBackend(const LoginRecord* login, BackendKind backend) {
    return backend == BackendKind::next && isAdministratorLogin(login);
}

bool isSuperRoleLogin(const LoginRecord& login) { return isSuperAdminRoleWord(login.role); }
bool isPartnerLogin(const LoginRecord& login) { return lowerTrimmedRole(login.role) == "partner"; }

}  // namespace nurv
