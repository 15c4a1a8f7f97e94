/*
 * Answers which sections a user sees by combining the role with the permissions text of the login
 * record. canSeeSection holds the rules, canShowSection adds the backend condition, and the
 * remaining section checks build on these two. decideSectionActionAccess takes a permission key
 * instead of an AppSection and goes through canViewSection. Nothing is cached, so a changed login
 * record counts at the next call.
 */
#include "session/access/section_access.h"

#include "session/access/section_permissions.h"
#include "session/records/login_record.h"
#include "session/records/role_words.h"

namespace nurv {

namespace {

// Parses the whole permissions text on each call; a key outside the catalog counts as no access.
bool hasAccess(const LoginRecord& login, std::string_view key) {
    return parseSectionPermissions(login.permissions).find(key).value_or(SectionPermission::none()).access;
}

}  // namespace

bool canSeeSection(const LoginRecord* login, AppSection section) {
    if (login == nullptr) return false;
    const std::string& role = login->role;
    if (isPartnerRole(role)) return false;
    // The cases listed here need their own rule, mostly because sectionPermissionKey has no key
    // for them. The rest fall through to the key lookup below, where a section without a key is
    // refused.
    switch (section) {
        case AppSection::home:
        case AppSection::help:
            return true;
        case AppSection::reports:
            return isSuperAdminRoleWord(role) || hasAccess(*login, "reports");
        case AppSection::analytics:
            return isSuperAdminRoleWord(role);
        case AppSection::superAdminCenter:
            // The control_center right alone is not enough: without an administrator role it opens
            // nothing here.
            return isSuperAdminRoleWord(role) || (isAdministratorRoleName(role) && hasAccess(*login, "control_center"));
        case AppSection::partners:
            return isSuperAdminRole(role);
        default:
            break;
    }
    if (isSuperAdminRoleWord(role)) return true;
    const auto key = sectionPermissionKey(section);
    return key && hasAccess(*login, *key);
}

bool canShowSection(const LoginRecord* login, AppSection section, BackendKind backend) {
    if (section == AppSection::partners && backend != BackendKind::next) return false;
    return canSeeSection(login, section);
}

bool userCanAccessSection(const LoginRecord* login, AppSection section, BackendKind backend) {
    return login != nullptr && canShowSection(login, section, backend);
}

AppSection ensureSectionAccessible(const LoginRecord* login, AppSection current, BackendKind backend) {
    if (userCanAccessSection(login, current, backend)) return current;
    // This also applies when nobody is signed in: cash leads to reports, any other section to
    // home.
    return current == AppSection::cash ? AppSection::reports : AppSection::home;
}

// The order of the tests picks the reason reported. A non-administrator without access to the
// section gets sectionForbidden, even when the action needs an administrator too.
AccessDecision decideSectionActionAccess(const LoginRecord* login, bool openToNonAdministrators, std::string_view key) {
    if (login == nullptr) return AccessDecision::refuse(AccessDenialReason::unauthenticated);
    if (!canViewSection(login, key)) return AccessDecision::refuse(AccessDenialReason::sectionForbidden);
    if (isAdministratorLogin(login) || openToNonAdministrators) return AccessDecision::allow();
    return AccessDecision::refuse(AccessDenialReason::administratorRequired);
}

}  // namespace nurv
