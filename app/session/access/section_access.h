#pragma once
// Which workspace sections the signed-in user may see and open, where the
// shell goes when its section is closed to the user, and whether an action
// on a record of a section is allowed. Pure functions of the login record
// (null when nobody is signed in) and the backend kind.

#include "core/base/enum_text.h"
#include "core/enums/enums_core.h"
#include "core/enums/enums_navigation.h"

#include <string_view>

namespace nurv {

struct LoginRecord;

bool canSeeSection(const LoginRecord* login, AppSection section);
// canSeeSection, and "partners" only with the next backend.
bool canShowSection(const LoginRecord* login, AppSection section, BackendKind backend);
// False without a signed-in user, else canShowSection.
bool userCanAccessSection(const LoginRecord* login, AppSection section, BackendKind backend);

// The section the shell should be on: the current one while the user may
// open it, else "reports" when leaving "cash" and "home" otherwise (the new
// section is not tested again).
AppSection ensureSectionAccessible(const LoginRecord* login, AppSection current, BackendKind backend);

NURV_ENUM(AccessDenialReason, unauthenticated, sectionForbidden, administratorRequired);

struct AccessDecision {
    bool allowed = false;
    AccessDenialReason reason = AccessDenialReason::unauthenticated;  // meaningful only when refused

    static constexpr AccessDecision allow() { return {true, AccessDenialReason::unauthenticated}; }
    static constexpr AccessDecision refuse(AccessDenialReason why) { return {false, why}; }
    friend bool operator==(const AccessDecision&, const AccessDecision&) = default;
};

// Whether the signed-in user may do an action in the section of `key`; the
// caller says whether the action is open to non-administrators.
AccessDecision decideSectionActionAccess(const LoginRecord* login, bool openToNonAdministrators, std::string_view key);

}  // namespace nurv
